// The two SQL log reader libraries read what their writers write: statements with their times,
// session texts, skipped records, the end codes; both bound at once through their own handles;
// cut and damaged files end the reading without a crash.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DynLib.h"
#include "OraWriter.h"
#include "SblWriter.h"
#include "SqlLogReaderAbi.h"
#include "TestSupport.h"

namespace {

using sba::TDynLib;
using sba::test::TempDir;

std::string Bin() { return sba::test::BinaryDir() + "/bin/"; }

// The functions take no handle, so the open log and the reading position live inside the library.
// CreateLogReader must come before the other calls and FreeLogReader after them, while the library
// is still loaded.
struct Siebel {
    Siebel() {
        EXPECT_TRUE(lib.Load(Bin() + "libsblogreader.so")) << lib.Error();
        create = lib.Proc<TSblCreateLogReader>("CreateLogReader");
        release = lib.Proc<TSblFreeLogReader>("FreeLogReader");
        open = lib.Proc<TSblOpenLog>("OpenLog");
        session = lib.Proc<TSblGetSessionID>("GetSessionID");
        ip = lib.Proc<TSblGetIPAddress>("GetIPAddress");
        login = lib.Proc<TSblGetLoginName>("GetLoginName");
        first = lib.Proc<TSblGetFirstTimeStamp>("GetFirstTimeStamp");
        data = lib.Proc<TSblGetSQLData>("GetSQLData");
        diff = lib.Proc<TSblSetTimeDiff>("SetTimeDiff");
        EXPECT_TRUE(create && release && open && session && ip && login && first && data && diff);
        create();
    }
    // A destructor's body runs before its members are destroyed, so release is called while lib
    // still holds the library.
    ~Siebel() { release(); }
    TDynLib lib;
    TSblCreateLogReader create;
    TSblFreeLogReader release;
    TSblOpenLog open;
    TSblGetSessionID session;
    TSblGetIPAddress ip;
    TSblGetLoginName login;
    TSblGetFirstTimeStamp first;
    TSblGetSQLData data;
    TSblSetTimeDiff diff;
};

// Several exported names, such as OpenLog and GetSQLData, are the same as in the Siebel library.
// Each is looked up through this object's own handle, so the two sets can be used side by side.
struct Oracle {
    Oracle() {
        EXPECT_TRUE(lib.Load(Bin() + "libOraTraceReader.so")) << lib.Error();
        create = lib.Proc<TOraCreateLogReader>("CreateLogReader");
        release = lib.Proc<TOraFreeLogReader>("FreeLogReader");
        open = lib.Proc<TOraOpenLog>("OpenLog");
        diff = lib.Proc<TOraSetInitTimeDiff>("SetInitTimeDiff");
        scale = lib.Proc<TOraSetTimScale>("SetTimScale");
        data = lib.Proc<TOraGetSQLData>("GetSQLData");
        EXPECT_TRUE(create && release && open && diff && scale && data);
        EXPECT_EQ(create(), 0);
    }
    ~Oracle() { release(); }
    TDynLib lib;
    TOraCreateLogReader create;
    TOraFreeLogReader release;
    TOraOpenLog open;
    TOraSetInitTimeDiff diff;
    TOraSetTimScale scale;
    TOraGetSQLData data;
};

// The buffer is filled with x so that a missing terminator shows up as extra characters. It is
// read only when the call answered 0; on a failure the result is empty, and rc tells that apart
// from a text that is really empty.
std::string Info(int32_t (*fn)(char*), int32_t& rc) {
    char buffer[264];
    std::memset(buffer, 'x', sizeof buffer);
    rc = fn(buffer);
    return rc == 0 ? std::string(buffer) : std::string();
}

// One line per read: the code, and for a statement its fields.
std::vector<std::string> ReadSiebel(Siebel& s, int guard = 1000) {
    std::vector<std::string> out;
    // Room for a text of 8192 bytes and its closing zero.
    char sql[8193];
    for (int i = 0; i < guard; ++i) {
        // A field that the reader leaves unset shows up as -1 in the line instead of keeping the
        // value of the statement before.
        double a = -1, b = -1, c = -1;
        int32_t t = -1;
        const int32_t r = s.data(sql, &a, &b, &c, &t);
        if (r == 0)
            out.push_back("0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                          std::to_string(t) + " " + sql);
        else
            out.push_back(std::to_string(r));
        // -1 and -3 end a Siebel log, while 1 stands for a skipped record and reading goes on.
        // Calling again after the end would only repeat the code until the guard runs out.
        if (r == -1 || r == -3) break;
    }
    return out;
}

// The codes differ from the Siebel ones: here -2 is the regular end and -1 damage or no open
// trace, while -3 reports a time jump and does not stop the loop.
std::vector<std::string> ReadOracle(Oracle& o, int guard = 1000) {
    std::vector<std::string> out;
    char sql[8193];
    for (int i = 0; i < guard; ++i) {
        double v[5] = {-1, -1, -1, -1, -1};
        const int32_t r = o.data(sql, &v[0], &v[1], &v[2], &v[3], &v[4]);
        std::string line = std::to_string(r);
        if (r == 0)
            for (double x : v) line += " " + std::to_string(x);
        if (r == 0) line += std::string(" ") + sql;
        out.push_back(line);
        if (r == -1 || r == -2) break;
    }
    return out;
}

std::string SampleSiebel(const TempDir& dir, const std::string& name, bool tail = true) {
    const std::string path = dir.file(name);
    sba::sbl::TSblWriter w;
    EXPECT_TRUE(w.Open(path)) << w.Error();
    w.Session("sess-42", "10.1.2.3", "SADMIN");
    w.Statement(0.5, 0.25, 0.125, 1000, "SELECT 1 FROM T");
    w.Note("ObjMgrSqlLog\tDetail\t4\tsomething else");
    // The quote, semicolon, dashes and bracket inside the statement must come back as plain text
    // and must not end it early.
    w.Statement(1, 2, 3, 1005, "UPDATE T SET A = 'x;--]'");
    if (tail) w.Tail("sess-42", "10.1.2.3");
    EXPECT_TRUE(w.Close()) << w.Error();
    return path;
}

// The times are written in units of the header's scale: 10e6 units at 1e-6 read back as 10
// seconds. The record of kind 77 is one the reader does not know and has to skip with code 2.
std::string SampleOracle(const TempDir& dir, const std::string& name, bool end = true) {
    const std::string path = dir.file(name);
    sba::ora::TOraWriter w;
    EXPECT_TRUE(w.Open(path, 1e-6)) << w.Error();
    w.Session(1);
    w.Statement(10e6, 4e6, 1e6, 0.5e6, 0.25e6, "alter session set sql_trace=true");
    w.TimeJump();
    w.Record(77, "??");
    w.Session(2);
    w.Statement(20e6, 2e6, 0, 0, 0, "select 'syncpoint 1f' from sys.dual");
    if (end) w.End();
    EXPECT_TRUE(w.Close()) << w.Error();
    return path;
}

TEST(SiebelLogReader, ReadsSessionStatementsAndEnd) {
    TempDir dir;
    Siebel s;
    const std::string path = SampleSiebel(dir, "app_objmgr_1.log");
    ASSERT_EQ(s.open(path.c_str()), 0);
    // The start value is no code the test expects, so the 0 checked below must come from the call.
    int32_t rc = -7;
    EXPECT_EQ(Info(s.session, rc), "sess-42");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Info(s.ip, rc), "10.1.2.3");
    EXPECT_EQ(Info(s.login, rc), "SADMIN");
    int32_t firstTime = 0;
    EXPECT_EQ(s.first(&firstTime), 0);
    EXPECT_EQ(firstTime, 1000);
    // The difference is added to the time stamps that follow: 1000 becomes 995 and 1005 becomes
    // 1000. The first time stamp was read before this call and is therefore still 1000.
    s.diff(-5);
    // The session record has no line of its own, the note gives 1 as a skipped record, and the
    // tail ends the data.
    const std::vector<std::string> expected = {
        "0 0.500000 0.250000 0.125000 995 SELECT 1 FROM T", "1",
        "0 1.000000 2.000000 3.000000 1000 UPDATE T SET A = 'x;--]'", "-1"};
    EXPECT_EQ(ReadSiebel(s), expected);
    EXPECT_EQ(ReadSiebel(s), std::vector<std::string>{"-1"});  // the end repeats
    // The file ends with the tail text the loader reads.
    const std::string bytes = sba::test::ReadWholeFile(path);
    // The tail text is 42 bytes long with its closing carriage return, so the comparison covers
    // the exact end of the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 42), "Session Id: sess-42, IP Address: 10.1.2.3\r");
}

TEST(SiebelLogReader, CutsLongTextsAtCharacterBoundaries) {
    TempDir dir;
    Siebel s;
    // 8191 ASCII bytes and a two-byte character across the 8192-byte limit.
    const std::string text = std::string(8191, 'a') + "\xC3\xA9" + "tail";
    const std::string path = dir.file("long_objmgr_1.log");
    sba::sbl::TSblWriter w;
    ASSERT_TRUE(w.Open(path));
    w.Statement(0, 0, 0, 1, text);
    w.Statement(0, 0, 0, 2, std::string(9000, 'b'));
    ASSERT_TRUE(w.Close());
    ASSERT_EQ(s.open(path.c_str()), 0);
    int32_t rc = 0;
    // A log without a session record still opens. The failed query must not use up anything: the
    // first statement is read right after it.
    EXPECT_EQ(Info(s.session, rc), "");  // no session record
    EXPECT_EQ(rc, -1);
    char sql[8193];
    double a, b, c;
    int32_t t;
    ASSERT_EQ(s.data(sql, &a, &b, &c, &t), 0);
    // The two-byte character would need bytes 8192 and 8193, so it is dropped whole and the text
    // ends one byte below the limit. The second statement has no such character and fills all 8192
    // bytes.
    EXPECT_EQ(std::string(sql), std::string(8191, 'a'));
    ASSERT_EQ(s.data(sql, &a, &b, &c, &t), 0);
    EXPECT_EQ(std::string(sql), std::string(8192, 'b'));
    EXPECT_EQ(s.data(sql, &a, &b, &c, &t), -1);  // no tail: the data ends at a record boundary
}

TEST(SqlLogReaders, RefuseWhatIsNoLog) {
    TempDir dir;
    Siebel s;
    Oracle o;
    const std::string fifo = dir.file("pipe.log");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.log"));
    // The list holds a missing file, a folder, a pipe without a writer, a file too short for a
    // header and one with the wrong content. Opening the pipe must fail at once instead of waiting
    // for a writer.
    const std::vector<std::string> bad = {dir.file("missing.log"), dir.file("folder.log"), fifo,
                                          dir.write("short.log", "SBASBL"), dir.write("text.log", std::string(64, 'z'))};
    char sql[8193];
    double v[5];
    int32_t t;
    for (const std::string& path : bad) {
        EXPECT_EQ(s.open(path.c_str()), -1) << path;
        // A refused open leaves nothing to read, so the next read must answer -1 and not deliver
        // data.
        EXPECT_EQ(s.data(sql, &v[0], &v[1], &v[2], &t), -1) << path;
        EXPECT_EQ(o.open(path.c_str(), 1), -1) << path;
        EXPECT_EQ(o.data(sql, &v[0], &v[1], &v[2], &v[3], &v[4]), -1) << path;
    }
    // Each format is refused by the other reader, and a trace with a scale of 0 is no trace.
    EXPECT_EQ(o.open(SampleSiebel(dir, "a_objmgr_1.log").c_str(), 1), -1);
    EXPECT_EQ(s.open(SampleOracle(dir, "t1.trc").c_str()), -1);
    sba::ora::TOraWriter w;
    ASSERT_TRUE(w.Open(dir.file("zero.trc"), 0.0));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(o.open(dir.file("zero.trc").c_str(), 1), -1);
    EXPECT_EQ(s.open(nullptr), -1);
    EXPECT_EQ(o.open(nullptr, 1), -1);
}

TEST(OracleTraceReader, ReadsSessionsStatementsJumpsAndEnd) {
    TempDir dir;
    Oracle o;
    const std::string path = SampleOracle(dir, "ora1.trc");
    ASSERT_EQ(o.open(path.c_str(), 2), 0);
    // Read by code: 1 is a session, 0 a statement with its five times, -3 the time jump, 2 the
    // unknown record and -2 the end.
    const std::vector<std::string> expected = {
        "1", "0 10.000000 4.000000 1.000000 0.500000 0.250000 alter session set sql_trace=true", "-3", "2", "1",
        "0 20.000000 2.000000 0.000000 0.000000 0.000000 select 'syncpoint 1f' from sys.dual", "-2"};
    EXPECT_EQ(ReadOracle(o), expected);
    EXPECT_EQ(ReadOracle(o), std::vector<std::string>{"-2"});

    // A scale set for the open trace replaces the header's; a scale of 0 or below is refused.
    ASSERT_EQ(o.open(path.c_str(), 2), 0);
    EXPECT_EQ(o.scale(0.0), -1);
    EXPECT_EQ(o.scale(-1.0), -1);
    // Twice the header's scale doubles the five values, as 10e6 units now make 20 and 4e6 make 8.
    // The two refused calls before it must not have changed anything.
    EXPECT_EQ(o.scale(2e-6), 0);
    // The difference is accepted, but the five values of the statement line do not contain it: the
    // first is exactly 20, not 23.5.
    EXPECT_EQ(o.diff(3.5), 0);
    // Index 1 is the first statement, as index 0 holds the code of the session record.
    EXPECT_EQ(ReadOracle(o)[1], "0 20.000000 8.000000 2.000000 1.000000 0.500000 alter session set sql_trace=true");
    // Opened again, the header's scale holds.
    ASSERT_EQ(o.open(path.c_str(), 2), 0);
    EXPECT_EQ(ReadOracle(o)[1], "0 10.000000 4.000000 1.000000 0.500000 0.250000 alter session set sql_trace=true");

    // Without its end record a trace ends at its last whole record; an end record with a wrong count
    // is damage.
    ASSERT_EQ(o.open(SampleOracle(dir, "noend.trc", false).c_str(), 2), 0);
    EXPECT_EQ(ReadOracle(o).back(), "-2");
    sba::ora::TOraWriter w;
    ASSERT_TRUE(w.Open(dir.file("badend.trc"), 1.0));
    w.Session(1);
    // The end record claims a count of zero although a session was written before it. The session
    // is still delivered, and the reading then ends with -1 instead of -2.
    w.Record(0xFFFF, std::string(8, '\0'));
    ASSERT_TRUE(w.Close());
    ASSERT_EQ(o.open(dir.file("badend.trc").c_str(), 1), 0);
    EXPECT_EQ(ReadOracle(o), (std::vector<std::string>{"1", "-1"}));
}

TEST(SqlLogReaders, BothLibrariesKeepTheirOwnState) {
    TempDir dir;
    Siebel s;
    Oracle o;
    // Equal addresses would mean that one library's function had been bound for both names, and
    // each call would then reach the wrong reader.
    EXPECT_NE(reinterpret_cast<void*>(s.open), reinterpret_cast<void*>(o.open));
    EXPECT_NE(reinterpret_cast<void*>(s.data), reinterpret_cast<void*>(o.data));
    ASSERT_EQ(s.open(SampleSiebel(dir, "x_objmgr_1.log").c_str()), 0);
    ASSERT_EQ(o.open(SampleOracle(dir, "x1.trc").c_str(), 2), 0);
    char sql[8193];
    double v[5];
    int32_t t;
    // The reads alternate on purpose. The Oracle trace answers its session record, the Siebel log
    // its first statement, and the trace must then go on with its own statement. Both write into
    // the same buffer, so each text is checked before the next read.
    EXPECT_EQ(o.data(sql, &v[0], &v[1], &v[2], &v[3], &v[4]), 1);
    EXPECT_EQ(s.data(sql, &v[0], &v[1], &v[2], &t), 0);
    EXPECT_STREQ(sql, "SELECT 1 FROM T");
    EXPECT_EQ(o.data(sql, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
    EXPECT_STREQ(sql, "alter session set sql_trace=true");
}

// Every cut of a file and every flipped byte ends the reading within the records of the file, with
// the codes the readers define; under AddressSanitizer no read leaves its buffer.
TEST(SqlLogReaders, CutAndDamagedFilesEndTheReading) {
    TempDir dir;
    Siebel s;
    Oracle o;
    struct Case {
        std::string path;
        bool siebel;
    };
    const std::vector<Case> cases = {{SampleSiebel(dir, "s_objmgr_1.log"), true},
                                     {SampleOracle(dir, "o1.trc"), false}};
    const std::set<std::string> siebelEnds = {"-1", "-3"}, oracleEnds = {"-1", "-2"};
    for (const Case& c : cases) {
        const std::string full = sba::test::ReadWholeFile(c.path);
        std::vector<std::string> variants;
        // Together the two loops make two variants per byte of the file: each shorter prefix, from
        // the empty file on, and each single byte inverted.
        for (size_t n = 0; n < full.size(); ++n) variants.push_back(full.substr(0, n));
        for (size_t i = 0; i < full.size(); ++i) {
            std::string flipped = full;
            flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
            variants.push_back(flipped);
        }
        for (size_t i = 0; i < variants.size(); ++i) {
            const std::string path = dir.file("variant");
            std::ofstream(path, std::ios::binary | std::ios::trunc) << variants[i];
            const int32_t rc = c.siebel ? s.open(path.c_str()) : o.open(path.c_str(), 2);
            // Damage in the header may already be refused here. That is a valid outcome, but only
            // with -1, and there is then nothing to read.
            if (rc != 0) {
                EXPECT_EQ(rc, -1);
                continue;
            }
            // The session texts come from the damaged bytes too, so they are fetched just to run
            // that code; their values may be anything.
            if (c.siebel) {
                int32_t r = 0;
                (void)Info(s.session, r);
                (void)Info(s.ip, r);
            }
            const std::vector<std::string> reads = c.siebel ? ReadSiebel(s, 50) : ReadOracle(o, 50);
            // The undamaged logs give four and seven lines, so 20 leaves room for damage that
            // splits records. It also lies below the guard of 50, so a reading stopped only by the
            // guard fails here.
            ASSERT_LT(reads.size(), 20u) << c.path << " variant " << i;
            // The last line must be one of the codes that stop the loop for that format, which
            // shows that the reader itself ended the reading.
            EXPECT_TRUE((c.siebel ? siebelEnds : oracleEnds).count(reads.back())) << c.path << " variant " << i;
        }
    }
}

}  // namespace
