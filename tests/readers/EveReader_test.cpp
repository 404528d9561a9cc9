// The event-file reader libraries read what the writer writes: every record kind with its fields,
// the open codes, cut and damaged files, the compressed form.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "DynLib.h"
#include "EveFormat.h"
#include "EveReaderAbi.h"
#include "EveWriter.h"
#include "ReaderRecords.h"
#include "TestSupport.h"

namespace {

using sba::TDynLib;
using sba::eve::TEveWriter;
using sba::test::TempDir;

using sba::test::delivered;
using sba::test::N;
using sba::test::T;

// Like the other callbacks here, turns its arguments into one line of text that begins with a
// letter for the kind and appends it to delivered. Comparing records then means comparing strings,
// in the order of arrival. T puts a text in quotes and shows a null pointer as nil, which keeps a
// null apart from an empty text.
int32_t OnDataPoint(double time, const char* name, double value, int32_t vuser, const char* group) {
    delivered.push_back("D " + N(time) + T(name) + N(value) + std::to_string(vuser) + T(group));
    return 1;
}
int32_t OnTransaction(double s, double e, const char* name, int64_t inst, int64_t father, double think,
                      double wasted, int32_t status, int32_t vuser, const char* group, int16_t kind) {
    delivered.push_back("T " + N(s) + N(e) + T(name) + std::to_string(inst) + "," + std::to_string(father) + N(think) +
                        N(wasted) + std::to_string(status) + "," + std::to_string(vuser) + T(group) +
                        std::to_string(kind));
    return 1;
}
// The unnamed parameters are left out of the line, so no test here notices what the reader passes
// in them.
int32_t OnTraceRoute(const char* sn, const char* sip, const char* dn, const char* dip, int32_t, int32_t, int32_t skip,
                     double, double, double end, int32_t, int32_t value) {
    delivered.push_back("R " + T(sn) + T(sip) + T(dn) + T(dip) + std::to_string(skip) + N(end) + std::to_string(value));
    return 1;
}
int32_t OnSegment(const char* hn, const char* hip, int32_t, int32_t value, int32_t skip, int32_t, int32_t, int32_t,
                  int32_t hop, double end, const char* unused) {
    delivered.push_back("S " + T(hn) + T(hip) + std::to_string(value) + "," + std::to_string(skip) + "," +
                        std::to_string(hop) + N(end) + T(unused));
    return 1;
}
int32_t OnError(const char* msg, int32_t id, int64_t inst, double end, int32_t line, const char* action,
                int32_t iteration, int32_t vuser, const char* group, int32_t, int32_t) {
    delivered.push_back("E " + T(msg) + std::to_string(id) + "," + std::to_string(inst) + N(end) + std::to_string(line) +
                        T(action) + std::to_string(iteration) + "," + std::to_string(vuser) + T(group));
    return 1;
}
int32_t OnSqlInfo(const char* text, int64_t inst) {
    delivered.push_back("Q " + T(text) + std::to_string(inst));
    // The other callbacks return 1. The test of all kinds still expects the web record behind this
    // one, so a negative answer must not end the reading.
    return -1;
}
int32_t OnWeb(double s, double e, const char* name, int64_t inst, int64_t father, double think, double wasted,
              int32_t vuser, const char* group, double c1, double c2, double c3, double c4, double c5, double c6,
              double c7, double c8, double c9, double c10, double c11, int16_t mainUrl, const char* type, int32_t i1,
              int32_t i2, int32_t i3, int32_t i4, int32_t i5, int32_t i6, const char* ref, int32_t click) {
    std::string line = "W " + N(s) + N(e) + T(name) + std::to_string(inst) + "," + std::to_string(father) + N(think) +
                       N(wasted) + std::to_string(vuser) + T(group);
    for (double c : {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11}) line += N(c);
    line += std::to_string(mainUrl) + T(type);
    for (int32_t i : {i1, i2, i3, i4, i5, i6}) line += "," + std::to_string(i);
    delivered.push_back(line + T(ref) + std::to_string(click));
    return 1;
}

// The three libraries of the build, with the recording callbacks registered.
class Readers {
public:
    // Loads the libraries and looks up the entry points through which the tests drive them. The
    // checks are EXPECT because the ASSERT macros return from the function, which a constructor
    // does not allow; after a failed load the pointers cannot be relied on.
    Readers() {
        const std::string bin = sba::test::BinaryDir() + "/bin/";
        EXPECT_TRUE(driver.Load(bin + "libdriver.so")) << driver.Error();
        EXPECT_TRUE(trans.Load(bin + "libtrans_server.so")) << trans.Error();
        EXPECT_TRUE(ana.Load(bin + "libana_ext.so")) << ana.Error();
        openEx = trans.Proc<TOpenEveFileEx>("OpenEveFileEx");
        openOld = trans.Proc<TOpenEveFile>("OpenEveFile");
        next = trans.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
        close = trans.Proc<TCloseEveFile>("CloseEveFile");
        auto set = ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs");
        EXPECT_TRUE(openEx && openOld && next && close && set);
        set(OnDataPoint, OnTransaction, OnTraceRoute, OnSegment, OnError, OnSqlInfo, OnWeb, nullptr, nullptr);
        // delivered is shared by all tests of the program, so lines left by an earlier test are
        // dropped here. ReadAll does not clear it; a test that reads several files must do so
        // itself.
        delivered.clear();
    }
    // The body of a destructor runs before the members are destroyed, so close is called while the
    // library objects still exist. It runs even when no file is open.
    ~Readers() { close(); }

