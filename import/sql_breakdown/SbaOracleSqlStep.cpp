/*
 * Reads the Oracle traces of a result and assigns their statements to the transactions of the
 * virtual users. Run lists the trace files, and ReadTrace pairs the sessions found in each with
 * the recorded ones and pulls items from the loader. The statements come back through
 * WriteOracleStatements, which the loader calls from inside ReadNextSQL, so the names, the
 * loader's user and its time base must be set before reading goes on. A cancel ends the run
 * without the closing transaction rows.
 */
#include "SbaOracleSqlStep.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include "SbaVuserInfo.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

// Read 0 counts too, so a cancel is noticed at the start of each file and then every 100 reads.
constexpr int CancelCheckReads = 100;

// The shortest text that reads back as the same double.
std::string Shortest(double v) {
    // Far more than the shortest form of a double takes, so the conversion has no need of an error
    // check.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

}  // namespace

// Takes the digits right before the four-character extension: "srv_ora_0123.trc" gives "123".
// Going through a number drops leading zeros, so the index is looked up in its plain form.
bool TraceFileIndex(const std::string& name, std::string& index) {
    if (name.size() <= 4) return false;
    const std::string stem = name.substr(0, name.size() - 4);
    size_t first = stem.size();
    while (first > 0 && stem[first - 1] >= '0' && stem[first - 1] <= '9') --first;
    if (first == stem.size()) return false;
    int64_t value = 0;
    for (size_t i = first; i < stem.size(); ++i) {
        value = value * 10 + (stem[i] - '0');
        // Checked after each digit, so the 64-bit value can't overflow however long the run of
        // digits is.
        if (value > INT32_MAX) return false;
    }
    index = IntToStr(value);
    return true;
}

TSba_OracleSqlStep::TSba_OracleSqlStep(ISqlBreakdownHost& host, TOracleDbBdLoader& loader,
                                       const TSba_BreakdownSettings& settings, std::string libraryPath)
    : host_(host), loader_(loader), settings_(settings), libraryPath_(std::move(libraryPath)) {}

void TSba_OracleSqlStep::Report(const std::string& text) {
    if (settings_.OracleRepErr) host_.WriteErrorLog(text);
}

void TSba_OracleSqlStep::Run() {
    if (!settings_.OracleEnabled) return;
    if (libraryPath_.empty()) loader_.Init(this);
    else loader_.Init(this, libraryPath_);
    loader_.Settings = TOracleDbBdCfgRec{settings_.OracleEnabled,          settings_.OracleRepErr,
                                         settings_.OracleTimScaleOverride, settings_.OracleSetTraceSqlPart,
                                         settings_.OracleSetUnlimitedSqlPart, settings_.OracleSyncPointSqlPart1,
                                         settings_.OracleSyncPointSqlPart2};
    if (!loader_.Initialized) return;
    // Lives only for this call; names_ lends it to WriteOracleStatements and is cleared again at
    // the end.
    TSqlTransactionNames names(host_, "OTransaction");
    names_ = &names;
    ipId_ = -1;
    const std::string folder = host_.ResultDir() + "/ora_bd/";
    std::vector<std::string> traces;
    std::error_code ec;
    // The error-code forms don't throw: a missing folder simply yields no traces, and a failing
    // step ends the listing with what was found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(kindError) && !kindError && name.size() >= 4 &&
            LowerCase(name.substr(name.size() - 4)) == ".trc")
            traces.push_back(name);
    }
    // Directory order is unspecified; sorting makes the order of processing, and with it that of
    // the rows, repeatable.
    std::sort(traces.begin(), traces.end());
    bool cancelled = false;
    for (const std::string& name : traces) {
        if (!ReadTrace(folder, name)) {
            cancelled = true;
            break;
        }
    }
    // 16 is the flag that WriteOracleStatements sets on each transaction it matched.
    if (!cancelled) names.WriteTransactionRows(16);
    names_ = nullptr;
}

