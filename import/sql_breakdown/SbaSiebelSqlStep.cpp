/*
 * Picks the log files under "sbl_bd" whose modification time is near the run and turns their
 * statements into rows written through the host. Run loads the server entries before it searches
 * for logs, because each TLogFile points into Servers, which must then stay unchanged until the
 * last log is read. ReadLog takes the session from the log's tail or from the reader library,
 * finds the virtual user behind it and has the reader place each statement in that user's
 * transaction map. Matched records are flagged on the way, and after the last log each flagged
 * record gets its own row. A cancel ends Run before those transaction rows are written.
 */
#include "SbaSiebelSqlStep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "IniFiles.h"
#include "SbaSiebleLogFile.h"
#include "SbaVuserInfo.h"
#include "SysUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

constexpr int32_t Day = 86400;
constexpr size_t TailBytes = 200;

// The entries of a folder (plain files or folders), sorted by name.
std::vector<std::filesystem::path> Entries(const std::string& folder, bool folders) {
    std::vector<std::filesystem::path> out;
    // The error_code overloads keep a folder that is missing or unreadable from throwing: the list
    // is then empty or holds what was found up to the error.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        const bool match = folders ? it->is_directory(kindError) : it->is_regular_file(kindError);
        if (match && !kindError) out.push_back(it->path());
    }
    // A directory iterator gives no defined order; sorting makes servers and logs come in the same
    // order on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// The last Count bytes of a file (all of a shorter one), zero bytes included; empty on error.
std::string ReadLastBytes(const std::string& path, size_t count) {
    std::string bytes;
    // O_NONBLOCK keeps the open from waiting when the name is a pipe without a writer; the S_ISREG
    // test then lets regular files alone be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // With a count of 200, a file of 1000 bytes is read from offset 800, and one of 150 bytes
        // from offset 0.
        const size_t n = std::min(count, static_cast<size_t>(st.st_size));
        bytes.resize(n);
        const ssize_t got = ::pread(fd, bytes.data(), n, st.st_size - static_cast<off_t>(n));
        // A short read cuts the text to what arrived, and a failed one (-1) leaves it empty.
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// Cuts both texts out by their tags: "Session Id: 1-AB, IP Address: host7" gives "1-AB" and
// "host7". The id ends at ", IP" or, without it, at the end of the tail. The address takes the
// whole rest, so ReadLog still removes carriage returns from it.
TSiebelLogTail ParseSiebelLogTail(const std::string& tail) {
    TSiebelLogTail t;
    const std::string idTag = "Session Id: ", ipTag = "IP Address: ";
    size_t at = tail.find(idTag);
    if (at != std::string::npos) {
        at += idTag.size();
        const size_t stop = tail.find(", IP", at);
        t.SessionId = tail.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    }
    at = tail.find(ipTag);
    if (at != std::string::npos) t.IpAddress = tail.substr(at + ipTag.size());
    return t;
}

bool IsSiebelLogName(const std::string& name) {
    const std::string lower = LowerCase(name);
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".log") != 0) return false;
    const size_t at = lower.find("objmgr_");
    // Nothing has to stand between the tag and the extension: "objmgr_.log" has 11 characters and
    // the tag at 0, so 0 + 7 <= 7 holds.
    return at != std::string::npos && at + 7 <= lower.size() - 4;
}

TSba_SiebelSqlStep::TSba_SiebelSqlStep(ISqlBreakdownHost& host, const TSba_BreakdownSettings& settings,
                                       std::string productIni, std::string libraryPath)
    : host_(host), settings_(settings), productIni_(std::move(productIni)), libraryPath_(std::move(libraryPath)) {}

// Messages sent through here depend on SiebelRepErr; file problems go straight to the host and do
// not.
void TSba_SiebelSqlStep::Report(const std::string& text) {
    if (settings_.SiebelRepErr) host_.WriteErrorLog(text);
}