    // Opens, then reads until the answer leaves the running range; the answers in Codes.
    int32_t ReadAll(const std::string& path, std::vector<int32_t>& codes, int64_t* amount = nullptr) {
        // Starts at a value that no size can have, so an open that leaves the amount unset becomes
        // visible to the caller.
        int64_t size = -7;
        const int32_t rc = openEx(path.c_str(), &size);
        if (amount) *amount = size;
        codes.clear();
        // These three answers mean that the file is open and its records can be read. After any
        // other answer nothing is read and codes stays empty.
        if (rc == 0 || rc == -42 || rc == -43) {
            // The bound keeps a reader that never reports an end from hanging the test.
            for (int guard = 0; guard < 100000; ++guard) {
                const int32_t p = next();
                codes.push_back(p);
                // 100 is the normal end and a negative answer is a failure, except for -43: a file
                // opened with that code repeats it for each record, so the loop has to go on.
                if (p == 100 || (p < 0 && p != -43)) break;
            }
        }
        // Also reached after a failed open, so the next ReadAll on this object starts without an
        // open file in either case.
        close();
        return rc;
    }

    TDynLib driver, trans, ana;
    TOpenEveFileEx openEx = nullptr;
    TOpenEveFile openOld = nullptr;
    TReadNextRecordOfEveFile next = nullptr;
    TCloseEveFile close = nullptr;
};

// One record of every kind, texts nil where the callbacks allow it.
void WriteAllKinds(TEveWriter& w) {
    w.DataPoint(1000.5, "HTTP_200", 3.25, 7, "group1");
    // The instance number 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a
    // reader that cuts it to 32 bits would deliver another number. The web record below uses it
    // again as its father.
    w.Transaction(1000.0, 1001.75, "login", 5000000000LL, 0, 0.5, 0.125, 1, 7, "group1", 5);
    w.TraceRoute("src", "10.0.0.1", nullptr, "10.0.0.9", 0, 1002.0, 42);
    w.NetworkSegment("hop", "10.0.0.2", 17, 1, 3, 1002.5);
    w.ErrorRecord("bad\tthing: here", 0, -3, 1003.0, 12, nullptr, 4, 7, "group1");
    w.Raw(77, std::string("\x01\x02\x03", 3));  // a kind the reader does not know
    w.SqlBreakdownInfo("SSQLBD login", 99);
    const double c[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int32_t ints[6] = {200, 1, -2, -3, -4, 16909060};
    w.WebBreakdown(1004.0, 1004.5, "http://h/p", 11, 5000000000LL, 0.0, 0.25, 7, "group1", c, 1, nullptr, ints,
                   "ref", 0);
}

std::string MakeFile(const TempDir& dir, const std::string& name, const TEveWriter::Options& options,
                     int records, bool abnormal = false) {
    const std::string path = dir.file(name);
    TEveWriter w;
    EXPECT_TRUE(w.Open(path, options)) << w.Error();
    // The fields follow from the index, so each record differs from its neighbours by time and
    // value. The group is null for each index divisible by three: records 0 and 3 have none, 1 and
    // 2 have "g".
    for (int i = 0; i < records; ++i) w.DataPoint(100.0 + i, "dp", i, i % 5, (i % 3) ? "g" : nullptr);
    EXPECT_TRUE(w.Close(abnormal)) << w.Error();
    return path;
}

std::string ReadBytes(const std::string& path) { return sba::test::ReadWholeFile(path); }
void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // flushed and closed before the function returns and can be opened by the reader at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(EveReader, EveryKindArrivesWithItsFieldsPlainAndCompressed) {
    TempDir dir;
    Readers r;
    for (const char* name : {"all.eve", "all.eve.gzl"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        TEveWriter w;
        ASSERT_TRUE(w.Open(path, {false, std::string(name).ends_with(".gzl")}));
        WriteAllKinds(w);
        // Taken before Close, when the closing record is not yet part of the count; its size is
        // therefore added by hand to get the amount that the reader must report.
        const uint64_t streamBytes = w.StreamBytes() + sba::eve::ClosingSizeOf(true);
        ASSERT_TRUE(w.Close());
        delivered.clear();
        std::vector<int32_t> codes;
        int64_t amount = 0;
        EXPECT_EQ(r.ReadAll(path, codes, &amount), 0);
        EXPECT_EQ(amount, static_cast<int64_t>(streamBytes));  // the uncompressed size for ".gzl" too
        const std::vector<std::string> expected = {
            "D " + N(1000.5) + "'HTTP_200'" + N(3.25) + "7'group1'",
            "T " + N(1000.0) + N(1001.75) + "'login'5000000000,0" + N(0.5) + N(0.125) + "1,7'group1'5",
            "R 'src''10.0.0.1'nil'10.0.0.9'0" + N(1002.0) + "42",
            "S 'hop''10.0.0.2'17,1,3" + N(1002.5) + "nil",
            "E 'bad\tthing: here'0,-3" + N(1003.0) + "12nil4,7'group1'",
            "Q 'SSQLBD login'99",
        };
        // Eight records were written, but the unknown kind reaches no callback, so seven lines
        // arrive. The first six are compared whole; the web line has many numbers and is checked
        // by two fragments instead.
        ASSERT_EQ(delivered.size(), 7u);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(delivered[i], expected[i]);
        EXPECT_NE(delivered[6].find("'http://h/p'11,5000000000"), std::string::npos) << delivered[6];
        EXPECT_NE(delivered[6].find("1nil,200,1,-2,-3,-4,16909060'ref'0"), std::string::npos) << delivered[6];
        // One answer per record (the unknown kind too), rising, below 100 until the closing record.
        ASSERT_EQ(codes.size(), 9u);
        for (size_t i = 0; i + 1 < codes.size(); ++i) {
            EXPECT_GE(codes[i], 0);
            EXPECT_LT(codes[i], 100);
            if (i > 0) {
                EXPECT_GE(codes[i], codes[i - 1]);
            }
        }
        EXPECT_EQ(codes.back(), 100);
    }
}

TEST(EveReader, OpenCodes) {
    TempDir dir;
    Readers r;
    const std::string fifo = dir.file("pipe.eve");
    // Opening a pipe for reading normally blocks until somebody opens it for writing. Nobody does
    // here, so the expected -1 also shows that the reader does not wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.eve"));
    struct Case {
        std::string path;
        int32_t open;
        size_t records;  // delivered
        int32_t last;    // last answer
    };
    // The first option set gives -42 and an abnormal close gives -43, and in both cases all five
    // records still arrive, plain or compressed. Text that is no event file fails with -2 under
    // the plain name but with -1 under the compressed one.
    const std::vector<Case> cases = {
        {MakeFile(dir, "ok.eve", {}, 5), 0, 5, 100},
        {MakeFile(dir, "short.eve", {true, false}, 5), -42, 5, 100},
        {MakeFile(dir, "short.eve.gzl", {true, true}, 5), -42, 5, 100},
        {MakeFile(dir, "cut.eve", {}, 5, true), -43, 5, 100},
        {MakeFile(dir, "cut.eve.gzl", {false, true}, 5, true), -43, 5, 100},
        {MakeFile(dir, "empty_ok.eve", {}, 0), 0, 0, 100},
        {dir.file("missing.eve"), -1, 0, 0},
        {fifo, -1, 0, 0},
        {dir.file("folder.eve"), -1, 0, 0},
        {dir.write("zero.eve", ""), -2, 0, 0},
        {dir.write("text.eve", "this is not an event file at all"), -2, 0, 0},
        {dir.write("text.gzl", "this is not compressed"), -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        delivered.clear();
        std::vector<int32_t> codes;
        // A path that cannot be opened leaves codes empty, so the last answer in its table row is
        // not compared.
        EXPECT_EQ(r.ReadAll(c.path, codes), c.open);
        EXPECT_EQ(delivered.size(), c.records);
        if (c.open == -43) {
            // Records arrive while the read answers -43; the end of the data answers 100.
            ASSERT_EQ(codes.size(), c.records + 1);
            for (size_t i = 0; i < c.records; ++i) EXPECT_EQ(codes[i], -43);
        }
        if (!codes.empty()) {
            EXPECT_EQ(codes.back(), c.last);
        }
    }
    // The older open answers the amount; reading without an open file fails.
    const std::string ok = dir.file("ok.eve");
    // For an uncompressed file the amount is simply the size of the file. This open returns it
    // directly, with -1 for failure, where the newer one returns a code and stores the amount
    // through a pointer.
    EXPECT_EQ(r.openOld(ok.c_str()), static_cast<int64_t>(std::filesystem::file_size(ok)));
    r.close();
    EXPECT_EQ(r.next(), -1);
    EXPECT_EQ(r.openOld(dir.file("missing.eve").c_str()), -1);
}

TEST(EveReader, EveryCutWithinTheLastRecords) {
    TempDir dir;
    Readers r;
    for (const bool compressed : {false, true}) {
        const std::string name = compressed ? "full.eve.gzl" : "full.eve";
        const std::string full = MakeFile(dir, name, {false, compressed}, 40);
        delivered.clear();
        std::vector<int32_t> codes;
        ASSERT_EQ(r.ReadAll(full, codes), 0);
        const std::vector<std::string> all = delivered;
        // For the compressed form cut the uncompressed stream and compress the cut again.
        std::string stream;
        // The plain file holds the same 40 records, so its bytes are the stream that the
        // compressed form packs.
        stream = compressed ? ReadBytes(MakeFile(dir, "plain.eve", {}, 40)) : ReadBytes(full);
        // Reaches back over the closing record and eight data records, each counted with 20 bytes
        // of payload. A cut in this range may therefore cost at most eight records, and at least
        // 40 - 8 = 32 must arrive.
        const size_t lastRecords =
            8 * (sba::eve::RecordHeaderSize + 20 + sba::eve::CheckSize) + sba::eve::ClosingSizeOf(true);
        // Tries each length from there up to one byte short of the whole, so cuts fall inside
        // headers, payloads and checks as well as exactly between two records.
        for (size_t cut = stream.size() - lastRecords; cut < stream.size(); ++cut) {
            SCOPED_TRACE(name + " cut at " + std::to_string(cut));
            const std::string path = dir.file(compressed ? "c.eve.gzl" : "c.eve");
            if (compressed) {
                // The cut stream under zlib, as the writer compresses it.
                std::string packed;
                // compressBound gives the largest size the packed data can take. compress then
                // puts the real size into the same variable, and the second resize drops the
                // unused tail; without it the file would end in stray bytes.
                uLongf size = compressBound(cut);
                packed.resize(size);
                ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                                   reinterpret_cast<const Bytef*>(stream.data()), cut),
                          Z_OK);
                packed.resize(size);
                WriteBytes(path, packed);
            } else {
                WriteBytes(path, stream.substr(0, cut));
            }
            delivered.clear();
            // Even a stream that lacks only its last byte opens with -43, because its closing
            // record is no longer complete.
            EXPECT_EQ(r.ReadAll(path, codes), -43);
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes.back(), 100);
            // What arrives is the start of the full sequence, all but the cut record.
            ASSERT_LE(delivered.size(), all.size());
            EXPECT_GE(delivered.size(), all.size() - 8);
            for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], all[i]);
        }
        // A compressed file cut in its compressed bytes reads its whole records only.
        if (compressed) {
            const std::string packed = ReadBytes(full);
            const std::string path = dir.file("raw_cut.eve.gzl");
            // Half of the packed bytes may unpack to any number of records, so no minimum is
            // demanded here; what does arrive must match the start of the full sequence.
            WriteBytes(path, packed.substr(0, packed.size() / 2));
            delivered.clear();
            EXPECT_EQ(r.ReadAll(path, codes), -43);
            EXPECT_EQ(codes.back(), 100);
            for (size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], all[i]);
        }
    }
}

