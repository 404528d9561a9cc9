// The Oracle breakdown loader: statements placed in the middle of their execution, markers, sync
// points with interpolated and extrapolated warps, time jumps, the padding, new sessions with
// statements pending, and the library's start-up failures.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Dialogs.h"
#include "OraWriter.h"
#include "OracleDbBdLoader.h"
#include "SbaVuserInfo.h"
#include "TestSupport.h"
#include "VUserTransMap.h"

namespace {

using namespace sba;
using sba::test::TempDir;

struct Written {
    TSba_VuserInfo* vuser;
    double abs;
    double rel;
    int32_t sqlId;
    double other;
};

class Owner : public IOracleDbBdOwner {
public:
    int32_t AddExtendElement(const std::string& text) override {
        texts.push_back(text);
        return static_cast<int32_t>(texts.size());
    }
    void WriteOracleStatements(const TOraDbBdSqlList& statements) override {
        for (const auto& s : statements)
            written.push_back({loader->Vuser, s->Rec.AbsTime, s->Rec.RelTime, s->Rec.SqlId, s->Rec.OtherTime});
        ++flushes;
    }
    TOracleDbBdLoader* loader = nullptr;
    std::vector<std::string> texts;
    std::vector<Written> written;
    int flushes = 0;
};

// One item of a trace: a statement at a relative time (seconds, scale 1), a sync statement with its
// key, a time jump or a new session.
struct Item {
    enum { Sql, Sync, Jump, Session } kind;
    double rel = 0;
    double elapsed = 0;
    std::string text = "select * from t";
};
Item S(double rel, double elapsed = 0, std::string text = "select * from t") { return {Item::Sql, rel, elapsed, text}; }
Item Y(double rel, const std::string& key) { return {Item::Sync, rel, 0, "select 'syncpoint " + key + "' from sys.dual"}; }

std::string WriteTrace(const TempDir& dir, const std::vector<Item>& items) {
    const std::string path = dir.file("ora1.trc");
    ora::TOraWriter w;
    EXPECT_TRUE(w.Open(path, 1.0));
    w.Session(1);
    for (const Item& i : items) {
        if (i.kind == Item::Jump) w.TimeJump();
        else if (i.kind == Item::Session) w.Session(2);
        else w.Statement(i.rel, i.elapsed, 1, 0.5, 0.25, i.text);
    }
    w.End();
    EXPECT_TRUE(w.Close());
    return path;
}

struct Fixture {
    Fixture() {
        owner.loader = &loader;
        loader.Init(&owner, sba::test::BinFile("libOraTraceReader.so"));
        EXPECT_TRUE(loader.Initialized);
        user.CreateTransMap();
    }
    // Reads the whole trace for the user; each new session keeps the same user unless Next is given.
    void Run(const std::string& path, TSba_VuserInfo* next = nullptr) {
        ASSERT_TRUE(loader.OpenLog(path, 2));
        TOraDbBdSqlRec rec;
        int sessions = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            loader.ReadNextSQL(rec);
            results.push_back(rec.Result);
            if (rec.Result == 1) {
                loader.SetVuser(sessions++ == 0 || !next ? &user : next);
                loader.SessionStart = 0;
                loader.TimeBase = 0;
                EXPECT_TRUE(loader.SetTimeSync());
            }
            if (rec.Result == -2 || rec.Result == -1) break;
        }
    }
    Owner owner;
    TOracleDbBdLoader loader;
    TSba_VuserInfo user;
    std::vector<int32_t> results;
};

TEST(OracleDbBdLoader, SyncPointsInterpolateAndExtrapolateTheWarp) {
    TempDir dir;
    Fixture f;
    // Sync points at 10, 20 and 30 with warps 100, 102 and 106 (trace time 0 is result time 0).
    f.user.TransMap->AddSyncTrans(0x1a, 110, 110);
    f.user.TransMap->AddSyncTrans(0x2b, 122, 122);
    f.user.TransMap->AddSyncTrans(0xffff0001, 136, 136);
    f.Run(WriteTrace(dir, {Y(10, "1a"), S(15), Y(20, "2b"), Y(30, "ffff0001"), S(40)}));
    ASSERT_EQ(f.owner.written.size(), 2u);
    EXPECT_DOUBLE_EQ(f.owner.written[0].abs, 15 + 101);  // interpolation between 10 and 20
    EXPECT_DOUBLE_EQ(f.owner.written[1].abs, 40 + 109);  // extrapolation over 10 and 30
    EXPECT_EQ(f.loader.SyncCount, 3);
    EXPECT_EQ(f.owner.texts, (std::vector<std::string>{"select * from t", "select * from t"}));
    EXPECT_EQ(f.owner.written[0].sqlId, 1);
}