// Collects the configured servers by lower-case name, then makes one entry per existing subfolder.
// A folder without settings keeps the defaults of TSiebelAppSrvInfo, and a configured server
// without a folder gets no entry. Rebuilding Servers invalidates the pointers in any TLogFile
// found before.
void TSba_SiebelSqlStep::LoadSiebelServerSettings() {
    struct TConfigured {
        bool UseTimeZone;
        std::string TimeDiff;
    };
    std::map<std::string, TConfigured> configured;
    const TMemIniFile ini(productIni_);
    if (ini.ReadBool("SiebelDBSQL", "UseAppsSettings", false)) {
        const int32_t count = ini.ReadInteger("SiebelDBSQL", "AppSDBDSrvCount", 0);
        for (int32_t i = 0; i < count; ++i) {
            const std::string prefix = "AppSDBD" + IntToStr(i);
            const std::string name = Trim(ini.ReadString("SiebelDBSQL", prefix + "Name", ""));
            if (name.empty()) continue;
            // Of two entries whose names differ only in case, the later one replaces the earlier.
            configured[LowerCase(name)] = {ini.ReadString("SiebelDBSQL", prefix + "TZone", "1") == "1",
                                           ini.ReadString("SiebelDBSQL", prefix + "TDiff", "0")};
        }
    }
    Servers.clear();
    for (const auto& folder : Entries(host_.ResultDir() + "/sbl_bd/", true)) {
        TSiebelAppSrvInfo s;
        s.FolderName = folder.filename().string();
        s.FolderPath = folder.string() + "/";
        const auto it = configured.find(LowerCase(s.FolderName));
        if (it != configured.end()) {
            s.Configured = true;
            s.UseTimeZone = it->second.UseTimeZone;
            // Whether a difference is set is decided on the text: "3600" adds 3600 seconds, while
            // a text that is no number counts as set with a difference of 0.
            s.TimeDiffSet = it->second.TimeDiff != "0";
            s.TimeDiff = s.TimeDiffSet ? StrToIntDef(Trim(it->second.TimeDiff), 0) : 0;
        }
        Servers.push_back(s);
    }
}

std::vector<TSba_SiebelSqlStep::TLogFile> TSba_SiebelSqlStep::FindLogFiles(std::vector<TLogFile>& outOfRange) {
    std::vector<TLogFile> files;
    // The margin applies on both sides of the run. With SiebelFilesTRange at 1 it is 3 * 86400 =
    // 259200 seconds.
    const int64_t margin = static_cast<int64_t>(2 + settings_.SiebelFilesTRange) * Day;
    const int64_t from = host_.ScenarioStart() - margin;
    const int64_t to = static_cast<int64_t>(host_.ScenarioEnd()) + 1 + margin;
    for (const TSiebelAppSrvInfo& server : Servers) {
        const int64_t shift = server.TimeShift(host_.TimeZone(), host_.DaylightBias());
        for (const auto& file : Entries(server.FolderPath, false)) {
            if (!IsSiebelLogName(file.filename().string())) continue;
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) continue;
            // The file time gets the same shift that ReadLog gives the reader for the statements,
            // so that it is compared on the clock of the scenario times.
            const int64_t modified = static_cast<int64_t>(st.st_mtime) + shift;
            if (modified >= from && modified <= to) files.push_back({file.string(), &server});
            else outOfRange.push_back({file.string(), &server});
        }
    }
    return files;
}

void TSba_SiebelSqlStep::ReportSessionsOutOfRange(const std::vector<TLogFile>& taken,
                                                  const std::vector<TLogFile>& outOfRange) {
    // The sessions the logs in the range hold by their tails; a server folder with a log in the
    // range whose tail is gone (a damage of its own) may hold any.
    std::set<std::string> read;
    std::set<const TSiebelAppSrvInfo*> anySession;
    for (const TLogFile& file : taken) {
        const std::string session = ParseSiebelLogTail(ReadLastBytes(file.Path, TailBytes)).SessionId;
        if (session.empty()) anySession.insert(file.Server);
        else read.insert(session);
    }
    for (const TLogFile& file : outOfRange) {
        if (anySession.count(file.Server)) continue;
        const std::string session = ParseSiebelLogTail(ReadLastBytes(file.Path, TailBytes)).SessionId;
        // Only the tail is consulted here, not the reader library, so a log with no id in its tail
        // is passed over. Sessions the host does not know belong to no user of this result and are
        // not worth a message.
        if (session.empty() || read.count(session) || !host_.SiebelSession(session)) continue;
        host_.ReportFileProblem(file.Path, "holds session " + session +
                                          " of this result but lies outside its time range: it is not read");
    }
}

void TSba_SiebelSqlStep::Run() {
    if (!settings_.SiebelEnable) return;
    LoadSiebelServerSettings();
    std::vector<TLogFile> outOfRange;
    const std::vector<TLogFile> files = FindLogFiles(outOfRange);
    ReportSessionsOutOfRange(files, outOfRange);
    if (files.empty()) {
        Report("No Siebel SQL files found in result time range.");
        return;
    }
    // One reader serves all logs, so the library is bound once and ReadLog must set the per-log
    // state anew. The class cannot be copied; both branches are temporaries from which C++17
    // builds the object in place.
    TSba_SiebleLogFile reader = libraryPath_.empty() ? TSba_SiebleLogFile() : TSba_SiebleLogFile(libraryPath_);
    TSqlTransactionNames names(host_, "STransaction");
    for (const TLogFile& file : files)
        if (!ReadLog(reader, file, names)) return;
    // The flag must be the one ReadLog sets in the maps. This has to follow the last log, since a
    // transaction may get its flag from any of them.
    names.WriteTransactionRows(1);
}

