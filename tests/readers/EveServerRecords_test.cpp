// The server-side breakdown records through the reader libraries: SARM areas and requests reach
// their callbacks, the J2EE records the report record's handlers with the parents the reader keeps
// from the out fields of the records before them; short or damaged payloads end the file.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
// The trailing comma keeps neighbouring integers apart: 3 and 17 give "3,17,", which cannot be
// read as 31 and 7. N adds no separator, but its fixed six decimals show where one number ends and
// the next begins.
std::string I(int64_t v) { return std::to_string(v) + ","; }

int32_t OnArea(const TSarmAreaRec* r) {
    delivered.push_back("A " + T(r->Col1) + T(r->Col2) + T(r->Col3) + T(r->Col4) + T(r->Col5) + I(r->AreaIndex) +
                        I(r->ParentIndex));
    return 1;
}
int32_t OnRequest(const TSarmRequestRec* r) {
    delivered.push_back("R " + I(r->AreaIndex) + I(r->ClickId) + N(r->ServerTime) + N(r->NetworkTime) +
                        T(r->ServerName) + T(r->ScriptName));
    return 1;
}
// The handlers answer out fields that name the record: transaction n gets event 100 + n and tree
// path 200 + n; URL request n gets tree path 300 + n and its host replaced.
int transactions = 0, urls = 0;
// The counter goes up before it is used, so the first transaction gets event 101 and tree path
// 201. The ids are written into the reader's record, and the test later expects them back as the
// parents of the URL request and of the method calls.
int32_t OnCall(void* ctx, void* record) {
    auto* r = static_cast<TJ2eeTransactionCallRec*>(record);
    ++transactions;
    delivered.push_back("J " + std::string(ctx ? "ctx " : "") + T(r->Path) + N(r->Time) + I(r->Count) + N(r->Sum) +
                        N(r->Max) + N(r->Min) + N(r->SumSq));
    r->EventId = 100 + transactions;
    r->TreePathId = 200 + transactions;
    return 1;
}
// The line is recorded before the out fields are set, so it shows the host as the file holds it.
// The replaced host can then be seen only through the UrlRequest of a later method call.
int32_t OnUrl(void*, void* record) {
    auto* r = static_cast<TJ2eeUrlRequestRec*>(record);
    ++urls;
    delivered.push_back("U " + T(r->Url) + T(r->Host) + T(r->Process) + I(r->FatherEventId) + N(r->Time) +
                        I(r->Count) + N(r->Sum) + N(r->Max) + N(r->Min) + N(r->SumSq) + I(r->ParentTreePathId));
    // A string literal lives as long as the program, so the pointer stays valid after this handler
    // has returned and the reader shows the record to OnMethod.
    r->Host = "Unknown host";
    r->UrlId = 400 + urls;
    r->TreePathId = 300 + urls;
    return 1;
}
// UrlRequest is null when the call belongs to no URL request, so it is tested before its fields
// are read. When it is set, the line also proves that the ids and host answered by OnUrl were
// kept.
int32_t OnMethod(void*, void* record) {
    auto* r = static_cast<TJ2eeMethodCallRec*>(record);
    std::string line = "M " + T(r->Layer) + T(r->Class) + T(r->Method) + T(r->Sql) + N(r->Time) + I(r->Count) +
                       I(r->ParentTreePathId);
    // The order is sum, max, min, sum of squares, first for the total and then for the net
    // figures. It must match the order of s1 and s2 in the expected lines.
    for (double v : {r->TotalSum, r->TotalMax, r->TotalMin, r->TotalSumSq, r->NetSum, r->NetMax, r->NetMin,
                     r->NetSumSq})
        line += N(v);
    line += I(r->Flag1) + I(r->Flag2);
    line += r->UrlRequest ? "url " + I(r->UrlRequest->UrlId) + T(r->UrlRequest->Url) + T(r->UrlRequest->Host)
                          : std::string("no url");
    delivered.push_back(line);
    return 1;
}