TEST(OracleDbBdLoader, OneSyncPointAndStatementsAroundIt) {
    TempDir dir;
    Fixture f;
    f.user.TransMap->AddSyncTrans(0x1a, 110, 110);
    f.user.TransMap->SetProperty("wasted_time_padding", "0.2");
    // A statement with an elapsed time of 4 read at 10 lies at 12; its rest is 4 - 1.75.
    f.Run(WriteTrace(dir, {S(3, 4), Y(10, "1a"), S(15), S(17, 1, "")}));
    ASSERT_EQ(f.owner.written.size(), 2u);
    EXPECT_DOUBLE_EQ(f.owner.written[0].rel, 5);
    EXPECT_DOUBLE_EQ(f.owner.written[0].abs, 5);  // before the sync point: warp 0, no padding
    EXPECT_DOUBLE_EQ(f.owner.written[0].other, 2.25);
    EXPECT_DOUBLE_EQ(f.owner.written[1].abs, 15 - 0.1 + 100);  // after it: its warp, half the padding off
    EXPECT_EQ(f.owner.flushes, 2);  // at the sync point and at the end of the file
}

TEST(OracleDbBdLoader, TimeJumpsUnknownSyncKeysAndMarkers) {
    TempDir dir;
    Fixture f;
    f.user.TransMap->AddSyncTrans(0x1a, 110, 110);
    f.user.TransMap->AddSyncTrans(0x2b, 122, 122);
    // The jump drops 12 and everything up to the next sync point.
    f.Run(WriteTrace(dir, {Y(10, "1a"), S(12), {Item::Jump}, S(14), Y(20, "2b"), S(22)}));
    ASSERT_EQ(f.owner.written.size(), 1u);
    EXPECT_DOUBLE_EQ(f.owner.written[0].rel, 22);
    EXPECT_EQ(f.results, (std::vector<int32_t>{1, -100, 0, -3, 0, -100, 0, -2}));

    // A marker re-bases the trace clock on its interval; a sync statement whose key is not
    // recorded changes no sync point but ends the marker phase.
    Fixture g;
    g.user.TransMap->AddInterval("_ora_set_sql_trace", 1000, 1002);
    g.user.TransMap->AddInterval("_ora_set_file_unlimited", 1004, 1006);
    g.Run(WriteTrace(dir, {S(3, 0, "ALTER SESSION SET SQL_TRACE=TRUE"), S(4), Y(5, "77"),
                           S(6, 0, "alter session set max_dump_file_size=unlimited")}));
    ASSERT_EQ(g.owner.written.size(), 3u);
    EXPECT_DOUBLE_EQ(g.owner.written[0].abs, 1001);
    EXPECT_DOUBLE_EQ(g.owner.written[1].abs, 1002);
    EXPECT_DOUBLE_EQ(g.owner.written[2].abs, 1004);  // no longer a marker: TimeBase 998 + 6
    EXPECT_EQ(g.loader.SyncCount, 0);
}

TEST(OracleDbBdLoader, PendingStatementsGoToTheUserOfTheNextFlush) {
    TempDir dir;
    Fixture f;
    TSba_VuserInfo second;
    second.CreateTransMap();
    f.Run(WriteTrace(dir, {S(5), {Item::Session}, S(7)}), &second);
    ASSERT_EQ(f.owner.written.size(), 2u);
    EXPECT_EQ(f.owner.written[0].vuser, &second);
    EXPECT_EQ(f.owner.written[1].vuser, &second);
}

TEST(OracleDbBdLoader, SyncKeys) {
    struct Case {
        const char* text;
        bool ok;
        int64_t key;
    } cases[] = {{" 1a2b' from", true, 0x1a2b}, {"ff", true, 0xff}, {"'x", false, 0},
                 {"", false, 0}, {"ffffffffffffffff", true, -1}, {"10000000000000000", false, 0}};
    for (const Case& c : cases) {
        int64_t key = 0;
        EXPECT_EQ(ReadSyncKey(c.text, key), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(key, c.key) << c.text;
        }
    }
}

TEST(OracleDbBdLoader, StartUpFailuresShowOneBox) {
    std::vector<std::string> boxes;
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        boxes.push_back(r.Text);
        return mrOk;
    });
    Owner owner;
    for (const std::string& lib : {sba::test::BinFile("libnot_there.so"), sba::test::BinFile("libsblogreader.so")}) {
        TOracleDbBdLoader loader;
        loader.Init(&owner, lib);
        EXPECT_FALSE(loader.Initialized);
        EXPECT_FALSE(loader.OpenLog("/tmp/none.trc", 1));
        TOraDbBdSqlRec rec;
        loader.ReadNextSQL(rec);
        EXPECT_EQ(rec.Result, -1);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"File does not exist " + sba::test::BinFile("libnot_there.so"),
                                               "Error in GetProcAddress() from " + sba::test::BinFile("libsblogreader.so")}));
    // A scale of 0 is refused; a scale above 0 is handed to the library.
    TOracleDbBdLoader loader;
    loader.Init(&owner, sba::test::BinFile("libOraTraceReader.so"));
    loader.Settings.TimScaleOverride = 0;
    EXPECT_FALSE(loader.SetTimeSync());
    loader.Settings.TimScaleOverride = 2;
    EXPECT_TRUE(loader.SetTimeSync());
}

}  // namespace