// Returns true for a log that is skipped as well, so that one unusable log does not keep the
// following ones from being read.
bool TSba_SiebelSqlStep::ReadLog(TSba_SiebleLogFile& reader, const TLogFile& file, TSqlTransactionNames& names) {
    // Only a configured server whose settings are in use has its first statement checked against
    // the user's span. For the others, a first statement outside the session is moved to the
    // session's start instead of ending the log.
    reader.IgnoreVuserSpan = !(file.Server->Configured && settings_.SiebelUseAppsSettings);
    reader.SetTimeShift(file.Server->TimeShift(host_.TimeZone(), host_.DaylightBias()));
    TSiebelLogTail tail = ParseSiebelLogTail(ReadLastBytes(file.Path, TailBytes));
    reader.Open(file.Path);
    if (reader.OpenFailed) {
        host_.ReportFileProblem(file.Path, "cannot be opened");
        return true;
    }
    if (tail.SessionId.empty()) reader.GetSessionID(tail.SessionId);
    if (tail.SessionId.empty()) {
        Report("No session id in file: " + file.Path + ".");
        return true;
    }
    if (tail.IpAddress.empty()) reader.GetIPAddress(tail.IpAddress);
    if (tail.IpAddress.empty()) tail.IpAddress = "Unknown";
    tail.IpAddress.erase(std::remove(tail.IpAddress.begin(), tail.IpAddress.end(), '\r'), tail.IpAddress.end());

    const std::vector<std::string>* session = host_.SiebelSession(tail.SessionId);
    // The texts used are group, vuser id, start and end, in this order; with fewer than four there
    // is no user or time window to work with.
    if (!session || session->size() < 4) return true;
    int32_t vuserId = 0;
    double start = 0, end = 0;
    if (!TryStrToInt((*session)[1], vuserId) || !TryStrToFloat((*session)[2], start) ||
        !TryStrToFloat((*session)[3], end))
        return true;
    TSba_VuserInfo* user = host_.FindVuser((*session)[0], vuserId);
    if (!user || !user->TransMap) return true;
    TVUserTransMap& map = *user->TransMap;
    reader.SetVUserTransMap(&map);
    // Needs the map, whose first start and last end form the user's span. It also arms the
    // alignment of the log's first statement, so it must precede the first ReadNext.
    reader.SetTimeWindow(start, end, map.MinStart(), map.MaxEnd());
    // Set before the first FindTransaction, which may need an id for a new record. The function
    // holds this step's address and may be called only while the step exists.
    map.NewIdSource = [this] { return host_.NoneTransactionId(); };
    // Asked once per log, before its first statement; a log that has been started is read to its
    // end.
    if (host_.Cancelled()) return false;
    const int32_t ipId = host_.IpAddressId(tail.IpAddress);

    TSiebelSQLInfo info;
    while (!reader.Eof) {
        reader.ReadNext(info);
        // -2 comes only from the alignment of the first valid statement. No shift is fixed then,
        // so the rest of the log cannot be placed either.
        if (info.Valid && info.TransIndex == -2) {
            Report("File: " + file.Path + " - information is not during vuser execution.");
            break;
        }
        // Covers both a record that gave no statement and the end of the log; in the second case
        // Eof ends the loop.
        if (!info.Valid) continue;
        if (info.Time > map.MaxEnd()) {
            Report("SQL statement reported after last transaction. (File:" + file.Path + " )");
            continue;
        }
        // The map search takes the text id, so the text is registered even when the statement then
        // matches no transaction.
        const int32_t textId = host_.ExtendElementId(info.SqlText);
        int32_t index = -1;
        TVUserTransRec rec;
        map.FindTransaction(info.TransIndex, textId, info.Time, index, rec);
        if (index < 0 || rec.TransId < 0) continue;
        // A transaction that ended before the scenario began would get a negative relative end, so
        // its statements are left out.
        if (rec.End - host_.ScenarioStart() < 0) continue;
        map.SetFlags(index, 1);
        const std::string& name = names.Name(rec.TransId);
        TSqlBdRow row = MatchedSqlBdRow(host_, "Siebel Transaction", name, textId, rec, *user, info.TotalTime, ipId);
        // The columns do not follow the reader's order: times of 1, 2 and 3 give Col12 = 3, Col13
        // = 1 and Col14 = 2, with 6 as the row's value.
        row.Col12 = info.ThirdTime;
        row.Col13 = info.FirstTime;
        row.Col14 = info.SecondTime;
        row.Col15 = 0.0;
        host_.WriteSqlBdRow(row);
    }
    // The statements before a damage stay.
    if (reader.Damaged) host_.ReportFileProblem(file.Path, "is damaged");
    return true;
}

}  // namespace sba
