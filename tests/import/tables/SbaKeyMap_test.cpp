/*
 * Exercises a string-to-integer map from both sides: lookup by key, and the optional lookup of a
 * key by its value. Both tests add thousands of entries after a few special ones, so the early
 * entries have to survive growth.
 */
#include "SbaKeyMap.h"

#include <gtest/gtest.h>

#include <string>

namespace sba {
namespace {

TEST(KeyMap, KeysValuesAndGrowth) {
    TSba_KeyMap map;
    map.Add("Login", 1);
    map.Add("Login", 2);  // a present key keeps its value
    map.Add("login", 3);  // letter case matters
    map.Add("", 4);
    EXPECT_EQ(map.Find("Login"), 1);
    EXPECT_EQ(map.Find("login"), 3);
    EXPECT_EQ(map.Find(""), 4);
    EXPECT_EQ(map.Find("LOGIN"), -1);
    // A failed TryFind leaves the caller's variable alone, so 77 has to come back unchanged.
    int32_t v = 77;
    EXPECT_FALSE(map.TryFind("LOGIN", v));
    EXPECT_EQ(v, 77);
    for (int i = 0; i < 5000; ++i) map.Add("k" + std::to_string(i), i);
    // The 5000 numbered keys join "Login", "login" and the empty key; the repeated "Login" added
    // nothing.
    EXPECT_EQ(map.Count(), 5003u);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(map.Find("k" + std::to_string(i)), i);
    EXPECT_EQ(map.Find("Login"), 1);
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Find("k1"), -1);
}

TEST(KeyMap, ReverseIndex) {
    TSba_KeyMap map;
    map.Add("before", 0);  // recorded only while the index is on
    map.ReverseIndex = true;
    map.Add("five", 5);
    map.Add("negative", -3);
    map.Add("again", 5);  // a later key of the same value replaces it
    map.ReverseIndex = false;
    map.Add("quiet", 5);
    map.ReverseIndex = true;
    for (int i = 0; i < 3000; ++i) map.Add("k" + std::to_string(i), 100 + i);  // grows
    std::string key = "x";
    // A miss also empties the output string, so the "x" is lost.
    EXPECT_FALSE(map.GetKeyOf(0, key));
    EXPECT_EQ(key, "");
    EXPECT_TRUE(map.GetKeyOf(5, key));
    EXPECT_EQ(key, "again");
    EXPECT_FALSE(map.GetKeyOf(-3, key));
    EXPECT_FALSE(map.GetKeyOf(1 << 30, key));
    EXPECT_TRUE(map.GetKeyOf(3099, key));
    EXPECT_EQ(key, "k2999");
    EXPECT_EQ(map.Find("negative"), -3);
}

}  // namespace
}  // namespace sba
