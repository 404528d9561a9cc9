/*
 * Takes a virtual user's statements out of a trace and corrects their times before the owner
 * writes them. Init resolves the reader library, OpenLog starts a file, and ReadNextSQL is then
 * called over and over. When it yields result 1, the caller sets the user, SessionStart and
 * TimeBase and calls SetTimeSync before reading on. Statements gather in Pending until a sync
 * statement or the end of the file, when Flush computes their warps and passes them to the owner.
 */
#include "OracleDbBdLoader.h"

#include <sys/stat.h>

#include <algorithm>

#include "Dialogs.h"
#include "FileUtils.h"
#include "SbaVuserInfo.h"
#include "SettingsLog.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

const std::string Separator(80, '-');

bool LogOn() { return LogFileInfo().Enabled; }

void LogNote(const std::string& note) {
    if (!LogOn()) return;
    WriteLogLine(Separator, llGeneral);
    WriteLogLine(note, llGeneral);
    WriteLogLine(Separator, llGeneral);
}

std::string Fixed9(double v) { return FloatToStrF(v, TFloatFormat::ffFixed, 15, 9); }

void ErrorBox(const std::string& text) { SilentMessageDlg(text, mtError, MsgDlgButtons({mbOK}), 0); }

// The settings' texts are compared as they stand; an empty text matches nothing.
bool BeginsWith(const std::string& text, const std::string& part) {
    // A text shorter than the part compares unequal, so no length check is needed.
    return !part.empty() && text.compare(0, part.size(), part) == 0;
}

}  // namespace

// Only lower-case digits count, so the caller passes lowered text. "1f'" stops at the quote and
// gives 1 * 16 + 15 = 31. A key with its top bit set comes out negative.
bool ReadSyncKey(const std::string& text, int64_t& key) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        // Leading zeros keep the value at 0 and so never trip this test, however many there are.
        if (value >> 60) return false;  // a 17th significant digit
        value = value << 4 | static_cast<uint64_t>(d);
    }
    key = static_cast<int64_t>(value);
    return digits > 0;
}

TOracleDbBdLoader::~TOracleDbBdLoader() { Unload(); }

// The reader is freed while its library is still loaded, as the entry points lie inside it.
// Clearing them afterwards makes a second call harmless and lets OpenLog, SetTimeSync and
// ReadNextSQL see that there is no library.
void TOracleDbBdLoader::Unload() {
    if (freeLogReader_) freeLogReader_();
    createLogReader_ = nullptr;
    freeLogReader_ = nullptr;
    openLog_ = nullptr;
    setInitTimeDiff_ = nullptr;
    setTimScale_ = nullptr;
    getSQLData_ = nullptr;
    library_.Unload();
}

void TOracleDbBdLoader::Init(IOracleDbBdOwner* owner) { Init(owner, GetExePath() + LibraryName); }

void TOracleDbBdLoader::Init(IOracleDbBdOwner* owner, const std::string& libraryPath) {
    // A repeated Init gives up the former reader first, so a failure further down leaves no entry
    // point of the old library behind.
    Unload();
    Initialized = false;
    struct stat st {};
    if (::stat(libraryPath.c_str(), &st) != 0) {
        ErrorBox("File does not exist " + libraryPath);
        return;
    }
    if (!library_.Load(libraryPath)) {
        ErrorBox(library_.Error());
        return;
    }
    const auto create = library_.Proc<TOraCreateLogReader>("CreateLogReader");
    const auto open = library_.Proc<TOraOpenLog>("OpenLog");
    const auto diff = library_.Proc<TOraSetInitTimeDiff>("SetInitTimeDiff");
    const auto scale = library_.Proc<TOraSetTimScale>("SetTimScale");
    const auto data = library_.Proc<TOraGetSQLData>("GetSQLData");
    const auto release = library_.Proc<TOraFreeLogReader>("FreeLogReader");
    // It is all six or none: the members are assigned only after this check, so Unload never frees
    // a reader through a half-resolved library.
    if (!create || !open || !diff || !scale || !data || !release) {
        library_.Unload();
        ErrorBox("Error in GetProcAddress() from " + libraryPath);
        return;
    }
    createLogReader_ = create;
    openLog_ = open;
    setInitTimeDiff_ = diff;
    setTimScale_ = scale;
    getSQLData_ = data;
    freeLogReader_ = release;
    Initialized = createLogReader_() == 0;
    Owner = owner;
}

// Forgets the sync points of the session before and looks for the marker statements again. It runs
// for each opened file and for each new user in it.
void TOracleDbBdLoader::Reset() {
    OldestSync = PreviousSync = LatestSync = TOraSyncPoint{};
    SyncCount = 0;
    AwaitingMarkers = true;
    Collecting = true;
}

bool TOracleDbBdLoader::OpenLog(const std::string& fileName, int32_t sessionCount) {
    Reset();
    struct stat st {};
    if (!openLog_ || ::stat(fileName.c_str(), &st) != 0) return false;
    return openLog_(fileName.c_str(), sessionCount) == 0;
}

