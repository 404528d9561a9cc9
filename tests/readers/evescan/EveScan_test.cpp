// The token reader library against the token writer: round trips, long texts, bad files and
// arguments, and files cut or corrupted anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>

#include "EveTokenWriter.h"
#include "SbaLexAnalyzer.h"
#include "SysUtils.h"
#include "TestSupport.h"

using namespace sba;

namespace {

// The type tells which value counts. The others may hold whatever the reader left there, so tests
// compare only the field that belongs to the type.
struct TToken {
    int type = 0;
    int32_t i = 0;
    double d = 0.0;
    std::string s;
};

// Each test gets its own lexer and folder. The lexer holds the open file and the position in it,
// so whatever reads through it carries on where the last call stopped.
class EveScan : public ::testing::Test {
protected:
    TSba_LexAnalyzer lex;
    test::TempDir dir;

    // Reads tokens until the end of file or a failure (at most `limit` calls); true when the end-of-file token came.
    bool ReadAll(std::vector<TToken>& out, size_t limit = 100000000, int capacity = EveTextCapacity) {
        // The capacity counts text bytes without the closing zero, hence one byte more. With a
        // capacity of 0 there is still room for the terminator.
        std::vector<char> text(static_cast<size_t>(capacity) + 1);
        for (size_t n = 0; n < limit; ++n) {
            TToken t;
            if (lex.GetTokenProc()(&t.type, text.data(), capacity, &t.d, &t.i) != 0) return false;
            // The end-of-file token is not added to the list, so out holds just the tokens before
            // it. On a failure it keeps those read up to that point.
            if (t.type == ttEndOfFile) return true;
            if (t.type == ttString) t.s = text.data();
            out.push_back(std::move(t));
        }
        // Running out of calls is reported here, because the false answer alone would look like an
        // ordinary read failure to callers that expect one.
        ADD_FAILURE() << "reading did not end";
        return false;
    }
};

std::string Bytes(const std::string& path) { return test::ReadWholeFile(path); }

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST_F(EveScan, AMillionTokensComeBackExactly) {
    // The fixed seed makes each run write the same tokens, so a failing index can be reproduced.
    std::mt19937_64 rng(7);
    const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    const double dbls[] = {0.0, -0.0, 1.5, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    const std::string texts[] = {"", std::string(2047, 'x'), "quote ' ] ; --", "caf\xC3\xA9", std::string(1, '\x01')};
    std::vector<TToken> expected;
    const std::string path = dir.file("round.eve");
    {
        TEveTokenWriter w(path);
        while (expected.size() < 1000000) {
            TToken t;
            const uint64_t r = rng();
            // The remainder serves directly as the token type. The first three cases name their
            // types, and the value left for the default must equal the end-of-record type, or the
            // type comparison below fails.
            t.type = static_cast<int>(r % 4);
            switch (t.type) {
            case ttInteger:
                // Other bits of r decide between a random value and a list entry: two times in
                // three the number is random, otherwise it is zero, one, minus one or a limit of
                // the type.
                t.i = (r >> 8) % 3 ? static_cast<int32_t>(rng()) : ints[(r >> 16) % std::size(ints)];
                w.Integer(t.i);
                break;
            case ttDouble:
                // The cast to int can turn negative, so the remainder lies between -199 and 199
                // and the exponent between -299 and 99. Even a full 63-bit integer then stays far
                // inside the range of a double.
                if ((r >> 8) % 3) t.d = std::ldexp(static_cast<double>(static_cast<int64_t>(rng())), static_cast<int>(r >> 20) % 200 - 100);
                else t.d = dbls[(r >> 16) % std::size(dbls)];
                w.Double(t.d);
                break;
            case ttString:
                // Three times in four this is one letter repeated 0 to 39 times. The listed texts
                // add the empty text and one of 2047 bytes, the longest that comes back uncut.
                t.s = (r >> 8) % 4 ? std::string((r >> 16) % 40, static_cast<char>('a' + (r >> 32) % 26))
                                   : texts[(r >> 16) % std::size(texts)];
                w.String(t.s);
                break;
            default:
                w.EndRecord();
            }
            expected.push_back(t);
        }
        w.Close();
        // The one token beyond the list is the end of file, which Close adds.
        EXPECT_EQ(w.TokenCount(), expected.size() + 1);
    }
    ASSERT_EQ(lex.OpenFile(path), 0);
    std::vector<TToken> got;
    ASSERT_TRUE(ReadAll(got));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t n = 0; n < got.size(); ++n) {
        const TToken &a = expected[n], &b = got[n];
        ASSERT_EQ(a.type, b.type) << n;
        if (a.type == ttInteger) {
            ASSERT_EQ(a.i, b.i) << n;
        }
        if (a.type == ttDouble) {
            // The bytes are compared because == would fail for NaN, which is not equal to itself,
            // and would take -0.0 for 0.0.
            ASSERT_EQ(std::memcmp(&a.d, &b.d, sizeof(double)), 0) << n;
        }
        if (a.type == ttString) {
            ASSERT_EQ(a.s, b.s) << n;
        }
    }
    // After the end of file, the end of file again.
    char text[2048];
    int type = -1, iv = 0;
    double dv = 0;
    EXPECT_EQ(lex.GetTokenProc()(&type, text, EveTextCapacity, &dv, &iv), 0);
    EXPECT_EQ(type, ttEndOfFile);
}

TEST_F(EveScan, LongTextsAreCutToTheCapacityWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        int capacity;
        std::string expected;
    };
    // The second case leaves one free byte for a two-byte character, so the text ends at 2046 and
    // not at 2047. With a capacity of 4, two three-byte characters are cut to one for the same
    // reason.
    const std::vector<Case> cases = {
        {std::string(3000, 'a'), EveTextCapacity, std::string(2047, 'a')},
        {std::string(2046, 'a') + "\xC3\xA9" + "b", EveTextCapacity, std::string(2046, 'a')},
        {std::string(2047, 'a'), EveTextCapacity, std::string(2047, 'a')},
        {"hello world", 5, "hello"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
        {"abc", 0, ""},
        {std::string(5u << 20, 'z'), EveTextCapacity, std::string(2047, 'z')},  // longer than a read block
    };
    const std::string path = dir.file("long.eve");
    {
        TEveTokenWriter w(path);
        for (const Case& c : cases) {
            w.String(c.text);
            // The number after each text is a marker: it reads back as 42 only if the reader has
            // skipped exactly the rest of the cut text.
            w.Integer(42);
        }
        w.Close();
    }
    ASSERT_EQ(lex.OpenFile(path), 0);
    for (const Case& c : cases) {
        // The filler is not zero, so a terminator that the reader forgot cannot be hidden by a
        // cleared buffer.
        std::vector<char> text(static_cast<size_t>(c.capacity) + 1, '\x7f');
        int type = -1, iv = 0;
        double dv = 0;
        ASSERT_EQ(lex.GetTokenProc()(&type, text.data(), c.capacity, &dv, &iv), 0);
        EXPECT_EQ(type, ttString);
        EXPECT_EQ(std::string(text.data()), c.expected) << c.text.substr(0, 20);
        // The delivered bytes and the length in the file tell the caller what was cut.
        EXPECT_EQ(iv, static_cast<int>(c.expected.size()));
        // For a text token the integer holds the bytes delivered and the double the length in the
        // file. For "hello world" with a capacity of 5 they are 5 and 11.
        EXPECT_EQ(dv, static_cast<double>(c.text.size()));
        // The rest of the text is skipped: the next token reads normally.
        ASSERT_EQ(lex.GetTokenProc()(&type, text.data(), c.capacity, &dv, &iv), 0);
        EXPECT_EQ(type, ttInteger);
        EXPECT_EQ(iv, 42);
    }
}

TEST_F(EveScan, ARecordWithANulInATextIsRefusedAndTheScanTellsOfCutTexts) {
    // The length is given because a string made from the bare literal would stop at the first zero
    // byte. The four bytes are a, zero, b, zero.
    const std::string withNul("a\0b\0", 4);
    const std::string path = dir.file("nul.eve");
    {
        TEveTokenWriter w(path);
        w.String(withNul);
        w.Integer(1);
        w.EndRecord();
        w.String(std::string(5000, 'x'));
        w.String("");
        w.EndRecord();
        w.Close();
    }
    ASSERT_EQ(lex.OpenFile(path), 0);
    // The scan reads through the fixture's lexer, so it sees the file opened just before.
    TSba_DelimitedFileScan scan(&lex);
    TArrayOfVars values;
    int count = 0;
    // The record whose text holds a NUL is refused and counted; the next one is read.
    ASSERT_TRUE(scan.ReadRecord(values, count));
    // These are the two texts of the second record. The first record would also give two values,
    // so the count alone does not tell them apart; the texts below do.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0].AsString(), std::string(EveTextCapacity, 'x'));
    EXPECT_EQ(values[1].AsString(), "");
    EXPECT_EQ(scan.CutTexts(), 1);
    EXPECT_EQ(scan.NulTexts().Count, 1);
    ASSERT_EQ(scan.NulTexts().First.size(), 1u);
    EXPECT_FALSE(scan.ReadRecord(values, count));

    // The record line delivers the text whole and marks it, and marks the record whose text was cut.
    ASSERT_EQ(lex.OpenFile(path), 0);
    // Reopening starts again at the first record, which this reader does not refuse. The size of
    // the value matters here, since a comparison up to the first zero would pass for a shortened
    // text.
    TSba_FileString line("");
    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 0);
    ASSERT_EQ(line.Count(), 2);
    EXPECT_EQ(line.GetString(0), withNul);
    EXPECT_TRUE(line.TextHoldsNul());
    EXPECT_FALSE(line.TextCut());
    EXPECT_EQ(line.ReadRecord(lex.GetTokenProc()), 0);
    ASSERT_EQ(line.Count(), 2);
    // Both marks belong to the record just read: the zero byte of the first record must not show
    // on the second.
    EXPECT_FALSE(line.TextHoldsNul());
    EXPECT_EQ(line.GetString(0).size(), static_cast<size_t>(EveTextCapacity));
    EXPECT_TRUE(line.TextCut());
}