// Binds the file functions from one library and registers the callbacks in the other, so a test
// covers the path from file to callback across both. The callbacks write to the global list of
// delivered lines, so the instances of two tests must not be mixed.
class ServerReaders {
public:
    explicit ServerReaders(bool withReport) {
        const std::string bin = sba::test::BinaryDir() + "/bin/";
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(trans.Load(bin + "libtrans_server.so")) << trans.Error();
        EXPECT_TRUE(ana.Load(bin + "libana_ext.so")) << ana.Error();
        openEx = trans.Proc<TOpenEveFileEx>("OpenEveFileEx");
        next = trans.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
        close = trans.Proc<TCloseEveFile>("CloseEveFile");
        auto set = ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs");
        auto setReport = ana.Proc<TSetEVEReaderReport>("SetEVEReaderReport");
        EXPECT_TRUE(openEx && next && close && set && setReport);
        set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, OnArea, OnRequest);
        // The handlers test the context only for null. A static gives an address that is still
        // valid when the callbacks run, long after this constructor has ended.
        static int context = 0;
        const TEveReaderReport report{&context, OnCall, OnUrl, OnMethod};
        setReport(withReport ? &report : nullptr);
        // The list and the counters outlive a test. Without this reset a second test would see old
        // lines, and its ids would not start at 101 and 201.
        delivered.clear();
        transactions = urls = 0;
    }
    // Runs before the library members are destroyed, so the function pointer still leads into a
    // loaded library. After ReadAll this is a second close in a row.
    ~ServerReaders() { close(); }
    // The answers of reading the whole file.
    std::vector<int32_t> ReadAll(const std::string& path) {
        int64_t size = 0;
        std::vector<int32_t> codes;
        EXPECT_EQ(openEx(path.c_str(), &size), 0);
        // The bound turns a reader that never ends into a failed expectation instead of a hanging
        // test.
        for (int guard = 0; guard < 1000; ++guard) {
            const int32_t p = next();
            codes.push_back(p);
            // 100 is the end of the file and a negative answer is a failure. The code is stored
            // before the loop stops, so the last element tells how the reading ended.
            if (p == 100 || p < 0) break;
        }
        close();
        return codes;
    }
    TDynLib trans, ana;
    TOpenEveFileEx openEx = nullptr;
    TReadNextRecordOfEveFile next = nullptr;
    TCloseEveFile close = nullptr;
};

// The fields are count, sum, max, min and sum of squares. The figures fit two times of 2.0 and
// 1.0: the sum is 3.0 and the squares give 4 + 1 = 5.
const TEveWriter::TStats S1{2, 3.0, 2.0, 1.0, 5.0};
const TEveWriter::TStats S2{1, 0.5, 0.5, 0.5, 0.25};

// The order of the ten records is the point of the test: each method call meets a different state
// of the current transaction and URL request. Moving a line changes the parents expected below.
void WriteServerRecords(TEveWriter& w) {
    w.SarmArea("layer", "area", nullptr, "i1", "i2", 0, -1);
    w.SarmRequest(3, 17, 0.25, 0.125, nullptr, "script");
    w.J2eeMethodCall("L0", "C0", "m0", nullptr, true, 1.0, 1, S1, S2, 0, 0);  // before any transaction
    w.J2eeTransactionCall("a.b.c", 1700000001.5, S1);
    w.J2eeMethodCall("L", "C", "m", "", true, 2.0, 1, S1, S2, 3, 4);  // no URL request yet
    w.J2eeUrlRequest("http://h/x", nullptr, "proc", 2.5, S2);
    w.J2eeMethodCall("L", "C", "m", "select 1", true, 3.0, 2, S2, S1, 5, 6);
    // The URL request is still open here, but the false flag takes the call out of it. It is
    // expected under the transaction's tree path 201, not under the request's 301.
    w.J2eeMethodCall("L", "C", "n", nullptr, false, 3.5, 2, S2, S1, 7, 8);
    w.J2eeTransactionCall(nullptr, 1700000002.0, S2);
    w.J2eeMethodCall("L", "C", "p", nullptr, true, 4.0, 1, S1, S1, 0, 0);  // the URL request ended
}

std::string WriteFile(const TempDir& dir) {
    const std::string path = dir.file("server.eve");
    TEveWriter w;
    EXPECT_TRUE(w.Open(path, {}));
    WriteServerRecords(w);
    EXPECT_TRUE(w.Close());
    return path;
}

