/*
 * Binds the entry points of the log reader library and delivers its records as statements on the
 * session's clock. For each log the caller sets the time shift, opens the file, sets the map and
 * the time window and then calls ReadNext until Eof. The first valid statement passes through
 * ConvertTime, which may replace TimeShift for the rest of the log; this is why the shift has to
 * be set again for the next one. Without a bound library, Open sets Eof at once and the text
 * getters give empty texts.
 */
#include "SbaSiebleLogFile.h"

#include <cmath>
#include <cstring>

#include "FileUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {
constexpr size_t InfoBufferSize = 264;
// ReadNext keeps the last byte for the terminator, so a statement text has at most 8192
// characters.
constexpr size_t SqlBufferSize = 8193;
}  // namespace

TSba_SiebleLogFile::TSba_SiebleLogFile() : TSba_SiebleLogFile(GetExePath() + LibraryName) {}

TSba_SiebleLogFile::TSba_SiebleLogFile(const std::string& libraryPath)
    : infoBuffer_(InfoBufferSize, '\0'), sqlBuffer_(SqlBufferSize, '\0') {
    Bind(libraryPath);
}

TSba_SiebleLogFile::~TSba_SiebleLogFile() {
    // The library is still loaded here, because members are destroyed only after this body; a
    // reader that was never created is not freed.
    if (bound_) freeLogReader_();
}

void TSba_SiebleLogFile::Bind(const std::string& libraryPath) {
    if (!library_.Load(libraryPath)) return;
    createLogReader_ = library_.Proc<TSblCreateLogReader>("CreateLogReader");
    freeLogReader_ = library_.Proc<TSblFreeLogReader>("FreeLogReader");
    getFirstTimeStamp_ = library_.Proc<TSblGetFirstTimeStamp>("GetFirstTimeStamp");
    getLoginName_ = library_.Proc<TSblGetLoginName>("GetLoginName");
    getSessionID_ = library_.Proc<TSblGetSessionID>("GetSessionID");
    getIPAddress_ = library_.Proc<TSblGetIPAddress>("GetIPAddress");
    getSQLData_ = library_.Proc<TSblGetSQLData>("GetSQLData");
    setTimeDiff_ = library_.Proc<TSblSetTimeDiff>("SetTimeDiff");
    openLog_ = library_.Proc<TSblOpenLog>("OpenLog");
    // Only the entries this class calls must be there; the other three are looked up and never used.
    bound_ = createLogReader_ && freeLogReader_ && getSessionID_ && getIPAddress_ && getSQLData_ && openLog_;
    if (bound_) createLogReader_();
}

void TSba_SiebleLogFile::Open(const std::string& fileName) {
    // Without a library OpenFailed stays false, and Eof alone tells the caller that there is
    // nothing to read.
    OpenFailed = bound_ && openLog_(fileName.c_str()) != 0;
    Eof = !bound_ || OpenFailed;
    Damaged = false;
    FileName = fileName;
}

void TSba_SiebleLogFile::InfoText(TSblGetSessionID fn, std::string& text) {
    text.clear();
    if (!bound_) return;
    std::fill(infoBuffer_.begin(), infoBuffer_.end(), '\0');
    const int32_t rc = fn(infoBuffer_.data());
    infoBuffer_.back() = '\0';
    if (rc == 0) text = infoBuffer_.data();
}

void TSba_SiebleLogFile::GetSessionID(std::string& text) { InfoText(getSessionID_, text); }
void TSba_SiebleLogFile::GetIPAddress(std::string& text) { InfoText(getIPAddress_, text); }

void TSba_SiebleLogFile::SetTimeWindow(double sessionStart, double sessionEnd, double spanStart, double spanEnd) {
    SessionStart = sessionStart;
    SessionEnd = sessionEnd;
    SpanStart = spanStart;
    SpanEnd = spanEnd;
    // The default start of -1 stands for no session; the statements then keep the shift that was
    // set.
    AlignPending = sessionStart > -1;
}

int32_t TSba_SiebleLogFile::FindAt(double time) const { return TransMap ? TransMap->FindAt(time) : -1; }

void TSba_SiebleLogFile::ReadNext(TSiebelSQLInfo& info) {
    // Only these two fields are reset. When no statement is delivered, the others still hold the
    // previous one, so callers must test Valid first.
    info.TotalTime = 0;
    info.Valid = false;
    if (!bound_) {
        Eof = true;
        return;
    }
    double first = 0, second = 0, third = 0;
    int32_t seconds = 0;
    std::fill(sqlBuffer_.begin(), sqlBuffer_.end(), '\0');
    const int32_t r = getSQLData_(sqlBuffer_.data(), &first, &second, &third, &seconds);
    sqlBuffer_.back() = '\0';
    if (r == -3 || r == -1) {
        Eof = true;
        Damaged = r == -3;
        return;
    }
    // Any other non-zero result gives up this record only: Eof stays as it is and the caller reads
    // on.
    if (r != 0) return;
    info.Valid = true;
    info.Time = seconds + TimeShift;
    if (AlignPending) {
        info.TransIndex = ConvertTime(seconds, info.Time);
    } else {
        const double maxEnd = TransMap ? TransMap->MaxEnd() : -1.0;
        // A time that only the alignment pushed past the last transaction is moved back. With a
        // last end of 1000 and a delta of 50, 1030 becomes 980; 1100 stays, because 1050 is still
        // too late.
        if (info.Time > maxEnd && !(info.Time - ShiftDelta > maxEnd)) info.Time -= ShiftDelta;
        info.TransIndex = FindAt(info.Time);
    }
    info.SecondTime = second;
    info.ThirdTime = third;
    info.FirstTime = first;
    info.TotalTime = first + second + third;
    info.SqlText = sqlBuffer_.data();
}

int32_t TSba_SiebleLogFile::ConvertTime(int32_t seconds, double& time) {
    if (!IgnoreVuserSpan && (time > SpanEnd || time < SpanStart)) return -2;
    AlignPending = false;
    const double old = TimeShift;
    if (time < SessionStart || time > SessionEnd) {
        // Puts the first statement exactly on the session's start: with 500 seconds, a shift of
        // 100 and a session from 2000 to 3000, the time 600 becomes 2000, TimeShift 1500 and
        // ShiftDelta 1400.
        TimeShift = SessionStart - seconds;
        time = seconds + TimeShift;
    }
    ShiftDelta = TimeShift - old;
    // A correction below one second is dropped for the following statements; this one keeps its
    // moved time.
    if (std::fabs(ShiftDelta) < 1) {
        ShiftDelta = 0;
        TimeShift = old;
    }
    return FindAt(time);
}

}  // namespace sba