TEST(EveReader, FlippedBytesGiveCodesNeverACrash) {
    TempDir dir;
    Readers r;
    TEveWriter::Options plain;
    const std::string path = dir.file("f.eve");
    TEveWriter w;
    ASSERT_TRUE(w.Open(path, plain));
    WriteAllKinds(w);
    ASSERT_TRUE(w.Close());
    const std::string bytes = ReadBytes(path);
    const std::string flipped = dir.file("flipped.eve");
    std::vector<int32_t> cleanCodes;
    // The undamaged file is read first; its lines are the reference for all the damaged copies.
    ASSERT_EQ(r.ReadAll(path, cleanCodes), 0);
    const std::vector<std::string> clean = delivered;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all bits. None of them is zero, so
        // the byte changes in every pass.
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(i) + " mask " + std::to_string(mask));
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            WriteBytes(flipped, damaged);
            std::vector<int32_t> codes;
            delivered.clear();
            const int32_t rc = r.ReadAll(flipped, codes);
            // Damage may show at the open or only later: 0 is accepted here as long as the reading
            // then ends before 100, which is checked below.
            EXPECT_TRUE(rc == 0 || rc == -43 || rc == -2) << rc;
            for (const int32_t c : codes) EXPECT_TRUE((c >= 0 && c <= 100) || c == -43 || c == -1) << c;
            // The whole file gives nine answers, so damage must not make the reader go round in
            // circles or invent many more records.
            EXPECT_LE(codes.size(), 10u);
            // Every record carries its check: the flip is seen (the file does not read as whole),
            // and no record that it changed arrives.
            EXPECT_FALSE(rc == 0 && !codes.empty() && codes.back() == 100);
            // The lines must be a prefix of the clean ones. A reader that skipped the damaged
            // record and went on would deliver a later line at its index and fail here.
            ASSERT_LE(delivered.size(), clean.size());
            for (size_t k = 0; k < delivered.size(); ++k) EXPECT_EQ(delivered[k], clean[k]);
        }
    }
    // A record length far beyond the format's limit is refused before anything is allocated.
    std::string huge = bytes;
    const uint32_t length = 0xFFFFFFF0u;
    // The length is stored four bytes into a record header, and the first record follows the file
    // header directly. The open still answers 0; the very first read then fails with -1.
    std::memcpy(huge.data() + sba::eve::HeaderSize + 4, &length, 4);
    WriteBytes(flipped, huge);
    std::vector<int32_t> codes;
    EXPECT_EQ(r.ReadAll(flipped, codes), 0);
    EXPECT_EQ(codes, std::vector<int32_t>{-1});
}

