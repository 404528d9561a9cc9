// Generated runs of the current generation, read through the reader libraries, with one record
// changed to a value that is no number or lies far outside the run: a refused record gives its
// numbered warning, every other row of the run stays, and the import ends with Status 0.
#include <gtest/gtest.h>

#include "Loader7Fixture.h"

namespace sba {
namespace {

// One host file with 12 data points (two "dp_plain"), 8 transaction trees (two failed ones), 3
// errors and 3 downloads outside any transaction.
const std::vector<std::string> OddRun = {
    "generation=7",      "seed=3",             "groups=1",          "vusers=2",       "hosts=1",
    "pauses=0",          "duration=600",       "start=1700000000",  "eve_datapoints=12", "eve_traceroutes=0",
    "eve_segments=0",    "eve_errors=3",       "eve_sqlinfo=0",     "eve_transactions=8", "eve_web=3"};
const char* const Tables[] = {"Event_meter",  "Event_map",       "WebEvent_meter", "DataPoint_meter",
                              "Error_meter",  "Breakdown_meter", "Breakdown_map",  "MsrsTreePath"};

struct TOddCase {
    const char* odd;        // the "odd" knob
    const char* warning;    // the warning of the refused record; "" when it is kept
    const char* refusedIn;  // the tables that lack its rows, separated by blanks
    const char* kept;       // a kept record: the table and condition of its one row as the run holds it
    bool named = false;     // the refused record holds no measurement: a line names its file
};

void PrintTo(const TOddCase& c, std::ostream* os) { *os << c.odd; }

const TOddCase Cases[] = {
    {"point.time:nan", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.time:inf", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.time:-inf", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.time:-1", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    // Far after the scenario end: no run holds it. A day after the end is the most a record may
    // lie beyond it.
    {"point.time:2147483647", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    {"point.time:1e300", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.time:1700086000", "", "", "[DataPoint_meter] WHERE [End Time] = 86000"},
    {"point.time:1700087001.5", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr},
    {"point.value:nan", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:-inf", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    // Past 1e150 a value is no measurement: its square, summed over a run, is no number.
    {"point.value:1e300", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:-1e300", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:1e308", "75002 Data Point : dp_plain ", "DataPoint_meter", nullptr, true},
    {"point.value:1e100", "", "", "[DataPoint_meter] WHERE [Value] = 1e100"},
    {"point.value:-1", "", "", "[DataPoint_meter] WHERE [Value] = -1"},
    {"transaction.end:nan", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.end:inf", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.end:-inf", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.end:-1", "75004 Transaction : <", "Event_meter", nullptr},
    {"transaction.end:2147483647", "75004 Transaction : <", "Event_meter", nullptr},
    {"transaction.end:1e300", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.end:1e308", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.end:-1e300", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.think:nan", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.think:inf", "75004 Transaction : <", "Event_meter", nullptr, true},
    {"transaction.think:-1", "", "", "[Event_meter] WHERE [Event ID] >= 0 AND [Think Time] = -1"},
    // A think time longer than the transaction is a negative response time.
    {"transaction.think:1000", "75005 Transaction : <", "Event_meter", nullptr},
    {"transaction.think:1e300", "75004 Transaction : <", "Event_meter", nullptr, true},
    // The refused error is the only one of its message id, which then names no event.
    {"error.time:nan", "75008 Error : <", "Error_meter Event_map", nullptr, true},
    {"error.time:-inf", "75008 Error : <", "Error_meter Event_map", nullptr, true},
    {"error.time:-1", "75008 Error : <", "Error_meter Event_map", nullptr},
    {"error.time:2147483647", "75008 Error : <", "Error_meter Event_map", nullptr},
    {"error.time:1e300", "75008 Error : <", "Error_meter Event_map", nullptr},
    {"download.time:nan", "75004 Transaction : <", "Breakdown_meter", nullptr, true},
    {"download.time:inf", "75004 Transaction : <", "Breakdown_meter", nullptr, true},
    {"download.component:nan", "75004 Transaction : <", "Breakdown_meter", nullptr, true},
    {"download.component:-inf", "75004 Transaction : <", "Breakdown_meter", nullptr, true},
    {"download.component:1e300", "75004 Transaction : <", "Breakdown_meter", nullptr, true},
    {"download.component:1e100", "", "", "[Breakdown_meter] WHERE [Network] = 1e100"},
    // Components sum their positive values only.
    {"download.component:-1", "", "", "[Breakdown_meter] WHERE [Network] = 0"},
    {"download.component:2147483647", "", "", "[Breakdown_meter] WHERE [Network] = 2147483647"},
};

class OddRecordRuns : public test::Loader7Base, public ::testing::WithParamInterface<TOddCase> {};

bool Refused(const TOddCase& c, const std::string& table) {
    return (" " + std::string(c.refusedIn) + " ").find(" " + table + " ") != std::string::npos;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_P(OddRecordRuns, ARefusedRecordIsWarnedAboutAndTheRestOfTheRunStays) {
    const TOddCase& c = GetParam();
    std::vector<std::string> knobs = OddRun;
    knobs.push_back(std::string("odd=") + c.odd);
    TSba_DbLoader7* loader = ImportWithReaders(GenerateRun(knobs));
    ASSERT_NE(loader, nullptr);
    const std::string log = Log(*loader);
    ASSERT_EQ(loader->Status(), 0) << log;
    for (const char* table : Tables)
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table) - (Refused(c, table) ? 1 : 0)) << table;
    // The refused record's warning once; a kept one none.
    size_t warnings = 0;
    for (const char* number : {"75002 ", "75004 ", "75005 ", "75008 "}) warnings += Occurrences(log, number);
    EXPECT_EQ(warnings, *c.warning ? 1u : 0u) << log;
    if (*c.warning) {
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    }
    if (c.kept) {
        EXPECT_EQ(Count(std::string("SELECT Count(*) FROM ") + c.kept), 1) << c.kept;
    }
    // A record that holds no measurement makes the result incomplete: a line names its file.
    EXPECT_EQ(Occurrences(log, "File :<"), c.named ? 1u : 0u) << log;
    if (c.named) {
        EXPECT_NE(log.find(".eve>: 1 record refused: a time or value is no measurement"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, OddRecordRuns, ::testing::ValuesIn(Cases));

}  // namespace
}  // namespace sba
