/*
 * Converts between sets of numeric ids and their text form, where "1-3#5" stands for 1, 2, 3 and
 * 5, and merges two such texts. Sets are held as a vector of flags indexed by id. Unreadable text
 * makes the conversion to flags throw, while merging answers with its first argument instead.
 */
#include "IdRanges.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace sba {
namespace {

std::vector<bool> Flags(std::initializer_list<int> ids, int size) {
    std::vector<bool> f(static_cast<size_t>(size), false);
    // The index is not checked, so size must be greater than the largest id.
    for (int id : ids) f[static_cast<size_t>(id)] = true;
    return f;
}

TEST(IdRanges, FlagsToIdRanges) {
    struct Case { std::vector<bool> flags; const char* text; };
    const Case cases[] = {
        {Flags({1, 2, 3, 5, 7, 8}, 9), "1-3#5#7-8"},
        {Flags({1, 2, 4}, 5), "1-2#4"},
        {Flags({7}, 8), "7"},
        {Flags({0, 1}, 3), "0-1"},
        {Flags({}, 4), ""},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FlagsToIdRanges(c.flags), c.text);
}

TEST(IdRanges, MergeIdRanges) {
    struct Case { const char* a; const char* b; const char* merged; };
    // "Dummy1" and a ",Dummy2" ending carry no ids and vanish in the merge. If either side cannot
    // be read, the result is the first text with its "-" spaced out, and the second is dropped.
    const Case cases[] = {
        {"1-3#7", "4#9", "1-4#7#9"},
        {"1-3#5#7-8", "2-6", "1-8"},
        {"", "4#9", "4#9"},
        {"1-3", "", "1-3"},
        {"Dummy1", "2-3", "2-3"},
        {"1-2,Dummy2", "Dummy1", "1-2"},
        {"1-2,Dummy2", "5,Dummy2", "1-2#5"},
        {"0-2", "4", "0-2#4"},           // id 0 is kept
        {"0", "0", "0"},
        {"9#3", "5", "3#5#9"},           // ids above the last one are not lost
        {"1-3#x", "4", "1 - 3#x"},       // unreadable: A with " - "
        {"1-3", "4##5", "1 - 3"},
        {"1-3", "4-99999999", "1 - 3"},  // above the cap
        {"1-3", "-4", "1 - 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(MergeIdRanges(c.a, c.b), c.merged) << c.a << " + " << c.b;
}

TEST(IdRanges, IdRangesToFlags) {
    struct Case { const char* text; std::vector<bool> flags; };
    const Case cases[] = {
        {"2-4#6", Flags({2, 3, 4, 6}, 7)},
        {"0", Flags({0}, 1)},
        {"", {}},
        {"Dummy1", {}},
        {"1-2,Dummy2", Flags({1, 2}, 3)},
        {"5#1-2", Flags({1, 2, 5}, 6)},
        {"1-3#2-5#0-4", Flags({0, 1, 2, 3, 4, 5}, 6)},
    };
    // The vector ends at the largest id, so "2-4#6" gives seven flags, 0 to 6. Order and overlaps
    // in the text do not matter.
    for (const auto& c : cases) EXPECT_EQ(IdRangesToFlags(c.text), c.flags) << c.text;
    // The last one is 2 to the power of 32, which would turn into 0 if cut to 32 bits.
    for (const char* bad : {"1#x", "1##2", "1-", "-1", "1-3#", "99999999", "1-20000000", "4294967296"})
        EXPECT_THROW(IdRangesToFlags(bad), EConvertError) << bad;
    // MaxRangeId itself is still accepted; the extra flag is for id 0.
    EXPECT_EQ(IdRangesToFlags("0-" + std::to_string(MaxRangeId)).size(), static_cast<size_t>(MaxRangeId) + 1);
}

}  // namespace
}  // namespace sba