TEST_F(EveScan, BadFilesAndArgumentsGiveNonZeroAnswers) {
    const std::string good = dir.file("good.eve");
    {
        TEveTokenWriter w(good);
        w.Integer(1);
        w.Close();
    }
    const std::string header = Bytes(good).substr(0, 8);
    WriteBytes(dir.file("empty.eve"), "");
    WriteBytes(dir.file("magic.eve"), "XBAEVTK\x01\x04");
    // The first seven bytes are kept from a good file and the eighth is changed, so the refusal
    // can only come from the version byte.
    WriteBytes(dir.file("version.eve"), header.substr(0, 7) + "\x02\x04");
    WriteBytes(dir.file("short.eve"), header.substr(0, 5));
    // Opening a pipe that has no writer normally blocks, so the reader has to turn it down without
    // waiting.
    ASSERT_EQ(::mkfifo(dir.file("fifo.eve").c_str(), 0600), 0);
    // 1 is expected for a path that is no readable regular file, 2 for a file whose header is
    // missing, short or wrong.
    const struct {
        std::string path;
        int answer;
    } opens[] = {{dir.file("missing.eve"), 1}, {dir.str(), 1},          {dir.file("fifo.eve"), 1},
                 {dir.file("empty.eve"), 2},   {dir.file("magic.eve"), 2}, {dir.file("version.eve"), 2},
                 {dir.file("short.eve"), 2}};
    char text[2048];
    int type = -1, iv = 0;
    double dv = 0;
    for (const auto& o : opens) {
        EXPECT_EQ(lex.OpenFile(o.path), o.answer) << o.path;
        // Nothing is open after a failed open.
        EXPECT_NE(lex.GetTokenProc()(&type, text, EveTextCapacity, &dv, &iv), 0) << o.path;
    }
    EXPECT_NE(lex.OpenFileProc()(nullptr), 0);

    ASSERT_EQ(lex.OpenFile(good), 0);
    // Each of the next calls has exactly one bad argument, so each check of the reader is met on
    // its own.
    auto get = lex.GetTokenProc();
    EXPECT_NE(get(nullptr, text, EveTextCapacity, &dv, &iv), 0);
    EXPECT_NE(get(&type, nullptr, EveTextCapacity, &dv, &iv), 0);
    EXPECT_NE(get(&type, text, -1, &dv, &iv), 0);
    EXPECT_NE(get(&type, text, EveTextCapacity, nullptr, &iv), 0);
    EXPECT_NE(get(&type, text, EveTextCapacity, &dv, nullptr), 0);
    // Refused calls consume nothing.
    ASSERT_EQ(get(&type, text, EveTextCapacity, &dv, &iv), 0);
    EXPECT_EQ(type, ttInteger);
    EXPECT_EQ(iv, 1);
}