// The padding goes back to 0 first, so a user without the property, or with one that is no number,
// doesn't inherit the value of the user before.
void TOracleDbBdLoader::SetVuser(TSba_VuserInfo* vuser) {
    Vuser = vuser;
    WastedTimePadding = 0;
    if (!vuser || !vuser->TransMap) return;
    std::string value;
    vuser->TransMap->GetProperty("wasted_time_padding", value);
    if (value.empty()) return;
    double padding = 0;
    if (TryStrToFloat(value, padding)) WastedTimePadding = padding;
    if (LogOn()) {
        WriteLogLine(Separator, llGeneral);
        WriteLogLine("WastedTimePadding : " + Fixed9(WastedTimePadding), llData);
        WriteLogLine(Separator, llGeneral);
    }
}

// A result of -1 stands for "no midpoint", and the callers test for exactly that value.
// SessionStart must already belong to the current session.
double TOracleDbBdLoader::IntervalMidpoint(const char* name) const {
    if (!Vuser || !Vuser->TransMap) return -1.0;
    return Vuser->TransMap->GetIntervalMidpoint(name, SessionStart);
}

// An override of -1 takes the time difference from the two marker intervals, and missing markers
// are no error there. A positive override is passed on as the scale. False means the entry point
// is absent or the override is 0 or another negative number.
bool TOracleDbBdLoader::SetTimeSync() {
    const double s = Settings.TimScaleOverride;
    if (s == -1) {
        if (!setInitTimeDiff_) return false;
        const double m1 = IntervalMidpoint("_ora_set_sql_trace");
        const double m2 = IntervalMidpoint("_ora_set_file_unlimited");
        if (m1 == -1 || m2 == -1) return true;
        setInitTimeDiff_(m2 - m1);
        return true;
    }
    if (s > 0 && setTimScale_) {
        setTimScale_(s);
        return true;
    }
    return false;
}

void TOracleDbBdLoader::ReadNextSQL(TOraDbBdSqlRec& rec) {
    try {
        if (!getSQLData_) {
            rec.Result = -1;
            return;
        }
        // Clearing the buffer keeps the text of an earlier call from showing through when the
        // library writes little or nothing.
        std::fill(sqlBuffer_.begin(), sqlBuffer_.end(), '\0');
        const int32_t r =
            getSQLData_(sqlBuffer_.data(), &rec.RelTime, &rec.Elapsed, &rec.FirstTime, &rec.SecondTime, &rec.ThirdTime);
        // Ends the text inside the buffer even if the library filled it, since ReadStatement takes
        // it as a C string.
        sqlBuffer_.back() = '\0';
        rec.Result = r;
        switch (r) {
            case -3:
                // After a time jump the pending statements are dropped and further ones ignored
                // until a usable sync point or a Reset turns collecting on again.
                Collecting = false;
                FreePending();
                LogNote("TIME JUMP - iteration will be ignored");
                break;
            case -2:
                // Statements behind the last sync point have no later one to wait for, so they are
                // written now.
                Flush();
                LogNote("ORACLE DB BREAKDOWN END OF FILE");
                break;
            case 1:
                LogNote("ORACLE DB BREAKDOWN NEW USER");
                Reset();
                break;
            case 0:
                ReadStatement(rec);
                break;
            default:
                break;
        }
    } catch (...) {
        // Ends the call with whatever was done.
    }
}