// False means cancelled and stops the whole run. A file that can't be used returns true, so the
// next one still gets its turn.
bool TSba_OracleSqlStep::ReadTrace(const std::string& folder, const std::string& name) {
    std::string index;
    if (!TraceFileIndex(name, index)) return true;
    const std::vector<std::string>* values = host_.OracleSessions(index);
    if (!values || values->empty()) {
        Report("No information for fileindex " + index);
        return true;
    }
    // Each session takes four values: two that identify the user, then the start and the end. A
    // count of 6, for example, can't be split and rejects the file.
    if (values->size() % 4 != 0) {
        Report("Wrong information data for fileindex " + index);
        return true;
    }
    std::vector<TSession> sessions;
    for (size_t i = 0; i < values->size(); i += 4) {
        TSession s{(*values)[i], (*values)[i + 1]};
        if (!TryStrToFloat((*values)[i + 2], s.Start) || !TryStrToFloat((*values)[i + 3], s.End)) {
            Report("Wrong information data for fileindex " + index);
            return true;
        }
        sessions.push_back(s);
    }
    // The trace tells only that a new user begins, not which one. Sessions are therefore handed
    // out by start time: with starts 50 and 10, the first new user gets the one at 10.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const TSession& a, const TSession& b) { return a.Start < b.Start; });
    if (!loader_.OpenLog(folder + name, static_cast<int32_t>(sessions.size()))) {
        Report("Open log file failed for file " + folder + name);
        host_.ReportFileProblem(folder + name, "cannot be opened");
        return true;
    }
    // Takes away the user of the file before, so nothing read ahead of the first session is
    // credited to that user.
    loader_.SetVuser(nullptr);
    // Statements of a file left early never reach the next file's users.
    struct TDropPending {
        TOracleDbBdLoader& loader;
        ~TDropPending() { loader.Pending.clear(); }
    } dropPending{loader_};

    size_t next = 0;
    TOraDbBdSqlRec rec;
    for (int64_t reads = 0;; ++reads) {
        if (reads % CancelCheckReads == 0 && host_.Cancelled()) return false;
        loader_.ReadNextSQL(rec);
        switch (rec.Result) {
            case 1: {
                if (next >= sessions.size()) return true;  // more sessions than the downloads recorded
                const TSession& s = sessions[next++];
                int32_t id = -1;
                TSba_VuserInfo* user = TryStrToInt(s.VuserId, id) ? host_.FindVuser(s.Group, id) : nullptr;
                if (!user || !user->TransMap) {
                    Report("Can not find Vuser information. GroupName:" + s.Group + " VUserID:" + s.VuserId);
                    return true;
                }
                user->TransMap->NewIdSource = [this] { return host_.NoneTransactionId(); };
                loader_.SetVuser(user);
                // The start must be in place before SetTimeSync, which looks for the marker
                // intervals with it.
                loader_.SessionStart = s.Start;
                // A first guess, the middle of the session: 100 to 140 gives 120. A marker
                // statement with a known interval replaces it.
                loader_.TimeBase = (s.Start + s.End) / 2;
                if (!loader_.SetTimeSync()) {
                    Report("Error on SetTimScale()");
                    return true;
                }
                break;
            }
            // Nothing is flushed on this way out, so statements still pending are dropped with the
            // file.
            case -1:
                Report("Error while reading file " + name);
                host_.ReportFileProblem(folder + name, "is damaged");
                return true;
            // The loader has already flushed its last statements before it returned this result.
            case -2:
                return true;
            default:
                break;
        }
    }
}

void TSba_OracleSqlStep::WriteOracleStatements(const TOraDbBdSqlList& statements) {
    TSba_VuserInfo* user = loader_.Vuser;
    if (!user || !user->TransMap || !names_) return;
    TVUserTransMap& map = *user->TransMap;
    for (const auto& s : statements) {
        const TOraDbBdSqlRec& r = s->Rec;
        // The lower bound is compared at a precision of 5, so a statement a rounding error before
        // the first transaction still counts; the upper bound is exact.
        if (CompareAtPrecision(5, r.AbsTime, map.MinStart()) < 0) {
            Report("SQL statement reported before first transaction");
            continue;
        }
        if (r.AbsTime > map.MaxEnd()) {
            Report("SQL statement reported after last transaction");
            continue;
        }
        const int32_t index = map.FindAt(r.AbsTime);
        if (index < 0) {
            Report("Can not match SQL statement to a transaction. (SQL Event Time: ABS:" + Shortest(r.AbsTime) +
                   " REL:" + Shortest(r.RelTime) + " )");
            continue;
        }
        TVUserTransRec rec;
        map.GetRecord(index, rec);
        // Records without a transaction id, and those that ended before the scenario began, are
        // passed over without a report.
        if (rec.TransId < 0 || rec.End - host_.ScenarioStart() < 0) continue;
        map.SetFlags(index, 16);
        const std::string& name = names_->Name(rec.TransId);
        // The address row is created with the first matched statement of the run and its id
        // reused, so a run without matches adds none.
        if (ipId_ < 0) ipId_ = host_.IpAddressId("N/A");
        TSqlBdRow row = MatchedSqlBdRow(host_, "Oracle Transaction", name, r.SqlId, rec, *user, r.Elapsed, ipId_);
        row.Col12 = r.FirstTime;
        row.Col13 = r.SecondTime;
        row.Col14 = r.ThirdTime;
        row.Col15 = r.OtherTime;
        host_.WriteSqlBdRow(row);
    }
}

}  // namespace sba