// The check is the CRC-32 of zlib and gzip: known values, every length around the 8-byte steps,
// and a CRC continued over a split.
TEST(EveReader, TheRecordCheckIsTheCrc32OfZlib) {
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    // A null pointer is accepted when the length is zero, and the check of no bytes is 0.
    EXPECT_EQ(sba::eve::RecordCheck(nullptr, 0), 0u);
    EXPECT_EQ(sba::eve::RecordCheck(bytes("a"), 1), 0xE8B7BE43u);
    EXPECT_EQ(sba::eve::RecordCheck(bytes("123456789"), 9), 0xCBF43926u);
    std::string data;
    // Gives 13, 180, 91 and so on. Since 167 is odd, the values do not repeat within 256 steps, so
    // all 70 bytes differ and a byte taken from the wrong place changes its share of the result.
    for (int i = 0; i < 70; ++i) data.push_back(static_cast<char>((i * 167 + 13) % 256));
    for (size_t n = 0; n <= data.size(); ++n) {
        SCOPED_TRACE(n);
        const uint32_t zlib = static_cast<uint32_t>(crc32(0L, bytes(data), static_cast<uInt>(n)));
        EXPECT_EQ(sba::eve::RecordCheck(bytes(data), n), zlib);
        // Despite the name this is a third of the length: for n = 10 the first 3 bytes are
        // checked, and the result is passed on as the start for the other 7. For n below 3 the
        // first part is empty.
        const size_t half = n / 3;
        EXPECT_EQ(sba::eve::RecordCheck(bytes(data) + half, n - half, sba::eve::RecordCheck(bytes(data), half)), zlib);
    }
}

