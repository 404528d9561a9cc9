// The Siebel and Oracle SQL breakdown steps over a recording host: rows per statement and per
// transaction instance, the log files' time range, sessions and tails, the trace names and sessions,
// and what a missing library or a damaged file leaves.
#include <sys/time.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OraWriter.h"
#include "OracleDbBdLoader.h"
#include "SbaOracleSqlStep.h"
#include "SbaSiebelSqlStep.h"
#include "SbaVuserInfo.h"
#include "SblWriter.h"
#include "SqlBreakdownHost.h"
#include "RecordingSqlHost.h"
#include "TestSupport.h"
#include "VUserTransMap.h"

namespace {

using namespace sba;
using sba::test::TempDir;

constexpr int32_t Start = 1000000;  // scenario start, absolute seconds

using Host = sba::test::RecordingSqlHost;

void SetModified(const std::string& path, int64_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

std::string SiebelLog(const TempDir& dir, const std::string& server, const std::string& name,
                      const std::string& session, const std::vector<int32_t>& times, bool tail = true) {
    const std::string path = dir.file("sbl_bd/" + server + "/" + name);
    std::filesystem::create_directories(dir.file("sbl_bd/" + server));
    sbl::TSblWriter w;
    EXPECT_TRUE(w.Open(path));
    w.Session(session, "10.9.9.9", "u");
    for (size_t i = 0; i < times.size(); ++i) w.Statement(1, 2, 3, times[i], "SELECT " + std::to_string(i % 2));
    if (tail) w.Tail(session, "10.1.1.1");
    EXPECT_TRUE(w.Close());
    SetModified(path, Start);
    return path;
}

TSba_BreakdownSettings Settings() {
    TSba_BreakdownSettings s;
    s.SiebelRepErr = true;
    s.OracleRepErr = true;
    return s;
}

TEST(SiebelSqlStep, StatementsOfOneInstanceGiveOneTransactionRow) {
    TempDir dir;
    Host host(dir.str());
    host.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}, {1, 41, Start + 30, Start + 40}});
    host.siebel["sess1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 50)};
    SiebelLog(dir, "srv1", "app_objmgr_1.log", "sess1", {Start + 12, Start + 13, Start + 15, Start + 35});
    TSba_SiebelSqlStep step(host, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    step.Run();
    ASSERT_EQ(host.sqlRows.size(), 4u) << (host.log.empty() ? "" : host.log[0]);

    EXPECT_TRUE(host.log.empty());
    const TSqlBdRow& r = host.sqlRows[0];
    EXPECT_EQ(r.EndTime, 20);
    EXPECT_EQ(r.Value, 6);
    EXPECT_EQ(r.Col12, 3);  // third, first, second
    EXPECT_EQ(r.Col13, 1);
    EXPECT_EQ(r.Col14, 2);
    EXPECT_EQ(r.Col15, 0);
    EXPECT_EQ(r.IpAddressId, host.ips.at("10.1.1.1"));  // the tail's address
    EXPECT_EQ(r.GroupId, 7);
    EXPECT_EQ(r.VuserId, 3);
    EXPECT_EQ(r.ElementId, host.elements.at("Siebel Transaction|login|N\\A|N\\A|N\\A|0"));
    EXPECT_EQ(r.TreePathId, host.paths.at("40|3|" + std::to_string(r.ElementId)) + 100);
    EXPECT_EQ(host.sqlRows[3].EndTime, 40);
    // One "STransaction" row per instance that ran SQL.
    ASSERT_EQ(host.eventRows.size(), 2u);
    EXPECT_EQ(host.eventRows[0].EventId, host.events.at("STransaction|login"));
    EXPECT_EQ(host.eventRows[0].EndTime, 20);
    EXPECT_EQ(host.eventRows[1].EventId, host.events.at("STransaction|search"));
}

TEST(SiebelSqlStep, FilesByTimeRangeSessionAndTail) {
    TempDir dir;
    Host host(dir.str());
    host.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    host.siebel["sess1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 50)};
    SetModified(SiebelLog(dir, "srv1", "a_objmgr_1.log", "sess1", {Start + 12}), Start - 3 * 86400);  // not read
    SetModified(SiebelLog(dir, "srv1", "b_objmgr_2.log", "sess1", {Start + 13}), Start - 86400);      // read
    SiebelLog(dir, "srv1", "c_objmgr_3.log", "unknown", {Start + 14});      // unknown session: no message
    SiebelLog(dir, "srv1", "d_objmgr_4.log", "", {Start + 14}, false);      // no session id at all
    SiebelLog(dir, "srv1", "e_objmgr_5.log", "sess1", {Start + 14, Start + 60});  // after the last end
    SiebelLog(dir, "srv1", "f_objmgr_6.txt", "sess1", {Start + 14});        // not a log name
    TSba_SiebelSqlStep step(host, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    step.Run();
    ASSERT_EQ(host.sqlRows.size(), 2u);
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "No session id in file: " + dir.file("sbl_bd/srv1/d_objmgr_4.log") + ".",
                            "SQL statement reported after last transaction. (File:" +
                                dir.file("sbl_bd/srv1/e_objmgr_5.log") + " )"}));
    // The server's time shift moves the modification time: a time zone of four days takes the
    // first log in and leaves the others out of the range.
    Host shifted(dir.str());
    shifted.timeZone = 4 * 86400;
    shifted.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    // The first statement, four days late, is moved to the session start, inside the transaction.
    shifted.siebel["sess1"] = {"g", "3", std::to_string(Start + 11), std::to_string(Start + 50)};
    TSba_SiebelSqlStep again(shifted, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    again.Run();
    EXPECT_EQ(shifted.sqlRows.size(), 1u);
}

// A copy of a result that did not keep the modification times moves its logs out of the range: a log
// that holds a session of the result which no log in the range holds is named, as is its old twin;
// one whose session another log in the range holds, or that no session of the result names, is not.
TEST(SiebelSqlStep, ALogOutOfTheRangeWithASessionOfTheResultIsNamed) {
    TempDir dir;
    Host host(dir.str());
    host.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    host.AddUser("g", 4, {{0, 41, Start + 10, Start + 20}});
    host.siebel["sess1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 50)};
    host.siebel["sess2"] = {"g", "4", std::to_string(Start + 5), std::to_string(Start + 50)};
    const std::string lost = SiebelLog(dir, "srv1", "a_objmgr_1.log", "sess1", {Start + 12});
    const std::string twin = SiebelLog(dir, "srv1", "b_objmgr_1_old.log", "sess1", {Start + 12});
    const std::string covered = SiebelLog(dir, "srv2", "c_objmgr_2_old.log", "sess2", {Start + 12});
    SiebelLog(dir, "srv2", "d_objmgr_2.log", "sess2", {Start + 13});
    const std::string foreign = SiebelLog(dir, "srv2", "e_objmgr_9.log", "other", {Start + 13});
    for (const std::string& path : {lost, twin, covered, foreign}) SetModified(path, Start + 30 * 86400);
    TSba_SiebelSqlStep step(host, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    step.Run();
    EXPECT_EQ(host.sqlRows.size(), 1u);
    const std::string problem =
        ">: holds session sess1 of this result but lies outside its time range: it is not read.";
    EXPECT_EQ(host.log, (std::vector<std::string>{"File :<" + lost + problem, "File :<" + twin + problem}));
}

TEST(SiebelSqlStep, ServerSettingsAndAMissingLibrary) {
    TempDir dir;
    const std::string ini = dir.write("product.ini",
                                      "[SiebelDBSQL]\nUseAppsSettings=1\nAppSDBDSrvCount=3\nAppSDBD0Name= SRV1 \n"
                                      "AppSDBD0TZone=0\nAppSDBD0TDiff=-3600\nAppSDBD1Name=  \nAppSDBD2Name=srv2\n");
    std::filesystem::create_directories(dir.file("sbl_bd/srv1"));
    std::filesystem::create_directories(dir.file("sbl_bd/srv2"));
    std::filesystem::create_directories(dir.file("sbl_bd/srv3"));
    Host host(dir.str());
    TSba_SiebelSqlStep step(host, Settings(), ini, sba::test::BinFile("libsblogreader.so"));
    step.LoadSiebelServerSettings();
    ASSERT_EQ(step.Servers.size(), 3u);
    EXPECT_TRUE(step.Servers[0].Configured);
    EXPECT_EQ(step.Servers[0].TimeShift(3600, 60), -3600);
    EXPECT_TRUE(step.Servers[1].Configured);
    EXPECT_EQ(step.Servers[1].TimeShift(3600, 60), 3660);
    EXPECT_FALSE(step.Servers[2].Configured);

    // Without its library the step reads nothing and stops quietly.
    host.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    host.siebel["sess1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 50)};
    SiebelLog(dir, "srv3", "a_objmgr_1.log", "sess1", {Start + 12});
    TSba_SiebelSqlStep missing(host, Settings(), ini, sba::test::BinFile("libnot_there.so"));
    missing.Run();
    EXPECT_TRUE(host.sqlRows.empty());
    EXPECT_TRUE(host.eventRows.empty());
}

TEST(SiebelSqlStep, LogTails) {
    const TSiebelLogTail t = ParseSiebelLogTail("xx\x01Session Id: 1-ABC, IP Address: 10.0.0.1\r");
    EXPECT_EQ(t.SessionId, "1-ABC");
    EXPECT_EQ(t.IpAddress, "10.0.0.1\r");
    EXPECT_EQ(ParseSiebelLogTail("nothing").SessionId, "");
    for (const char* name : {"app_objmgr_1.log", "X_OBJMGR_ENU.LOG", "objmgr_.log"}) EXPECT_TRUE(IsSiebelLogName(name)) << name;
    for (const char* name : {"objmgr.log", "app_objmgr_1.txt", "objmgr_log"}) EXPECT_FALSE(IsSiebelLogName(name)) << name;
}

// ---- Oracle

std::string Trace(const TempDir& dir, const std::string& name, const std::vector<std::string>& items, bool cut = false) {
    std::filesystem::create_directories(dir.file("ora_bd"));
    const std::string path = dir.file("ora_bd/" + name);
    ora::TOraWriter w;
    EXPECT_TRUE(w.Open(path, 1.0));
    double rel = 0;
    for (const std::string& item : items) {
        if (item == "session") w.Session(1);
        else w.Statement(rel += 1, 0.5, 0.1, 0.1, 0.1, item);
    }
    if (cut) w.Raw(std::string("\x02\x00\x00\x00\x40", 5));
    else w.End();
    EXPECT_TRUE(w.Close());
    return path;
}

TEST(OracleSqlStep, StatementsOfASessionBecomeRows) {
    TempDir dir;
    Host host(dir.str());
    // Session midpoint Start + 100 is trace time 0: statements at Start + 101.25, 102.25, ...
    // A sync point with a warp of 0 writes the first session's statements for its user.
    host.AddUser("g", 1, {{0, 40, Start + 100, Start + 103}, {1, 41, Start + 103, Start + 110}})
        .TransMap->AddSyncTrans(0x1a, Start + 104.25, Start + 104.25);
    host.AddUser("g", 2, {{0, 42, Start + 200, Start + 210}});
    // The later session is listed first: the first new user takes the earliest.
    host.oracle["7"] = {"g", "2", std::to_string(Start + 195), std::to_string(Start + 205),
                        "g", "1", std::to_string(Start + 90), std::to_string(Start + 110)};
    Trace(dir, "ora_007.trc", {"session", "select a", "select b", "select c", "select 'syncpoint 1a' from sys.dual",
                                "session", "select d"});
    Trace(dir, "orax.trc", {"session", "select z"});
    TOracleDbBdLoader loader;
    TSba_OracleSqlStep step(host, loader, Settings(), sba::test::BinFile("libOraTraceReader.so"));
    step.Run();
    EXPECT_TRUE(host.log.empty()) << host.log[0];
    ASSERT_EQ(host.sqlRows.size(), 4u);
    const TSqlBdRow& r = host.sqlRows[0];
    EXPECT_EQ(r.EndTime, 103);
    EXPECT_EQ(r.Value, 0.5);
    EXPECT_DOUBLE_EQ(r.Col12, 0.1);
    EXPECT_DOUBLE_EQ(r.Col15, 0.2);
    EXPECT_EQ(r.IpAddressId, host.ips.at("N/A"));
    EXPECT_EQ(r.VuserId, 1);
    EXPECT_EQ(host.sqlRows[2].EndTime, 110);
    // The statement of the second session (trace time 5.25 from midpoint 200) belongs to user 2.
    EXPECT_EQ(host.sqlRows[3].VuserId, 2);
    EXPECT_EQ(host.sqlRows[3].ElementId, host.elements.at("Oracle Transaction|login|N\\A|N\\A|N\\A|" +
                                                          std::to_string(host.texts.at("select d"))));
    ASSERT_EQ(host.eventRows.size(), 3u);  // one per transaction instance
    EXPECT_EQ(host.eventRows[0].EventId, host.events.at("OTransaction|login"));
}

TEST(OracleSqlStep, TraceNamesSessionsAndDamagedTraces) {
    struct NameCase {
        const char* name;
        const char* index;
    } names[] = {{"ora7.trc", "7"}, {"ora_007.trc", "7"}, {"x12345.trc", "12345"}, {"orax.trc", nullptr},
                 {"7.trc", "7"}, {".trc", nullptr}, {"ora99999999999.trc", nullptr}, {"ora2147483647.trc", "2147483647"}};
    for (const NameCase& c : names) {
        std::string index;
        EXPECT_EQ(TraceFileIndex(c.name, index), c.index != nullptr) << c.name;
        if (c.index) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }

    TempDir dir;
    Host host(dir.str());
    host.AddUser("g", 1, {{0, 40, Start + 100, Start + 110}});
    host.oracle["1"] = {"g", "1", std::to_string(Start + 90), std::to_string(Start + 110)};
    host.oracle["2"] = {"g", "9", std::to_string(Start + 90), std::to_string(Start + 110)};
    host.oracle["3"] = {"g", "1", "x"};
    Trace(dir, "a1.trc", {"session", "select a", "select b"}, true);  // cut: nothing was flushed
    Trace(dir, "b2.trc", {"session", "select a"});
    Trace(dir, "c3.trc", {"session", "select a"});
    Trace(dir, "d4.trc", {"session", "select a"});
    Trace(dir, "e99999999999.trc", {"session", "select a"});
    TOracleDbBdLoader loader;
    TSba_OracleSqlStep step(host, loader, Settings(), sba::test::BinFile("libOraTraceReader.so"));
    step.Run();
    EXPECT_TRUE(host.sqlRows.empty());
    // The damaged trace is also named as a raw file the result lacks.
    EXPECT_EQ(host.log, (std::vector<std::string>{"Error while reading file a1.trc",
                                                  "File :<" + dir.file("ora_bd/a1.trc") + ">: is damaged.",
                                                  "Can not find Vuser information. GroupName:g VUserID:9",
                                                  "Wrong information data for fileindex 3",
                                                  "No information for fileindex 4"}));
    // Without its library nothing happens.
    TSba_OracleSqlStep missing(host, loader, Settings(), sba::test::BinFile("libnot_there.so"));
    missing.Run();
    EXPECT_TRUE(host.eventRows.empty());
}

}  // namespace

namespace {

// A cut log keeps the statements before the cut; a cancel ends either step before any
// transaction row.
TEST(SqlBreakdownSteps, RelativeEndsAreCutToWholeMilliseconds) {
    // Whole milliseconds after an absolute start of 1.7e9 s, which the difference holds a little low.
    constexpr int32_t At = 1700000000;
    const std::array<std::array<double, 2>, 4> cases = {
        {{At + 0.001, 0.001}, {At + 37.123, 37.123}, {At + 20.0009, 20.0}, {At - 1.5, -1.5}}};
    for (const auto& [end, expected] : cases) EXPECT_DOUBLE_EQ(SqlRelativeEnd(end, At), expected) << end - At;
}

TEST(SqlBreakdownSteps, CutLogsAndCancel) {
    TempDir dir;
    Host host(dir.str());
    host.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    host.siebel["sess1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 50)};
    const std::string log = SiebelLog(dir, "srv1", "a_objmgr_1.log", "sess1", {Start + 12, Start + 13, Start + 14});
    std::string bytes = test::ReadWholeFile(log);
    bytes.resize(bytes.size() - 60);  // the tail and part of the last statement
    std::ofstream(log, std::ios::binary | std::ios::trunc) << bytes;
    SetModified(log, Start);
    TSba_SiebelSqlStep step(host, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    step.Run();
    EXPECT_EQ(host.sqlRows.size(), 2u);
    EXPECT_EQ(host.eventRows.size(), 1u);
    EXPECT_EQ(host.ips.count("10.9.9.9"), 1u);  // no tail: the session record's address

    Host cancelled(dir.str());
    cancelled.cancel = true;
    cancelled.AddUser("g", 3, {{0, 40, Start + 10, Start + 20}});
    cancelled.siebel = host.siebel;
    TSba_SiebelSqlStep again(cancelled, Settings(), dir.file("none.ini"), sba::test::BinFile("libsblogreader.so"));
    again.Run();
    cancelled.oracle["1"] = {"g", "3", std::to_string(Start + 5), std::to_string(Start + 25)};
    Trace(dir, "a1.trc", {"session", "select a"});
    TOracleDbBdLoader loader;
    TSba_OracleSqlStep oracle(cancelled, loader, Settings(), sba::test::BinFile("libOraTraceReader.so"));
    oracle.Run();
    EXPECT_TRUE(cancelled.sqlRows.empty());
    EXPECT_TRUE(cancelled.eventRows.empty());
}

}  // namespace