void TOracleDbBdLoader::ReadStatement(TOraDbBdSqlRec& rec) {
    rec.SqlText = sqlBuffer_.data();
    if (rec.SqlText.empty()) return;
    // Only the statement is lowered, not the settings, so a setting holding capitals matches
    // nothing.
    const std::string lower = LowerCase(rec.SqlText);
    // With 2.0 elapsed and parts of 0.5, 0.3 and 0.2 the rest is 1.0. Parts that add up to more
    // than the elapsed time give 0 instead of a negative rest.
    rec.OtherTime = std::max(0.0, rec.Elapsed - (rec.FirstTime + rec.SecondTime + rec.ThirdTime));
    // A RelTime of 10 with 2 elapsed becomes 11. This comes before AbsTime and the marker test
    // because both work with the middle, as the transaction midpoints do.
    rec.RelTime += rec.Elapsed / 2;
    rec.AbsTime = TimeBase + rec.RelTime;

    if (AwaitingMarkers) {
        double m = -1;
        if (BeginsWith(lower, Settings.SetTraceSqlPart)) m = IntervalMidpoint("_ora_set_sql_trace");
        else if (BeginsWith(lower, Settings.SetUnlimitedSqlPart)) m = IntervalMidpoint("_ora_set_file_unlimited");
        if (m != -1) {
            // Ties the trace to the marker's interval: a midpoint of 105 for a marker at 11 gives
            // a base of 94, so a statement at 20 lands on 114. If both markers turn up, the later
            // one decides.
            TimeBase = m - rec.RelTime;
            rec.AbsTime = m;
        }
    }

    // The second part needs its own test for emptiness, since find would report an empty text as
    // found.
    if (BeginsWith(lower, Settings.SyncPointSqlPart1) && !Settings.SyncPointSqlPart2.empty() &&
        lower.find(Settings.SyncPointSqlPart2) != std::string::npos) {
        rec.Result = OraSyncStatement;
        // The first sync statement ends the search for markers even if its key can't be read or
        // matches no transaction.
        AwaitingMarkers = false;
        int64_t key = 0;
        if (!ReadSyncKey(lower.substr(Settings.SyncPointSqlPart1.size()), key)) return;
        const double syncMid = Vuser && Vuser->TransMap ? Vuser->TransMap->GetSyncTransMidpoint(key) : -1.0;
        if (syncMid == -1) return;
        ++SyncCount;
        // The points move up by one place before the new one is stored. Flush comes after that, so
        // the pending statements lie between PreviousSync and LatestSync.
        OldestSync = PreviousSync;
        PreviousSync = LatestSync;
        // The warp is what must be added to trace time: a midpoint of 120 against an AbsTime of
        // 118.5 gives 1.5.
        LatestSync = TOraSyncPoint{SyncCount, rec.RelTime, syncMid - rec.AbsTime, rec.Elapsed, true};
        Flush();
        Collecting = true;
        if (LogOn()) {
            WriteLogLine(Separator, llGeneral);
            WriteLogLine("SYNC POINT " + IntToStr(SyncCount), llData);
            WriteLogLine("SqlRelTime     : " + FloatToStr(rec.RelTime), llData);
            WriteLogLine("TransAbsTime   : " + FloatToStr(syncMid), llData);
            WriteLogLine("SqlAbsTime     : " + FloatToStr(rec.AbsTime), llData);
            WriteLogLine("SqlDuration    : " + FloatToStr(rec.Elapsed), llData);
            WriteLogLine("Warp           : " + Fixed9(LatestSync.Warp), llData);
            WriteLogLine(Separator, llGeneral);
        }
        return;
    }

    // Half the padding is taken off only once a sync statement was seen, so 0.4 moves a statement
    // back by 0.2.
    if (!AwaitingMarkers) rec.AbsTime -= WastedTimePadding / 2;
    AddPending(rec);
}

void TOracleDbBdLoader::AddPending(TOraDbBdSqlRec& rec) {
    if (!Collecting) return;
    // From here on the statement carries the id instead of its text, which keeps a long pending
    // list small. The caller's record loses its text too.
    rec.SqlId = Owner ? Owner->AddExtendElement(rec.SqlText) : 0;
    rec.SqlText.clear();
    Pending.push_back(std::make_unique<TOraDbBdSql>(rec));
}

void TOracleDbBdLoader::Flush() {
    if (Pending.empty()) return;
    // The owner matches statements to transactions by AbsTime, so the warps must be in before it
    // is called.
    ComputeWarps();
    if (Owner) Owner->WriteOracleStatements(Pending);
    FreePending();
}

// Picks a warp for each pending statement from the sync points known at this moment. Two points
// give a line through their warps, a single one a constant, and none leaves the time as it is.
void TOracleDbBdLoader::ComputeWarps() {
    const TOraSyncPoint& a = PreviousSync;
    const TOraSyncPoint& b = LatestSync;
    const TOraSyncPoint& c = OldestSync;
    // The two points must differ in RelTime, or this divides by zero; the callers check that
    // first.
    auto slope = [](const TOraSyncPoint& x, const TOraSyncPoint& y) {
        return (y.Warp - x.Warp) / (y.RelTime - x.RelTime);
    };
    const bool log = LogOn();
    for (const auto& p : Pending) {
        const double t = p->Rec.RelTime;
        double w = 0;
        const char* mode = "Use zero time warp";
        if (a.Present && b.Present) {
            if (a.RelTime == b.RelTime) {
                mode = "One sync point - use sync point warp";
                w = b.Warp;
            } else if (t <= b.RelTime) {
                mode = "Interpolation";
                // With points (10, warp 1.0) and (20, warp 2.0), a statement at 15 gets 0.1 * 5 +
                // 1.0 = 1.5.
                w = slope(a, b) * (t - a.RelTime) + a.Warp;
            } else {
                mode = "Extrapolation";
                // Over the oldest and the latest point; the slope over two points at one time is 0.
                const TOraSyncPoint& from = c.Present && c.RelTime != b.RelTime ? c : a;
                // The line starts at the latest point: from (0, warp 0.5) to (20, warp 2.0) the
                // slope is 0.075, so a statement at 30 gets 0.75 + 2.0 = 2.75.
                w = slope(from, b) * (t - b.RelTime) + b.Warp;
            }
        } else if (b.Present) {
            // With a single point, statements up to it keep their time and only later ones take
            // over its warp.
            if (t <= b.RelTime) {
                mode = "One sync point - use zero time warp";
            } else {
                mode = "One sync point - use sync point warp";
                w = b.Warp;
            }
        }
        p->AddWarp(w);
        if (log)
            WriteLogLine("SQL -  Time: " + Fixed9(t) + " AbsTime: " + Fixed9(p->Rec.AbsTime) + " Warp: " + Fixed9(w) +
                             " " + mode,
                         llData);
    }
}

}  // namespace sba
