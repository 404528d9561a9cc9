// The Siebel log reader class: statements through the library, the time shift re-based on the
// session window by the first statement, the user's span, reads that deliver nothing, and a library
// that is missing or lacks entry points.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SbaSiebleLogFile.h"
#include "SblWriter.h"
#include "TestSupport.h"
#include "VUserTransMap.h"

namespace {

using sba::TSba_SiebleLogFile;
using sba::TSiebelSQLInfo;
using sba::TVUserTransMap;
using sba::test::TempDir;

// A log of statements at the given whole seconds, a note after the first.
std::string WriteLog(const TempDir& dir, const std::vector<int32_t>& times) {
    const std::string path = dir.file("srv_objmgr_1.log");
    sba::sbl::TSblWriter w;
    EXPECT_TRUE(w.Open(path));
    w.Session("s1", "10.0.0.7", "user");
    for (size_t i = 0; i < times.size(); ++i) {
        w.Statement(0.5, 0.25, 0.125, times[i], "SELECT " + std::to_string(i));
        if (i == 0) w.Note("note");
    }
    w.Tail("s1", "10.0.0.7");
    EXPECT_TRUE(w.Close());
    return path;
}

// Reads the next delivered statement (skipping the note).
TSiebelSQLInfo NextValid(TSba_SiebleLogFile& f) {
    TSiebelSQLInfo info;
    for (int i = 0; i < 5 && !f.Eof; ++i) {
        f.ReadNext(info);
        if (info.Valid) break;
    }
    return info;
}

TEST(SiebleLogFile, FirstStatementRebasesTheShiftOnTheSessionWindow) {
    TempDir dir;
    TVUserTransMap map;
    map.AddTransaction(1, 10, 0, 900, 1500, "t", 1);
    struct Case {
        int32_t first;
        double sessionStart;
        double time, shift, delta;
    } cases[] = {
        {500, 1000, 1000, 500, 500},      // before the window: moved to the session start
        {1999, 1000, 1999, 0, 0},         // inside: nothing changes
        {2001, 1000, 1000, -1001, -1001}, // after
        {1000, 1000.5, 1000.5, 0, 0},     // a move below one second is dropped from the shift
    };
    for (const Case& c : cases) {
        TSba_SiebleLogFile f(sba::test::BinFile("libsblogreader.so"));
        ASSERT_TRUE(f.Loaded());
        f.IgnoreVuserSpan = true;
        f.SetTimeShift(0);
        f.Open(WriteLog(dir, {c.first}));
        ASSERT_FALSE(f.Eof);
        f.SetVUserTransMap(&map);
        f.SetTimeWindow(c.sessionStart, 2000, map.MinStart(), map.MaxEnd());
        const TSiebelSQLInfo info = NextValid(f);
        EXPECT_TRUE(info.Valid);
        EXPECT_DOUBLE_EQ(info.Time, c.time) << c.first;
        EXPECT_DOUBLE_EQ(f.TimeShift, c.shift) << c.first;
        EXPECT_DOUBLE_EQ(f.ShiftDelta, c.delta) << c.first;
        EXPECT_FALSE(f.AlignPending);
    }
}

TEST(SiebleLogFile, LaterStatementsPastTheLastEndAreTakenBackByTheMove) {
    TempDir dir;
    TVUserTransMap map;
    map.AddTransaction(1, 10, 0, 900, 1200, "t", 1);
    TSba_SiebleLogFile f(sba::test::BinFile("libsblogreader.so"));
    f.IgnoreVuserSpan = true;
    f.Open(WriteLog(dir, {500, 600, 1000}));
    f.SetVUserTransMap(&map);
    f.SetTimeWindow(1000, 2000, map.MinStart(), map.MaxEnd());
    EXPECT_DOUBLE_EQ(NextValid(f).Time, 1000);  // shift 500
    const TSiebelSQLInfo second = NextValid(f);
    EXPECT_DOUBLE_EQ(second.Time, 1100);  // 600 + 500, inside the span
    EXPECT_EQ(second.TransIndex, 0);
    // 1000 + 500 lies after the last end (1200), 1000 does not: taken back by 500.
    EXPECT_DOUBLE_EQ(NextValid(f).Time, 1000);
    // Texts and times in the record's order.
    TSba_SiebleLogFile g(sba::test::BinFile("libsblogreader.so"));
    g.Open(WriteLog(dir, {1000}));
    g.SetVUserTransMap(&map);
    const TSiebelSQLInfo info = NextValid(g);
    EXPECT_EQ(info.SqlText, "SELECT 0");
    EXPECT_DOUBLE_EQ(info.FirstTime, 0.5);
    EXPECT_DOUBLE_EQ(info.SecondTime, 0.25);
    EXPECT_DOUBLE_EQ(info.ThirdTime, 0.125);
    EXPECT_DOUBLE_EQ(info.TotalTime, 0.875);
    EXPECT_EQ(info.TransIndex, 0);
    EXPECT_DOUBLE_EQ(info.Time, 1000);  // no window: looked up at seconds + shift
}

TEST(SiebleLogFile, OutsideTheUsersSpanStaysPendingAndEmptyReadsKeepTheRecord) {
    TempDir dir;
    TVUserTransMap map;
    map.AddTransaction(1, 10, 0, 900, 1200, "t", 1);
    TSba_SiebleLogFile f(sba::test::BinFile("libsblogreader.so"));
    f.IgnoreVuserSpan = false;
    f.Open(WriteLog(dir, {800, 1000}));
    f.SetVUserTransMap(&map);
    f.SetTimeWindow(1000, 2000, map.MinStart(), map.MaxEnd());
    TSiebelSQLInfo info;
    f.ReadNext(info);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(info.TransIndex, -2);
    EXPECT_TRUE(f.AlignPending);
    // The note delivers nothing: only TotalTime and Valid are cleared.
    f.ReadNext(info);
    EXPECT_FALSE(info.Valid);
    EXPECT_FALSE(f.Eof);
    EXPECT_EQ(info.TotalTime, 0);
    EXPECT_EQ(info.TransIndex, -2);
    EXPECT_DOUBLE_EQ(info.Time, 800);
    EXPECT_EQ(info.SqlText, "SELECT 0");
    EXPECT_DOUBLE_EQ(info.FirstTime, 0.5);
    f.ReadNext(info);
    EXPECT_EQ(info.TransIndex, 0);
    f.ReadNext(info);  // the tail
    EXPECT_TRUE(f.Eof);
    std::string id, ip;
    f.GetSessionID(id);
    f.GetIPAddress(ip);
    EXPECT_EQ(id, "s1");
    EXPECT_EQ(ip, "10.0.0.7");
}

TEST(SiebleLogFile, MissingLibraryOrEntryPointReadsNothing) {
    TempDir dir;
    const std::string log = WriteLog(dir, {1000});
    for (const std::string& lib : {sba::test::BinFile("libnot_there.so"), sba::test::BinFile("libOraTraceReader.so"), std::string("relative.so")}) {
        TSba_SiebleLogFile f(lib);
        EXPECT_FALSE(f.Loaded()) << lib;
        f.Open(log);
        EXPECT_TRUE(f.Eof) << lib;
        std::string id = "x";
        f.GetSessionID(id);
        EXPECT_EQ(id, "");
        TSiebelSQLInfo info;
        f.ReadNext(info);
        EXPECT_FALSE(info.Valid);
    }
    TSba_SiebleLogFile f(sba::test::BinFile("libsblogreader.so"));
    f.Open(dir.file("missing_objmgr_1.log"));
    EXPECT_TRUE(f.Eof);
}

}  // namespace