TEST(EveServerRecords, RecordsArriveWithTheParentsTheReaderKeeps) {
    TempDir dir;
    const std::string path = WriteFile(dir);
    ServerReaders r(true);
    const std::vector<int32_t> codes = r.ReadAll(path);
    // Ten records give one answer each, and the end of the file adds the eleventh.
    ASSERT_EQ(codes.size(), 11u);
    EXPECT_EQ(codes.back(), 100);
    const std::string s1 = N(3.0) + N(2.0) + N(1.0) + N(5.0), s2 = N(0.5) + N(0.5) + N(0.5) + N(0.25);
    // The parents follow from the handlers' answers: -1 before any transaction, 201 under the
    // first one, 301 inside its URL request and 202 under the second. A null text must arrive as
    // nil and an empty one as a pair of quotes.
    const std::vector<std::string> expected = {
        "A 'layer''area'nil'i1''i2'0,-1,",
        "R 3,17," + N(0.25) + N(0.125) + "nil'script'",
        "M 'L0''C0''m0'nil" + N(1.0) + "1,-1," + s1 + s2 + "0,0,no url",
        "J ctx 'a.b.c'" + N(1700000001.5) + "2," + s1,
        "M 'L''C''m'''" + N(2.0) + "1,201," + s1 + s2 + "3,4,no url",
        "U 'http://h/x'nil'proc'101," + N(2.5) + "1," + s2 + "201,",
        "M 'L''C''m''select 1'" + N(3.0) + "2,301," + s2 + s1 + "5,6,url 401,'http://h/x''Unknown host'",
        "M 'L''C''n'nil" + N(3.5) + "2,201," + s2 + s1 + "7,8,no url",
        "J ctx nil" + N(1700000002.0) + "1," + s2,
        "M 'L''C''p'nil" + N(4.0) + "1,202," + s1 + s1 + "0,0,no url",
    };
    // Stops the test on a different count, since the loop below indexes both lists.
    ASSERT_EQ(delivered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(delivered[i], expected[i]) << i;
}

// The reading must still reach 100, so the J2EE records are passed over without being taken for
// damage. The area and the request do not depend on the report and still arrive.
TEST(EveServerRecords, WithoutAReportTheJ2eeRecordsAreReadAndSkipped) {
    TempDir dir;
    const std::string path = WriteFile(dir);
    ServerReaders r(false);
    EXPECT_EQ(r.ReadAll(path).back(), 100);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0][0], 'A');
    EXPECT_EQ(delivered[1][0], 'R');
}

TEST(EveServerRecords, ShortOrDamagedPayloadsEndTheFile) {
    // Each payload as the writer makes it, then cut by one byte, one byte longer, or with a text
    // whose zero byte is missing; the record must end the file with -1 and call nothing.
    struct Case {
        const char* name;
        uint32_t kind;
        const char* firstText;
        void (*write)(TEveWriter&);
    };
    // The lambdas capture nothing, so they convert to plain function pointers; S1 and S2 are
    // reachable because they are constants of the namespace.
    const Case cases[] = {
        {"area", sba::eve::KindSarmArea, "a", [](TEveWriter& w) { w.SarmArea("a", "b", "c", "d", "e", 1, 0); }},
        {"request", sba::eve::KindSarmRequest, "s", [](TEveWriter& w) { w.SarmRequest(1, 2, 0.5, 0.5, "s", "x"); }},
        {"call", sba::eve::KindJ2eeTransactionCall, "a.b", [](TEveWriter& w) { w.J2eeTransactionCall("a.b", 1.0, S1); }},
        {"url", sba::eve::KindJ2eeUrlRequest, "u", [](TEveWriter& w) { w.J2eeUrlRequest("u", "h", "p", 1.0, S1); }},
        {"method", sba::eve::KindJ2eeMethodCall, "l",
         [](TEveWriter& w) { w.J2eeMethodCall("l", "c", "m", "q", true, 1.0, 1, S1, S2, 1, 2); }},
    };
    TempDir dir;
    // One reader takes all fifteen damaged files in turn, so a failure must also leave it able to
    // open the next file.
    ServerReaders r(true);
    for (const Case& c : cases) {
        // The well-formed payload: the bytes after the header and the record header, before the
        // record's check.
        const std::string good = dir.file(std::string(c.name) + ".eve");
        TEveWriter w;
        ASSERT_TRUE(w.Open(good, {}));
        c.write(w);
        ASSERT_TRUE(w.Close());
        const std::string bytes = sba::test::ReadWholeFile(good);
        const std::string payload = bytes.substr(sba::eve::HeaderSize + sba::eve::RecordHeaderSize,
                                                 bytes.size() - sba::eve::HeaderSize - sba::eve::RecordHeaderSize -
                                                     sba::eve::CheckSize - sba::eve::ClosingSizeOf(true));
        std::string unterminated = payload;
        // A text that is present is stored as a byte 1, its characters and a zero byte. Searching
        // for the three together avoids a chance match on a single letter.
        const size_t text = unterminated.find(std::string("\x01") + c.firstText + '\0');
        ASSERT_NE(text, std::string::npos);
        // For "a.b" this is the byte four places after the marker, the closing zero. The payload
        // keeps its length, so only the missing terminator can give the damage away.
        unterminated[text + 1 + std::strlen(c.firstText)] = 'x';  // the first text runs on
        for (const std::string& damaged : {payload.substr(0, payload.size() - 1), payload + "x", unterminated}) {
            SCOPED_TRACE(c.name);
            const std::string path = dir.file("damaged.eve");
            ASSERT_TRUE(w.Open(path, {}));
            w.Raw(c.kind, damaged);
            ASSERT_TRUE(w.Close());
            delivered.clear();
            // A single -1 means that the very first read failed and that nothing was answered for
            // the record before it.
            EXPECT_EQ(r.ReadAll(path), std::vector<int32_t>{-1});
            EXPECT_TRUE(delivered.empty());
        }
    }
}

}  // namespace
