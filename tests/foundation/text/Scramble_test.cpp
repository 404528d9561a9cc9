/*
 * Checks a reversible character substitution from three sides: scrambling and unscrambling gives
 * back the text, characters outside the table ranges pass unchanged, and the mapping itself is
 * fixed. The upper-casing case runs the same pair of functions on text that was upper-cased first.
 */
#include "Scramble.h"

#include <gtest/gtest.h>

#include <set>

#include "SysUtils.h"

namespace sba {
namespace {

TEST(Scramble, RoundTripsAnyText) {
    InitScrambleTable();
    const std::string texts[] = {"", "Secret1", "mixedCASE_text!", "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                 "abcdefghijklmnopqrstuvwxyz", "caf\xC3\xA9 [x] {y}"};
    for (const auto& t : texts) EXPECT_EQ(UnscrambleText(ScrambleText(t)), t) << t;
}

TEST(Scramble, SubstitutesInsideTheTablesOnly) {
    std::string all;
    // Codes 48 to 90 run from '0' to 'Z', including the punctuation between digits and letters: 43
    // characters.
    for (int c = 48; c <= 90; ++c) all += static_cast<char>(c);
    std::string scrambled = ScrambleText(all);
    EXPECT_NE(scrambled, all);
    // Equal sets mean 43 distinct inputs gave 43 distinct outputs, so no two characters share an
    // image and the substitution can be undone.
    EXPECT_EQ(std::set<char>(scrambled.begin(), scrambled.end()), std::set<char>(all.begin(), all.end()));
    std::string lower = "abcdefghijklmnopqrstuvwxyz";
    std::string sl = ScrambleText(lower);
    EXPECT_NE(sl, lower);
    EXPECT_EQ(std::set<char>(sl.begin(), sl.end()), std::set<char>(lower.begin(), lower.end()));
    EXPECT_EQ(ScrambleText("!_ {}"), "!_ {}");
}

TEST(Scramble, ValuesOfTheUpperCasingFormStillRead) {
    // The older form upper-cased before substituting; its values hold no lower-case letters.
    std::string old = ScrambleText(UpperCase("Passw0rd"));
    for (char c : old) EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_EQ(UnscrambleText(old), "PASSW0RD");
}

TEST(Scramble, TheTableIsTheSameInEveryProcess) {
    // A literal result pins the mapping; a round trip alone would still pass with a different
    // table.
    EXPECT_EQ(ScrambleText("AZ09az"), "FD>Tul");
}

}  // namespace
}  // namespace sba
