// Network paths and hops: the rows each record gives.
#include "SbaNetworkPathState.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

using namespace sba;

namespace {
// One line per row makes a whole result comparable as a single string. Values print with six
// decimals, so 42 reads 42.000000.
std::string Text(const std::vector<TSba_NetworkRow>& rows) {
    std::string s;
    for (const auto& r : rows) s += r.EventType + "|" + r.EventName + "|" + std::to_string(r.Value) + "|" + std::to_string(r.Father) + "\n";
    return s;
}
}  // namespace

TEST(NetworkPathState, PathWithThreeHopsTheFirstSegmentFromTheSource) {
    TSba_NetworkPathState st;
    const TSba_NetworkRow path = st.Path("gen", "10.0.0.1", "srv", "10.0.9.9", 42);
    EXPECT_EQ(Text({path}), "network|10.0.0.1->10.0.9.9 (gen->srv)   |42.000000|-1\n");
    std::vector<TSba_NetworkRow> rows;
    // The first element names std::tuple so that the list's type can be deduced; the others follow
    // it. Hop values count from the source, so a segment is the difference to the hop before: 25 -
    // 10 = 15.
    for (auto [name, ip, value, index] : {std::tuple{"h1", "1.1.1.1", 10, 1}, {"h2", "2.2.2.2", 25, 2}, {"", "3.3.3.3", 20, 3}}) {
        auto r = st.Hop(name, ip, value, false, index);
        rows.insert(rows.end(), r.begin(), r.end());
    }
    EXPECT_EQ(Text(rows),
              "subpath|10.0.0.1->1.1.1.1 (gen->h1)   |10.000000|1\n"
              "segment|10.0.0.1->1.1.1.1 (gen->h1)   |10.000000|1\n"
              "subpath|10.0.0.1->2.2.2.2 (gen->h2)   |25.000000|2\n"
              "segment|1.1.1.1->2.2.2.2 (h1->h2)   |15.000000|2\n"
              "subpath|10.0.0.1->3.3.3.3 (gen->N/A)   |20.000000|3\n"
              "segment|2.2.2.2->3.3.3.3 (h2->N/A)   |0.000000|3\n");  // below the previous hop: 0
}

TEST(NetworkPathState, SkippedHopWritesNothingAndTheNextNoSegment) {
    TSba_NetworkPathState st;
    // Empty names appear as N/A, while empty addresses stay empty.
    st.Path("", "", "", "", 1);
    EXPECT_EQ(st.Hop("h1", "1.1.1.1", 5, false, 1).size(), 2u);
    EXPECT_TRUE(st.Hop("h2", "2.2.2.2", 9, true, 2).empty());
    const auto next = st.Hop("h3", "3.3.3.3", 12, false, 3);
    // The skipped hop left no value to subtract from, so only the subpath can be given.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].EventType, "subpath");
    EXPECT_EQ(next[0].EventName, "->3.3.3.3 (N/A->h3)   ");
    // The hop after it is pending again, its segment from h3.
    const auto after = st.Hop("h4", "4.4.4.4", 20, false, 4);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].EventName, "3.3.3.3->4.4.4.4 (h3->h4)   ");
    // The segment is measured from h3: 20 - 12 = 8.
    EXPECT_EQ(after[1].Value, 8.0);
}
