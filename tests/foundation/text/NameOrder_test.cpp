// Names in the order a person reads them: numbers within names as numbers, case aside, and only
// equal names equal.
#include "NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sba {
namespace {

TEST(NameOrder, NumbersWithinNamesCompareAsNumbers) {
    // Each list is in its order.
    const std::vector<std::vector<std::string>> lists = {
        {"trans_1", "trans_2", "trans_9", "trans_10", "trans_11", "trans_100"},
        {"a", "a1", "a2", "a10", "ab", "b"},
        {"host2:trans_10", "host10:trans_2"},
        {"Login", "login", "Logout", "search"},
        {"x01", "x1", "x001y", "x1y", "x02"},
        {"", "0", "00", "1", "9", "10", "99999999999999999999", "100000000000000000000"},
        {"1a", "1b", "a", "Z\xC3\xBCrich", "Z\xC3\xBCrich_2"},
        {"a-b", "a.b", "a_b"},
    };
    for (const auto& ordered : lists) {
        for (size_t i = 0; i < ordered.size(); ++i)
            for (size_t j = 0; j < ordered.size(); ++j) {
                const int want = i < j ? -1 : i > j ? 1 : 0;
                EXPECT_EQ(CompareNames(ordered[i], ordered[j]), want) << ordered[i] << " | " << ordered[j];
            }
        std::vector<std::string> shuffled(ordered.rbegin(), ordered.rend());
        std::sort(shuffled.begin(), shuffled.end(), NameLess);
        EXPECT_EQ(shuffled, ordered);
    }
}

}  // namespace
}  // namespace sba