// A file of the first version, whose records carry no check, reads as before: what a flipped bit
// changes there cannot be seen.
TEST(EveReader, AFileOfTheFirstVersionIsReadWithoutChecks) {
    TempDir dir;
    Readers r;
    const std::string checked = dir.file("v2.eve");
    TEveWriter w;
    ASSERT_TRUE(w.Open(checked, {}));
    WriteAllKinds(w);
    ASSERT_TRUE(w.Close());
    std::vector<int32_t> codes;
    ASSERT_EQ(r.ReadAll(checked, codes), 0);
    const std::vector<std::string> all = delivered;
    // The same records without their checks, under a header of version 1.
    const std::string bytes = ReadBytes(checked);
    std::string v1 = bytes.substr(0, sba::eve::HeaderSize);
    const uint16_t version = sba::eve::UncheckedVersion;
    std::memcpy(v1.data() + 6, &version, 2);
    std::memset(v1.data() + 12, 0, 4);
    // Walks the records by their stored length, copying header and payload and stepping over the
    // check behind them. With a payload of 20 bytes, RecordHeaderSize + 20 bytes are copied and
    // the position moves CheckSize further. The closing record goes through the same loop.
    for (size_t at = sba::eve::HeaderSize; at < bytes.size();) {
        const uint32_t length = sba::eve::LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 4);
        v1 += bytes.substr(at, sba::eve::RecordHeaderSize + length);
        at += sba::eve::RecordHeaderSize + length + sba::eve::CheckSize;
    }
    const std::string path = dir.file("v1.eve");
    WriteBytes(path, v1);
    delivered.clear();
    int64_t amount = 0;
    ASSERT_EQ(r.ReadAll(path, codes, &amount), 0);
    // The amount is that of the shorter file, without the checks.
    EXPECT_EQ(amount, static_cast<int64_t>(v1.size()));
    EXPECT_EQ(delivered, all);
    EXPECT_EQ(codes.back(), 100);
    // A flipped bit inside a name arrives as another name.
    std::string flipped = v1;
    // The lowest bit turns "l" (0x6C) into "m" (0x6D). find stops at the first "login", which is
    // the transaction's name, because that record was written before the SQL text with the same
    // word; hence the look at delivered[1].
    flipped[flipped.find("login")] ^= 0x01;
    WriteBytes(path, flipped);
    delivered.clear();
    ASSERT_EQ(r.ReadAll(path, codes), 0);
    EXPECT_EQ(codes.back(), 100);
    EXPECT_NE(delivered[1].find("'mogin'"), std::string::npos) << delivered[1];
}