TEST_F(EveScan, FilesCutAnywhereOrCorruptedEndWithoutACrash) {
    const std::string path = dir.file("whole.eve");
    {
        TEveTokenWriter w(path);
        // Forty records of six tokens make 240 tokens. The second text grows by seven bytes a
        // record, up to 273, so cuts fall at many places inside texts.
        for (int r = 0; r < 40; ++r) {
            w.Integer(27);
            w.String("transaction_" + std::to_string(r));
            w.Double(r * 0.25);
            w.Integer(-r);
            w.String(std::string(static_cast<size_t>(r * 7), 'q'));
            w.EndRecord();
        }
        w.Close();
    }
    const std::string whole = Bytes(path);
    ASSERT_EQ(lex.OpenFile(path), 0);
    std::vector<TToken> all;
    ASSERT_TRUE(ReadAll(all));

    // Every cut within the last records: the tokens before the cut come back, then a failure.
    const std::string cut = dir.file("cut.eve");
    // The sizes start at 8 at the lowest, because a file shorter than its header already fails to
    // open. Even a file that lacks just its last byte must end in a failure, as its end-of-file
    // token is gone.
    for (size_t size = whole.size() > 600 ? whole.size() - 600 : 8; size < whole.size(); ++size) {
        WriteBytes(cut, whole.substr(0, size));
        ASSERT_EQ(lex.OpenFile(cut), 0);
        std::vector<TToken> got;
        EXPECT_FALSE(ReadAll(got)) << size;
        ASSERT_LE(got.size(), all.size());
        for (size_t n = 0; n < got.size(); ++n) ASSERT_EQ(got[n].type, all[n].type) << size;
    }

    // Flipped bytes: whatever comes out, reading ends and stays inside its buffers.
    std::mt19937 rng(11);
    const std::string bad = dir.file("flipped.eve");
    for (int round = 0; round < 500; ++round) {
        std::string bytes = whole;
        // One bit is flipped at each of three places. The first eight bytes are left alone, so the
        // file still opens and the damage reaches the token reading.
        for (int f = 0; f < 3; ++f) bytes[8 + rng() % (bytes.size() - 8)] ^= static_cast<char>(1u << (rng() % 8));
        WriteBytes(bad, bytes);
        ASSERT_EQ(lex.OpenFile(bad), 0);
        std::vector<TToken> got;
        // The answer is ignored, since damaged tokens may end in a failure or in a regular end.
        // Reading past 2400 calls still fails the test, and the small random capacities exercise
        // the cutting as well.
        ReadAll(got, 10 * all.size(), static_cast<int>(rng() % 64));
        for (const TToken& t : got) ASSERT_TRUE(t.type >= ttInteger && t.type <= ttEndOfRecord);
    }
}

TEST_F(EveScan, TheWriterRefusesWhatItCannotWrite) {
    TEveTokenWriter w;
    EXPECT_THROW(w.Integer(1), EInOutError);  // nothing open
    EXPECT_THROW(w.Open(dir.file("missing/folder/x.eve")), EInOutError);
    EXPECT_FALSE(w.IsOpen());
    w.Open(dir.file("x.eve"));
    w.Code(1004);
    w.Code(27);
    // The count is taken before the close, so the end-of-file token is not in it yet.
    EXPECT_EQ(w.TokenCount(), 3u);  // 28 and 4, then 27
    w.Close();
    EXPECT_THROW(w.EndRecord(), EInOutError);
    // On Linux this device opens normally and refuses each write for lack of space, which brings
    // out write errors without filling a disk.
    TEveTokenWriter full("/dev/full");
    EXPECT_THROW(full.String(std::string(2u << 20, 'f')), EInOutError);  // beyond the buffer: written at once
    TEveTokenWriter fullLater("/dev/full");
    // One integer stays in the buffer, so this call must succeed and the error can appear only
    // when Close writes the buffer out.
    fullLater.Integer(1);
    EXPECT_THROW(fullLater.Close(), EInOutError);  // buffered until the close
}
