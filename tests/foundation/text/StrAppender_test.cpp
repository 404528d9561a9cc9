/*
 * Exercises a text builder that joins pieces, with or without a one-character separator, against
 * strings concatenated in the plain way. A separator is written only when text is already held, so
 * leading empty pieces leave no trace while later ones do. The long inputs drive the builder
 * across its flush limit, and reading the text partway must not disturb later appends.
 */
#include "StrAppender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sba;

namespace {

std::string Build(bool useSep, const std::vector<std::string>& pieces) {
    TStrAppender a(useSep, ',');
    for (const auto& p : pieces) a.Append(p);
    return a.GetText();
}

}  // namespace

TEST(StrAppenderTest, PiecesWithAndWithoutSeparator) {
    struct Case { bool useSep; std::vector<std::string> pieces; std::string expected; };
    const std::vector<Case> cases = {
        {true, {"A", "B", "C"}, "A,B,C"},
        {false, {"A", "B", "C"}, "ABC"},
        {true, {}, ""},
        {true, {"", "B"}, "B"},        // nothing held yet: no leading separator
        {true, {"A", "", "C"}, "A,,C"},  // an empty piece after a non-empty one: two in a row
        {true, {"", "", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Build(c.useSep, c.pieces), c.expected);
}

TEST(StrAppenderTest, AppendPairSeparatesBothPieces) {
    TStrAppender a(true, ';');
    // A pair behaves like two single appends, so the separator also stands between its two halves.
    a.AppendPair("x", "y");
    a.AppendPair("z", "w");
    EXPECT_EQ(a.GetText(), "x;y;z;w");
    TStrAppender b(false, ';');
    b.AppendPair("x", "y");
    EXPECT_EQ(b.GetText(), "xy");
}

TEST(StrAppenderTest, HugePieceAfterShortText) {
    TStrAppender a(true, ',');
    a.Append("0123456789");
    const std::string big(40000, 'x');
    // Ten characters are already held, so the separator and the 40000-character piece must land
    // after them in that order.
    a.Append(big);
    EXPECT_EQ(a.GetText(), "0123456789," + big);
    a.Append("tail");
    EXPECT_EQ(a.GetText(), "0123456789," + big + ",tail");
}

TEST(StrAppenderTest, SameTextWhateverTheFlushPoints) {
    // Piece lengths chosen so that flushes happen right at, before and after the limit.
    for (size_t len : {1u, 7u, 999u, 15999u, 31998u, 31999u, 32000u}) {
        TStrAppender a(true, '|');
        std::string expected;
        for (int i = 0; i < 9; ++i) {
            // Each piece repeats its own letter, 'a' to 'i', so a lost or swapped chunk shows up
            // in the comparison.
            const std::string piece(len, static_cast<char>('a' + i));
            a.Append(piece);
            if (i > 0) expected += '|';
            expected += piece;
            // Reading after every append checks each intermediate state, including the ones just
            // before and just after a flush.
            ASSERT_EQ(a.GetText(), expected) << len << " " << i;
        }
    }
}

TEST(StrAppenderTest, GetTextLeavesTheBuilderUsable) {
    TStrAppender a(false, ' ');
    a.Append("a");
    EXPECT_EQ(a.GetText(), "a");
    EXPECT_EQ(a.GetText(), "a");
    a.Append("b");
    EXPECT_EQ(a.GetText(), "ab");
}

TEST(StrAppenderTest, ManyPieces) {
    TStrAppender a(true, ',');
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const std::string s = std::to_string(i);
        a.Append(s);
        if (i) expected += ',';
        expected += s;
    }
    EXPECT_EQ(a.GetText(), expected);
}