TEST(EveReader, DriverKeepsItsCommandLineAndReportRecordIsKept) {
    Readers r;
    auto init = r.driver.Proc<Tdrv_init>("drv_init");
    auto last = r.driver.Proc<const char* (*)()>("drv_last_init_line");
    // drv_free and ReadEveFile are only looked up and never called; it is enough that the
    // libraries export them.
    ASSERT_TRUE(init && last && r.driver.Symbol("drv_free") && r.trans.Symbol("ReadEveFile"));
    EXPECT_EQ(init("-usr dat\\\\x \"/tmp\""), 0);
    // The line comes back unchanged: its quotes stay, and the two backslashes are not reduced to
    // one.
    EXPECT_STREQ(last(), "-usr dat\\\\x \"/tmp\"");
    auto setReport = r.ana.Proc<TSetEVEReaderReport>("SetEVEReaderReport");
    auto report = r.ana.Proc<const TEveReaderReport* (*)()>("AnaExtReport");
    ASSERT_TRUE(setReport && report);
    int context = 0;
    const TEveReaderReport rec{&context, nullptr, nullptr, nullptr};
    EXPECT_EQ(setReport(&rec), 0);
    // Compares addresses, not contents: the pointer must come back as it was handed in.
    EXPECT_EQ(report()->Context, &context);
}

}  // namespace
