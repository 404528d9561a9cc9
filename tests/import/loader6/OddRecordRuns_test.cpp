// Generated runs of the older generation with one record changed to a value that is no number or
// lies far outside the run: a refused record gives its numbered warning, every other row of the run
// stays, and the import ends with Status 0.
#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "SbaDbLoader6.h"

namespace sba {
namespace {

// One group of two vusers; each with 10 transactions of 2 names, 20 "mic_conn" samples and 6 other
// points, three of them "dp_plain".
const std::vector<std::string> OddRun = {"seed=5",        "groups=1",         "vusers=2",      "hosts=1",
                                      "pauses=0",      "duration=600",     "start=1700000000",
                                      "iterations=10", "transactions=2",   "vuser_web=20",  "vuser_datapoints=6",
                                      "network=0",     "timeouts=0"};
const char* const Tables[] = {"Event_meter", "Event_map", "WebEvent_meter", "DataPoint_meter", "Monitor_meter",
                              "VuserEvent_meter"};

struct TOddCase {
    const char* odd;       // the "odd" knob
    const char* warning;   // the warning of the refused record; "" when it is kept
    const char* refusedIn; // the table that lacks its row
    const char* kept;      // a kept record: the table and condition of its one row as the run holds it
    bool named = false;    // the refused record holds no measurement: a line names its file
};

void PrintTo(const TOddCase& c, std::ostream* os) { *os << c.odd; }

const TOddCase Cases[] = {
    {"point.value:nan", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:inf", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:-inf", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    // Past 1e150 a value is no measurement: its square, summed over a run, is no number.
    {"point.value:1e300", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:-1e300", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:1e308", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:-1e150", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:1e100", "", "", "[DataPoint_meter] WHERE [Value] = 1e100"},
    {"point.value:-1", "", "", "[DataPoint_meter] WHERE [Value] = -1"},
    {"point.time:-1", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    {"point.time:-2147483648", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    // Years after the scenario end: no run holds it.
    {"point.time:2147483647", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    // A day after the end is the most a record may lie beyond it.
    {"point.time:1700086000", "", "", "[DataPoint_meter] WHERE [End Time] >= 86000 AND [End Time] < 86001"},
    {"point.time:1700087002", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    {"transaction.end:-1", "75004 Transaction : <", "Event_meter", nullptr},
    {"transaction.end:-2147483648", "75004 Transaction : <", "Event_meter", nullptr},
    {"transaction.end:2147483647", "75004 Transaction : <", "Event_meter", nullptr},
    {"transaction.wasted:-1", "", "", "[Event_meter] WHERE [Wasted Time] = -0.001"},
    {"transaction.wasted:2147483647", "", "", "[Event_meter] WHERE [Wasted Time] = 2147483.647"},
};

class OddRecordRuns : public test::LoaderBase<TSba_DbLoader6>, public ::testing::WithParamInterface<TOddCase> {};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_P(OddRecordRuns, ARefusedRecordIsWarnedAboutAndTheRestOfTheRunStays) {
    const TOddCase& c = GetParam();
    std::vector<std::string> knobs = OddRun;
    knobs.push_back(std::string("odd=") + c.odd);
    const std::string sbr = GenerateRun(knobs);
    auto loader = NewLoader();
    loader->Load(sbr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    for (const char* table : Tables)
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table) - (std::string(table) == c.refusedIn ? 1 : 0)) << table;
    // The refused record's warning once; a kept one none.
    EXPECT_EQ(Occurrences(log, "75002 ") + Occurrences(log, "75004 "), *c.warning ? 1u : 0u) << log;
    if (*c.warning) {
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    }
    if (c.kept) {
        EXPECT_EQ(Count(std::string("SELECT Count(*) FROM ") + c.kept), 1) << c.kept;
    }
    // A record that holds no measurement makes the result incomplete: a line names its file.
    EXPECT_EQ(Occurrences(log, "File :<"), c.named ? 1u : 0u) << log;
    if (c.named) {
        EXPECT_NE(log.find("/_t_rep.eve>: 1 record refused: a time or value is no measurement"), std::string::npos)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, OddRecordRuns, ::testing::ValuesIn(Cases));

}  // namespace
}  // namespace sba
