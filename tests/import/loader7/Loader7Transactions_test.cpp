// Current-generation transactions and their web page breakdown: the rows of a tree, the status and
// time rules, types and short names, kept errors, orphans, cycles among fathers, and a generated run
// read through the reader libraries on both database kinds.
#include <gtest/gtest.h>

#include <limits>

#include "Loader7Fixture.h"
#include "SbaBDURLHandler.h"
#include "TextUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

using test::Start;

// Default timings of Web(): eleven zeros, so a test that passes none adds nothing to a page's
// sums.
const double NoComponents[11] = {};
// Passed with the downloads here. The first value is read back from [HTTPStatus] and the last from
// [ServerIP] in the first tree test, so changing either one here means changing that query.
const int32_t Codes[6] = {200, 1, 2, 3, 4, 167772161};

class TransactionsBase : public test::Loader7Base {
protected:
    // The join to the map limits the count to events of type Transaction, so rows of another event
    // type in the same fact table cannot disturb the expected numbers.
    int TransactionRows() {
        return Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                     "m.[Event ID] WHERE m.[Event Type] = 'Transaction'");
    }

    // Records of user g/Vuser at seconds after the start.
    static bool Web(TSba_DbLoader7& l, double at, const char* name, int64_t instance, int64_t father,
                    const char* contentType = "image/gif", int16_t main = 0, int32_t vuser = 1,
                    const double (&components)[11] = NoComponents, const char* reference = nullptr) {
        // The download ends at the given second and begins half a second earlier. The result is
        // the loader's own answer, so tests can check refusals as well as successes.
        return l.HandleWebBreakdown(Start + at - 0.5, Start + at, name, instance, father, 0, 0, vuser, "g", components,
                                    main, contentType, Codes, reference, 0);
    }
    static bool Trans(TSba_DbLoader7& l, double at, const char* name, int64_t instance, int64_t father,
                      int32_t status = 0, int16_t kind = 1, int32_t vuser = 1, double duration = 1.0,
                      double think = 0.0) {
        // The start is derived from the end and the duration. With the defaults, a duration of 1
        // and no think time, the stored value is 1.0, which the row hook test relies on.
        return l.HandleTransaction(Start + at - duration, Start + at, name, instance, father, think, 0, status, vuser,
                                   "g", kind);
    }
};

using Transactions = TransactionsBase;

// ---- Trees

TEST_F(Transactions, AKindFiveTransactionWritesItsPageWithTheResources) {
    // The arrays a and b differ at odd positions, so the page's sums show that components are
    // added position by position: 1 + 2 + 1 = 4 at even positions and 1 + 0 + 1 = 2 at odd ones.
    auto loader = Loaded(SmallRun());
    const double a[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double b[11] = {2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2};
    const int iterations = 20;
    for (int32_t vuser = 1; vuser <= 2; ++vuser)
        for (int i = 0; i < iterations; ++i) {
            // Gives every iteration its own block of instances: user 1 uses 1000 to 1193 and user
            // 2 uses 2000 to 2193. The transaction takes t and its downloads t + 1 to t + 3, so no
            // two records share an instance.
            const int64_t t = 1000 * vuser + 10 * i;
            const double at = 10 + i;
            ASSERT_TRUE(Web(*loader, at, "http://s.example/index.html", t + 1, t, "text/html", 1, vuser, a));
            ASSERT_TRUE(Web(*loader, at, "http://s.example/logo.gif", t + 2, t, "image/gif", 0, vuser, b));
            ASSERT_TRUE(Web(*loader, at, "http://s.example/site.css", t + 3, t, "N/A", 0, vuser, a));
            // The transaction comes after its downloads, as a father is reported when it ends. The
            // downloads therefore have to be held until this call, which names t, the father they
            // were given.
            ASSERT_TRUE(Trans(*loader, at + 0.5, "Login", t, 0, 0, 5, vuser));
        }
    Finish(*loader);
    EXPECT_EQ(Log(*loader), "");
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'"), 1);
    EXPECT_EQ(TransactionRows(), 2 * iterations);
    // Four rows for each transaction: the three downloads and the page built from them, 160 in
    // all. The maps hold one entry per distinct name, hence 4 there, and the tree has 5 nodes
    // because the transaction is one too.
    EXPECT_EQ(Rows("Breakdown_meter"), 2 * iterations * 4);
    EXPECT_EQ(Rows("Breakdown_map"), 4);
    EXPECT_EQ(Rows("MsrsTreePath"), 5);
    // The page is named after its main URL; its row sums the resources' components; the
    // resources hang under it with the page's instance as their father.
    const int pageId =
        Count("SELECT [Event ID] FROM [Breakdown_map] WHERE [Event Type] = 'Page' AND [Event Name] = "
              "'s.example/index.html (main URL)' AND [Event Full Name] = 'http://s.example/index.html'");
    // Each page row must carry the sums worked out from a and b, and -1 as father instance, since
    // no download stands above it.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [Event ID] = " + std::to_string(pageId) +
                    " AND [Father Instance ID] = -1 AND [DNS Resolution] = 4 AND [Connection] = 2 AND [Server] = 4 AND [Network] = 2"),
              2 * iterations);
    // Instance 1000 is the first transaction of user 1. Its page uses the same instance, so
    // exactly the downloads 1001, 1002 and 1003 point to it.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [Father Instance ID] = 1000"), 3);
    // The condition on the father instance leaves out the page rows, which have -1. What remains
    // is three downloads for each of the 40 transactions, with the status and address from Codes.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [HTTPStatus] = 200 AND [ServerIP] = 167772161 "
                    "AND [Father Instance ID] >= 0"),
              2 * iterations * 3);
    // Tree: transaction, page under it, resources under the page.
    EXPECT_EQ(Count("SELECT Count(*) FROM [MsrsTreePath] AS p INNER JOIN [MsrsTreePath] AS t ON p.[Parent Path ID] = "
                    "t.[Tree Path ID] WHERE p.[Msr Type] = 1 AND t.[Msr Type] = 0 AND t.[Parent Path ID] = -1"),
              1);
    // These are the three downloads: both their own path and their parent's have type 1, whereas
    // the page's parent has type 0.
    EXPECT_EQ(Count("SELECT Count(*) FROM [MsrsTreePath] AS p INNER JOIN [MsrsTreePath] AS t ON p.[Parent Path ID] = "
                    "t.[Tree Path ID] WHERE p.[Msr Type] = 1 AND t.[Msr Type] = 1"),
              3);
    for (const auto& [type, name] : std::vector<std::pair<std::string, std::string>>{
             {"Text", "s.example/index.html"}, {"Image", "s.example/logo.gif"}, {"Resource", "s.example/site.css"}})
        EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_map] WHERE [Event Type] = '" + type +
                        "' AND [Event Name] = '" + name + "'"),
                  1)
            << type;
    // The transaction rows carry the transaction's tree path.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [MsrsTreePath] AS p ON f.[Tree Path ID] = "
                    "p.[Tree Path ID] WHERE p.[Msr Type] = 0"),
              2 * iterations);
}

TEST_F(Transactions, APageRecordUnderATransactionOfAnotherKindGivesTheSameTree) {
    auto loader = Loaded(SmallRun());
    const double a[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/index.html", 11, 10, "text/html", 1, 1, a));
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/logo.gif", 12, 10, "image/gif", 0, 1, a));
    // This record is the father of 11 and 12 and itself a child of transaction 1, which makes it
    // the page. It carries no timings of its own, so the sums checked below must come from its
    // children.
    ASSERT_TRUE(Web(*loader, 10, "step", 10, 1, nullptr));
    // Kind 1, unlike the kind 5 of the test before, so no page is made from the transaction
    // itself; the record "step" has to supply it.
    ASSERT_TRUE(Trans(*loader, 11, "Buy", 1, 0, 0, 1));
    Finish(*loader);
    EXPECT_EQ(TransactionRows(), 1);
    EXPECT_EQ(Rows("Breakdown_meter"), 3);
    // The page takes its name from the main URL and not from "step". Its father instance is 1, the
    // transaction, where a kind 5 page has -1, and its DNS time is 1 + 1 = 2.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] AS f INNER JOIN [Breakdown_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Type] = 'Page' AND m.[Event Name] = 's.example/index.html (main URL)' "
                    "AND f.[Father Instance ID] = 1 AND f.[DNS Resolution] = 2"),
              1);
    // The downloads keep the page record's instance 10 as their father instance, not the
    // transaction's 1.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [Father Instance ID] = 10"), 2);
    // One path each for the transaction, the page and the two downloads.
    EXPECT_EQ(Rows("MsrsTreePath"), 4);
}

TEST_F(Transactions, AKindFiveTransactionWithoutAPageNameIsReported) {
    auto loader = Loaded(SmallRun());
    // Resources, none of them the main URL.
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/a.gif", 2, 1));
    // Both downloads leave the main flag at its default of 0, so there is no URL from which a page
    // could be named.
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/b.gif", 3, 1));
    ASSERT_TRUE(Trans(*loader, 11, "Top", 1, 0, 0, 5));
    // The log is read before Finish, so the message must come from handling the transaction and
    // not from the work at the end of the file.
    const std::string log = Log(*loader);
    Finish(*loader);
    EXPECT_NE(log.find("75013 - Web Page Breakdown - resources without a page. Transaction Instance Id - 1"),
              std::string::npos)
        << log;
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_map] WHERE [Event Type] = 'Page'"), 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [Father Instance ID] = -1"), 0);
    // The missing page name costs the page but not the transaction, whose row is still written.
    EXPECT_EQ(TransactionRows(), 1);
}

// ---- Status and time rules

TEST_F(Transactions, StatusesAndTimes) {
    auto loader = Loaded(SmallRun());
    struct Case {
        int32_t status;
        int32_t stored;
    };
    // Pairs of reported and stored status: 0 becomes 1, 1 becomes 0 and 3 becomes 2. The 7 stands
    // for a value outside those and is stored like 0, as 1.
    const Case cases[] = {{0, 1}, {1, 0}, {3, 2}, {7, 1}};
    int64_t instance = 1;
    for (const Case& c : cases) {
        // Each case gets an event named after its status, so the queries below can find its single
        // row again.
        ASSERT_TRUE(Trans(*loader, 10, ("S" + std::to_string(c.status)).c_str(), instance++, 0, c.status));
    }
    // A failed top-level transaction: no tree path, its download not written as a page.
    ASSERT_TRUE(Web(*loader, 20, "http://s.example/f.gif", 101, 100));
    // Status 1 marks the failure. Kind 5 would otherwise turn the download under instance 100 into
    // part of a page.
    ASSERT_TRUE(Trans(*loader, 21, "Failed", 100, 0, 1, 5));
    // Negative response times within a millisecond take the think time; below that they are refused.
    ASSERT_TRUE(Trans(*loader, 30, "Near", 200, 0, 0, 1, 1, 0.9995, 1.0));
    // The response time is the duration less the think time: 0.998 - 1.0 = -0.002 s lies beyond
    // the millisecond, while the 0.9995 - 1.0 = -0.0005 s of "Near" lies within it.
    EXPECT_FALSE(Trans(*loader, 30, "Far", 201, 0, 0, 1, 1, 0.998, 1.0));
    // An unknown user; an end before the scenario start.
    EXPECT_FALSE(Trans(*loader, 30, "Nobody", 300, 0, 0, 1, 9));
    // Five seconds before the start is refused. An end only half a second early is accepted and
    // stored as 0, as the millisecond test shows.
    EXPECT_FALSE(Trans(*loader, -5, "Early", 301, 0));
    const std::string log = Log(*loader);
    Finish(*loader);

    for (const Case& c : cases)
        EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                        "m.[Event ID] WHERE m.[Event Name] = 'S" + std::to_string(c.status) +
                        "' AND f.[Status1] = " + std::to_string(c.stored)),
                  1)
            << c.status;
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = 'Failed' AND f.[Tree Path ID] = -1"),
              1);
    // The download under "Failed" is the only one in this test, so an empty table proves that it
    // was dropped with its tree.
    EXPECT_EQ(Rows("Breakdown_meter"), 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = 'Near' AND f.[Value] = 1"),
              1);
    // The four status cases, "Failed" and "Near". The three refused transactions leave no rows.
    EXPECT_EQ(TransactionRows(), 6);
    // Each refusal has its own message number: 75005 for the response time, 75003 for the missing
    // user and 75004 for the end time.
    EXPECT_NE(log.find("75005 Transaction : <Far> InstanceID: 201 VUser info:"), std::string::npos) << log;
    EXPECT_NE(log.find("75003 Transaction : <Nobody> InstanceID: 300. Vuser not found"), std::string::npos) << log;
    EXPECT_NE(log.find("75004 Transaction : <Early> InstanceID: 301 VUser info:"), std::string::npos) << log;
}

TEST_F(Transactions, TransactionsWhoseTimesOrValuesAreNotFiniteAreRefusedWithAWarning) {
    auto loader = Loaded(SmallRun());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double at, duration, think;
    };
    // Puts a value that is not finite into the end time, the duration and the think time in turn.
    // A bad end spoils the start as well, because Trans derives it; a bad duration spoils the
    // start alone. NaN needs a test of its own, since every ordering comparison with it is false.
    const Case refused[] = {{nan, 1, 0}, {inf, 1, 0}, {-inf, 1, 0}, {10, nan, 0}, {10, inf, 0}, {10, 1, nan}, {10, 1, inf}};
    int64_t instance = 400;
    for (const Case& c : refused)
        EXPECT_FALSE(Trans(*loader, c.at, "Odd", instance++, 0, 0, 1, 1, c.duration, c.think))
            << c.at << " " << c.duration << " " << c.think;
    // A download with a component that is not finite, and one with a time that is not.
    double components[11] = {};
    // A single bad component out of eleven, with good times, must be enough to refuse the
    // download.
    components[3] = nan;
    EXPECT_FALSE(Web(*loader, 20, "http://s.example/n.gif", 501, 500, "image/gif", 0, 1, components));
    EXPECT_FALSE(Web(*loader, nan, "http://s.example/t.gif", 502, 500));
    EXPECT_FALSE(loader->HandleError("late", 1, 1, inf, 1, "a", 1, 1, "g", 0, 0));
    // A good transaction after the refusals shows that they leave the loader able to go on.
    ASSERT_TRUE(Trans(*loader, 30, "Kept", 600, 0));
    const std::string log = Log(*loader);
    Finish(*loader);
    EXPECT_EQ(TransactionRows(), 1);
    EXPECT_EQ(Rows("Breakdown_meter"), 0);
    EXPECT_EQ(Rows("Error_meter"), 0);
    size_t warnings = 0;
    // Each search resumes one character after the last hit, so every occurrence is counted once
    // and the loop ends when none is left.
    for (size_t at = log.find(" is not a finite number"); at != std::string::npos;
         at = log.find(" is not a finite number", at + 1))
        ++warnings;
    // Seven transactions, two downloads and one error, with one warning for each record even where
    // both its start and its end are bad.
    EXPECT_EQ(warnings, 10u) << log;
    EXPECT_NE(log.find("75004 Transaction : <Odd> InstanceID: 400 VUser info:"), std::string::npos) << log;
    EXPECT_NE(log.find("75008 Error : <late>  Message ID: 1 VUser info:"), std::string::npos) << log;
}

TEST_F(Transactions, EndTimesOfWholeMillisecondsKeepTheirLastMillisecond) {
    // Absolute end times of 1.7e9 s lose a fraction of a microsecond on the way to relative ones:
    // Start + 0.001 is 0.00099993 s after the start.
    auto loader = Loaded(SmallRun());
    struct Case {
        double at, stored;
    };
    // The first five must come back unchanged although the subtraction loses a little. 7.0009
    // shows that the rest of a millisecond is cut off, as rounding would give 7.001, and -0.5
    // shows that an end shortly before the start becomes 0.
    const Case cases[] = {{0.001, 0.001}, {1.001, 1.001}, {12.345, 12.345}, {37.123, 37.123},
                          {99.999, 99.999}, {7.0009, 7.0}, {-0.5, 0.0}};
    int64_t instance = 1;
    for (const Case& c : cases) {
        const std::string name = "T" + std::to_string(instance);
        ASSERT_TRUE(Trans(*loader, c.at, name.c_str(), instance, 0)) << c.at;
        // A download outside any transaction is a page of its own.
        ASSERT_TRUE(Web(*loader, c.at, ("http://s.example/" + name).c_str(), 1000 + instance, 0)) << c.at;
        ++instance;
    }
    Finish(*loader);
    // Counts from 1 again so that the names T1 to T7 are rebuilt in the order in which they were
    // written.
    instance = 1;
    for (const Case& c : cases) {
        const std::string name = "T" + std::to_string(instance);
        // Reads the first column of the first row; each name was written once, so there is one row
        // to read.
        const auto time = [&](const std::string& sql) {
            return session_.Db().Connection().ExecuteQuery(sql)->Fields(0).AsFloat();
        };
        // The comparison allows only a few units in the last place, so a stored 0.00099993 would
        // fail against 0.001.
        EXPECT_DOUBLE_EQ(time("SELECT f.[End Time] FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON "
                              "f.[Event ID] = m.[Event ID] WHERE m.[Event Name] = '" + name + "'"),
                         c.stored)
            << c.at;
        // The same rule has to hold for downloads, which go into another table.
        EXPECT_DOUBLE_EQ(time("SELECT f.[End Time] FROM [Breakdown_meter] AS f INNER JOIN [Breakdown_map] AS m ON "
                              "f.[Event ID] = m.[Event ID] WHERE m.[Event Full Name] = 'http://s.example/" + name + "'"),
                         c.stored)
            << c.at;
        ++instance;
    }
}

TEST_F(Transactions, NamesDifferingInCaseShareTheirEvent) {
    auto loader = Loaded(SmallRun());
    ASSERT_TRUE(Trans(*loader, 10, "Login", 1, 0));
    ASSERT_TRUE(Trans(*loader, 11, "LOGIN", 2, 0));
    Finish(*loader);
    // The second spelling finds the event of the first, so there is one map entry for two fact
    // rows.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Name] = 'Login'"), 1);
    EXPECT_EQ(TransactionRows(), 2);
}

TEST_F(Transactions, TheTimeFilterKeepsFathersOfKeptChildren) {
    // The edges are 10 and 50 seconds. "Before" ends at 5 and "After" at 60, so both fall outside
    // them.
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
                             "FilterEdge=1\nFSartTime=10\nFEndTime=50\n");
    auto loader = Loaded(SmallRun());
    // A filtered transaction is not a refused one: the call still returns true, and only the row
    // counts at the end show what was left out.
    EXPECT_TRUE(Trans(*loader, 5, "Before", 1, 0));
    EXPECT_TRUE(Trans(*loader, 60, "After", 2, 0));
    EXPECT_TRUE(Trans(*loader, 20, "Inside", 3, 0));
    EXPECT_TRUE(Trans(*loader, 40, "Child", 5, 4));
    // "Father" ends at 60 just like "After", but its child, instance 5, ended at 40 inside the
    // range. Without the father's row that child would lose its place in the tree.
    EXPECT_TRUE(Trans(*loader, 60, "Father", 4, 0));
    Finish(*loader);
    for (const auto& [name, rows] : std::vector<std::pair<std::string, int>>{
             {"Before", 0}, {"After", 0}, {"Inside", 1}, {"Child", 1}, {"Father", 1}})
        EXPECT_EQ(EventRows("Event_meter", "Transaction", name), rows) << name;
}

TEST_F(Transactions, TransactionRowsAreAggregatedWithTheirSwitch) {
    // TransAgg is the switch under test and 5 seconds the interval. The end times used below run
    // from 11 to 12.5, close enough together to fall into one interval.
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=1\n"
                             "TransAgg=1\nAggSecGran=5\nIngnoreFlds=\n");
    auto loader = Loaded(SmallRun());
    ASSERT_TRUE(loader->AggregatesDuringImport());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Trans(*loader, 11 + 0.1 * i, "Login", 1 + i, 0));
    // The two "Inner" transactions have different father instances, 30 and 31, and must still
    // merge into one row. "Outer" checks the same for fathers.
    ASSERT_TRUE(Trans(*loader, 12, "Inner", 20, 30));
    ASSERT_TRUE(Trans(*loader, 12, "Inner", 21, 31));
    ASSERT_TRUE(Trans(*loader, 12.5, "Outer", 30, 0));
    ASSERT_TRUE(Trans(*loader, 12.5, "Outer", 31, 0));
    Finish(*loader);
    // Ten transactions ending from 11.0 to 11.9 become a single row.
    EXPECT_EQ(EventRows("Event_meter", "Transaction", "Login"), 1);
    EXPECT_EQ(EventRows("Event_meter", "Transaction", "Inner"), 1);
    EXPECT_EQ(EventRows("Event_meter", "Transaction", "Outer"), 1);
}

// ---- Types and short names

TEST_F(Transactions, TypesOfDownloads) {
    auto loader = Loaded(SmallRun());
    struct Case {
        const char* name;
        const char* contentType;
        const char* type;
    };
    // The type follows the part of the content type before the slash. "N/A" and null both give
    // Resource, a word without a slash gives Text, and with a null content type a name starting
    // with web_concurrent_end gives Page where sub_concurrent_end gives Resource.
    const Case cases[] = {{"http://s.example/a.gif", "image/gif", "Image"},
                          {"http://s.example/b", "N/A", "Resource"},
                          {"http://s.example/c", "plain", "Text"},
                          {"http://s.example/d", "application/x-json", "Application"},
                          {"http://s.example/e", nullptr, "Resource"},
                          {"web_concurrent_end_1", nullptr, "Page"},
                          {"sub_concurrent_end_1", nullptr, "Resource"}};
    int64_t instance = 1;
    for (const Case& c : cases) ASSERT_TRUE(Web(*loader, 10, c.name, instance++, 0, c.contentType));
    Finish(*loader);
    for (const Case& c : cases) {
        // The concurrent group is the one case stored under another full name, so its lookup needs
        // that name instead of the reported one.
        const std::string full = std::string(c.name) == "web_concurrent_end_1" ? "concurrent group" : c.name;
        EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_map] WHERE [Event Type] = '" + std::string(c.type) +
                        "' AND [Event Full Name] = '" + full + "'"),
                  1)
            << c.name;
    }
    EXPECT_EQ(Rows("Breakdown_meter"), 7);
    // Downloads without children have no tree path.
    EXPECT_EQ(Rows("MsrsTreePath"), 0);
}

TEST(BDURLHandler, ShortNamesGrowThenCountAndContinueAcrossImports) {
    TBDURLHandler urls;
    // The longest short name is 19 below the limit: 100 - 19 = 81 here, and 55 - 19 = 36 further
    // down. Shortening starts at 25 characters.
    urls.SetNameLimit(100);
    EXPECT_EQ(urls.LongestShort, 81);
    EXPECT_EQ(urls.ShortLength, 25);
    urls.SetNameLimit(55);  // the longest short name is 36: lengths 25, 29, 33, then a counter
    // URLs that differ only inside the part their short forms leave out.
    auto url = [](char c) { return "http://h.example/" + std::string(30, 'a') + c + std::string(30, 'a') + "/end.gif"; };
    // A precondition of the test: if the URLs did not collide even at 33 characters, the longest
    // length tried, the counter would never be reached.
    ASSERT_EQ(ShortenURL(url('1'), 33), ShortenURL(url('2'), 33));
    const std::string s1 = urls.ShortName(url('1'));
    EXPECT_EQ(s1, ShortenURL(url('1'), 25));
    // Asking again for a known URL must return its existing name, without growing it or using up a
    // counter.
    EXPECT_EQ(urls.ShortName(url('1')), s1);
    // Length 25 is taken by the first URL, so the second moves up by 4 to 29 and the third,
    // finding both taken, to 33.
    EXPECT_EQ(urls.ShortName(url('2')), ShortenURL(url('2'), 29));
    EXPECT_EQ(urls.ShortName(url('3')), ShortenURL(url('3'), 33));
    const std::string last = ShortenURL(url('4'), 33);
    // The next length would be 37, above the 36 allowed, so the name of 33 characters gets a
    // counter instead.
    EXPECT_EQ(urls.ShortName(url('4')), last + "<1>");
    EXPECT_EQ(urls.ShortName(url('5')), last + "<2>");

    // A second import: the stored names keep their full names and their counters go on.
    TBDURLHandler again;
    again.SetNameLimit(55);
    // Stored pairs are given as short name and full name, the three plain ones first and then the
    // two with counters.
    for (const char c : {'1', '2', '3'}) again.AddExisting(urls.ShortName(url(c)), url(c));
    again.AddExisting(last + "<1>", url('4'));
    again.AddExisting(last + "<2>", url('5'));
    EXPECT_EQ(again.ShortName(url('1')), s1);
    // A sixth URL finds the lengths 25, 29 and 33 taken and <1> and <2> in use, so it must get
    // <3>. A counter starting over would give two URLs the same name.
    EXPECT_EQ(again.ShortName(url('6')), last + "<3>");
}

// ---- Errors, nesting and orphans

TEST_F(Transactions, ErrorsAreWrittenWithTheirTransaction) {
    auto loader = Loaded(SmallRun());
    // The errors arrive before the transaction they belong to. Their third argument is the father
    // instance: 1 is the transaction, 2 the download under it, and 99 matches no record in this
    // run.
    ASSERT_TRUE(loader->HandleError("in top", 1, 1, Start + 10, 1, "a", 1, 1, "g", 0, 0));
    ASSERT_TRUE(loader->HandleError("in child", 2, 2, Start + 10, 1, "a", 1, 1, "g", 0, 0));
    ASSERT_TRUE(loader->HandleError("outside", 3, 99, Start + 10, 1, "a", 1, 1, "g", 0, 0));
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/x.gif", 2, 1));
    ASSERT_TRUE(Trans(*loader, 11, "Top", 1, 0));
    Finish(*loader);
    const int top = Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Type] = 'Transaction' AND [Event Name] = 'Top'");
    // The error of the download counts for "Top" too, as the father stored is the transaction's
    // event and not the download's.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Error_meter] WHERE [Father ID] = " + std::to_string(top)), 2);
    // The error with father 99 is kept, with -1 in place of a transaction.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Error_meter] WHERE [Father ID] = -1"), 1);
}

TEST_F(Transactions, NestedTransactionsAndOrphans) {
    auto loader = Loaded(SmallRun());
    // Every transaction row is seen by the percentile hook while its cells are set.
    std::vector<double> hooked;
    // Cell 3 holds the transaction's value at the moment of the call, so the hook must run after
    // it is set.
    loader->SetTransactionRowHandler([&hooked](TSba_DbFactTable* table) { hooked.push_back(table->GetFloat(3)); });
    ASSERT_TRUE(Trans(*loader, 10, "Inner", 2, 1));
    ASSERT_TRUE(Trans(*loader, 11, "Outer", 1, 0));
    // Children whose top-level transaction never comes.
    ASSERT_TRUE(Trans(*loader, 20, "LostGood", 11, 10, 0));
    // Shares the missing father 10 with "LostGood" but has failed, so the two show how the status
    // decides the path of an orphan.
    ASSERT_TRUE(Trans(*loader, 20, "LostBad", 12, 10, 1));
    ASSERT_TRUE(Web(*loader, 20, "http://s.example/lost.gif", 13, 10));
    Finish(*loader);
    // "Inner", "Outer" and both orphans: a missing father does not cost a transaction its row.
    EXPECT_EQ(TransactionRows(), 4);
    // Finds the one row whose path and parent path are both transactions, which is "Inner" under
    // "Outer". The orphans have no such parent.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [MsrsTreePath] AS p ON f.[Tree Path ID] = "
                    "p.[Tree Path ID] INNER JOIN [MsrsTreePath] AS t ON p.[Parent Path ID] = t.[Tree Path ID] "
                    "WHERE p.[Msr Type] = 0 AND t.[Msr Type] = 0"),
              1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = 'LostBad' AND f.[Tree Path ID] = -1"),
              1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = 'LostGood' AND f.[Tree Path ID] >= 0"),
              1);
    // Unlike a transaction, a download whose top-level transaction never comes is dropped.
    EXPECT_EQ(Rows("Breakdown_meter"), 0);
    // One call per row written, orphans included, and each sees the default value of 1.0.
    EXPECT_EQ(hooked, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
}

TEST_F(Transactions, ACycleAmongFathersIsReportedOnce) {
    auto loader = Loaded(SmallRun());
    // 2 is a child of 1 and of itself; 3 and 4 are each other's father under 1.
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/a.gif", 2, 1));
    // The same instance again, now with itself as father, makes the shortest possible cycle.
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/a.gif", 2, 2));
    ASSERT_TRUE(Trans(*loader, 10, "In", 3, 4));
    ASSERT_TRUE(Trans(*loader, 10, "In", 4, 3));
    // Links the pair 3 and 4 to the tree of 1. Without this record the walk down from "Top" would
    // never reach their cycle.
    ASSERT_TRUE(Trans(*loader, 10, "In", 3, 1));
    ASSERT_TRUE(Trans(*loader, 11, "Top", 1, 0));
    ASSERT_TRUE(Trans(*loader, 12, "After", 5, 0));
    const std::string log = Log(*loader);
    Finish(*loader);
    size_t lines = 0;
    for (size_t at = log.find("is its own ancestor"); at != std::string::npos;
         at = log.find("is its own ancestor", at + 1))
        ++lines;
    // The tree holds two cycles, 2 to itself and 3 to 4 and back, yet one line is expected, so the
    // report is made per tree and not per cycle.
    EXPECT_EQ(lines, 1u) << log;
    // The loader must come out of the cyclic tree and still take the next transaction.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = 'After'"),
              1);
    // Instance 2 was reported twice, under 1 and under itself, but must be written once.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] WHERE [Event Instance ID] = 2"), 1);
}

TEST_F(Transactions, AChainTooDeepIsCutAndItsRestWrittenAtTheFileEnd) {
    auto loader = Loaded(SmallRun());
    const int64_t depth = 1500;
    // Builds the chain from the bottom up: instance 1600 with father 1599 comes first and 101 with
    // father 100 last, so each child arrives before its father.
    for (int64_t i = depth; i >= 1; --i) ASSERT_TRUE(Trans(*loader, 10, "Level", 100 + i, 100 + i - 1));
    ASSERT_TRUE(Trans(*loader, 11, "Top", 100, 0));
    const std::string log = Log(*loader);
    Finish(*loader);
    EXPECT_NE(log.find("Breakdown tree of transaction instance 100 is deeper than 1000 levels"), std::string::npos)
        << log.substr(0, 300);
    // The 1500 levels and "Top" give 1501 rows. Cutting the walk must neither lose a transaction
    // nor write one twice.
    EXPECT_EQ(TransactionRows(), depth + 1);
}

TEST_F(Transactions, WithoutPageBreakdownCollectionOnlyTransactionsAreWritten) {
    session_.WriteProductIni(
        "[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n[WPB]\nCollectWPB=0\n");
    auto loader = Loaded(SmallRun());
    // With collection switched off, a download is refused whether it has a father or stands alone
    // with father 0.
    EXPECT_FALSE(Web(*loader, 10, "http://s.example/a.gif", 2, 1));
    EXPECT_FALSE(Web(*loader, 10, "http://s.example/b.gif", 3, 0));
    // Kind 5 would normally bring a page with it; here the transaction has to be written without
    // one.
    ASSERT_TRUE(Trans(*loader, 11, "Top", 1, 0, 0, 5));
    Finish(*loader);
    EXPECT_EQ(Rows("Breakdown_meter"), 0);
    EXPECT_EQ(Rows("Breakdown_map"), 0);
    EXPECT_EQ(TransactionRows(), 1);
}

TEST_F(Transactions, ReferenceNamesRenameTheirResources) {
    auto loader = Loaded(SmallRun());
    ASSERT_TRUE(Web(*loader, 10, "http://s.example/a.gif?1", 1, 0, "image/gif", 0, 1, NoComponents, "ref"));
    ASSERT_TRUE(Web(*loader, 11, "http://s.example/a.gif?2", 2, 0, "image/gif", 0, 1, NoComponents, "ref"));
    Finish(*loader);
    // The URLs differ after the question mark, but the shared reference name gives them one map
    // entry, while both downloads keep their own rows.
    EXPECT_EQ(Rows("Breakdown_map"), 1);
    EXPECT_EQ(Rows("Breakdown_meter"), 2);
}

TEST_F(Transactions, ASecondImportKeepsTheStoredShortNames) {
    // Two URLs that differ only inside the part their short forms leave out.
    auto url = [](char c) { return "http://s.example/" + std::string(20, 'a') + c + std::string(30, 'a') + "/end.gif"; };
    const std::string first = url('1'), second = url('2');
    // The test depends on this collision at 25 characters; without it the second URL would have no
    // reason to take a longer name.
    ASSERT_EQ(ShortenURL(first, 25), ShortenURL(second, 25));
    auto one = Loaded(SmallRun());
    ASSERT_TRUE(Web(*one, 10, first.c_str(), 1, 0));
    Finish(*one);
    // Releases the first loader before the second import begins, so the names known to the second
    // have to come from the database.
    one.reset();
    const std::string stored = ShortenURL(first, 25);
    ASSERT_EQ(Count("SELECT Count(*) FROM [Breakdown_map] WHERE [Event Name] = '" + stored + "'"), 1);

    // A second, minimal run. It introduces user 1 of group g, for whom the downloads below are
    // reported.
    auto two = Loaded(ControllerRun({test::Controller(1011, {Start}),
                                     test::Controller(1004, {"g", 1, Start, 0, "s", "h1"}),
                                     test::Controller(1012, {Start + 100})},
                                    "later"));
    ASSERT_TRUE(Web(*two, 10, first.c_str(), 1, 0));
    ASSERT_TRUE(Web(*two, 11, second.c_str(), 2, 0));
    Finish(*two);
    EXPECT_EQ(Rows("Breakdown_map"), 2);
    // The name of 25 characters is already stored for the first URL, so the second gets 29.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_map] WHERE [Event Name] = '" + ShortenURL(second, 29) +
                    "' AND [Event Full Name] = '" + second + "'"),
              1);
    // One row from each import under the same event, which shows that the first URL found its
    // stored entry again.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Breakdown_meter] AS f INNER JOIN [Breakdown_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Name] = '" + stored + "'"),
              2);
}

TEST_F(Transactions, ADownloadWithAClickIdRegistersItUnderItsTransaction) {
    auto loader = Loaded(SmallRun());
    // Calls the loader directly because Web always passes 0 as the last argument, while this test
    // needs a click id there.
    ASSERT_TRUE(loader->HandleWebBreakdown(Start + 9.5, Start + 10, "http://s.example/order.html", 2, 1, 0, 0, 1, "g",
                                           NoComponents, 1, "text/html", Codes, nullptr, 7));
    ASSERT_TRUE(loader->HandleWebBreakdown(Start + 9.5, Start + 10, "http://s.example/none.gif", 3, 1, 0, 0, 1, "g",
                                           NoComponents, 0, "image/gif", Codes, nullptr, 0));
    ASSERT_TRUE(Trans(*loader, 11, "Order", 1, 0, 0, 5));
    // A failed transaction registers nothing.
    ASSERT_TRUE(loader->HandleWebBreakdown(Start + 19.5, Start + 20, "http://s.example/order.html", 12, 11, 0, 0, 1,
                                           "g", NoComponents, 1, "text/html", Codes, nullptr, 8));
    ASSERT_TRUE(Trans(*loader, 21, "Lost", 11, 0, 1, 5));
    Finish(*loader);
    // Exactly one entry: it belongs to "Order", so the failed "Lost" with click id 8 has added
    // none.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'SARM Transaction'"), 1);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'SARM Transaction' AND [Event Name] = "
                    "'Order'"),
              1);
    // The request is registered under the URL without its scheme, the same short form that the
    // breakdown map uses.
    EXPECT_EQ(Count("SELECT Count(*) FROM [URL_map] WHERE [URL Type] = 'SARM Request' AND [URL Name] = "
                    "'s.example/order.html'"),
              1);
}

// ---- Login syncs of the SQL breakdown

TEST_F(Transactions, LoginSyncsFillTheSessionsAndTransactionMaps) {
    auto loader = Loaded(SmallRun());
    // Siebel: the login download records the session and gives the user a transaction map.
    loader->HandleSqlBreakdownInfo("SSQLBD:1-1-SBL", 50);
    // The info above names instance 50 and this download has that instance; the pair is what makes
    // it a login sync rather than an ordinary download.
    EXPECT_TRUE(Web(*loader, 5, "LoginSQLSync", 50, 0));
    // Oracle: the trace file's session with its padding, the two marker intervals and a sync point.
    loader->HandleSqlBreakdownInfo("ora_bd:file_ind=3,wasted_time_padding=0.5", 60);
    EXPECT_TRUE(Web(*loader, 6, "_ora_set_sql_trace", 60, 0, nullptr, 0, 2));
    EXPECT_TRUE(Web(*loader, 7, "_ora_set_file_unlimited", 61, 0, nullptr, 0, 2));
    EXPECT_TRUE(Web(*loader, 8, "_ora_sync_point", 62, 0, nullptr, 0, 2));
    // Sent for user 1 after the login, so that it can land in the map created there.
    ASSERT_TRUE(Trans(*loader, 20, "Order", 70, 0));
    Finish(*loader);
    // The sync records were accepted but used up as markers, so none of them appears as a
    // download.
    EXPECT_EQ(Rows("Breakdown_meter"), 0);

    const auto& siebel = loader->FSiebelSessions;
    ASSERT_EQ(siebel.count("1-1-SBL"), 1u);
    // The session keeps the group, the user and the download's start and end. Web begins half a
    // second before the end, hence 4.5 and 5.0.
    EXPECT_EQ(siebel.at("1-1-SBL"), (std::vector<std::string>{"g", "1", FloatToDotText(Start + 4.5),
                                                                FloatToDotText(Start + 5.0)}));
    TSba_VuserInfo* one = loader->FindVuser("g", 1);
    TSba_VuserInfo* two = loader->FindVuser("g", 2);
    ASSERT_TRUE(one->TransMap);
    EXPECT_EQ(one->TransMap->Count(), 1);  // the transaction after the login
    // The key is the file_ind value from the info text, and the entry starts with the group and
    // the user of the download.
    ASSERT_EQ(loader->FOracleSessions.count("3"), 1u);
    EXPECT_EQ(loader->FOracleSessions.at("3")[0], "g");
    EXPECT_EQ(loader->FOracleSessions.at("3")[1], "2");
    ASSERT_TRUE(two->TransMap);
    std::string padding;
    two->TransMap->GetProperty("wasted_time_padding", padding);
    EXPECT_EQ(padding, "0.5");
    // Midpoints lie halfway between start and end: the sync point runs from 7.5 to 8, giving 7.75,
    // and the marker at 7 runs from 6.5, giving 6.75.
    EXPECT_DOUBLE_EQ(two->TransMap->GetSyncTransMidpoint(62), Start + 7.75);
    EXPECT_DOUBLE_EQ(two->TransMap->GetIntervalMidpoint("_ora_set_file_unlimited", Start), Start + 6.75);
}

TEST_F(Transactions, WithoutBreakdownInformationTheSyncNamesAreDownloads) {
    auto loader = Loaded(SmallRun());
    EXPECT_TRUE(Web(*loader, 5, "LoginSQLSync", 50, 0));
    EXPECT_TRUE(Web(*loader, 8, "_ora_sync_point", 62, 0));
    Finish(*loader);
    // Without the preceding info the special names mean nothing to the loader: both are stored as
    // plain downloads, and the user gets no transaction map.
    EXPECT_EQ(Rows("Breakdown_meter"), 2);
    EXPECT_FALSE(loader->FindVuser("g", 1)->TransMap);
}

// ---- Through the reader libraries

class GeneratedTransactions : public TransactionsBase, public ::testing::WithParamInterface<int> {
protected:
    // Hands the test parameter to the base fixture as the database kind, so that one test body
    // serves both kinds.
    int Kind() const override { return GetParam(); }
};

TEST_P(GeneratedTransactions, AGeneratedRunGivesTheRowsOfItsManifest) {
    const std::string sbr = GenerateRun({"generation=7", "seed=3", "groups=2", "vusers=3", "hosts=2", "pauses=0",
                                         "duration=600", "start=1700000000", "eve_datapoints=0", "eve_traceroutes=0",
                                         "eve_segments=0", "eve_errors=2", "eve_sqlinfo=0", "eve_transactions=16",
                                         "eve_web=3"});
    TSba_DbLoader7* loader = ImportWithReaders(sbr);
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0);
    for (const char* table : {"Event_meter", "Event_map", "Breakdown_meter", "Breakdown_map", "MsrsTreePath",
                              "Error_meter", "ErrorMessage"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    // Guards against an empty success: if the generator made no downloads, the comparison of 0
    // with 0 above would pass as well.
    EXPECT_GT(Rows("Breakdown_meter"), 0);
    EXPECT_EQ(Count("SELECT Count(*) FROM [Error_meter] WHERE [Father ID] <> -1"), 2 * 4);
}

// Many trees: some end within the first seconds of the scenario, where their children must still lie
// after the scenario start (a record ending more than 1 s before it is refused).
TEST_P(GeneratedTransactions, TreesNearTheScenarioStartKeepAllTheirRows) {
    // 5000 transactions over 600 seconds make early trees likely. Errors and single downloads are
    // switched off, so the two tables compared depend on the trees.
    const std::string sbr = GenerateRun({"generation=7", "groups=1", "vusers=10", "hosts=2", "duration=600",
                                         "iterations=100", "eve_datapoints=0", "eve_traceroutes=0", "eve_segments=0",
                                         "eve_errors=0", "eve_sqlinfo=0", "eve_web=0", "eve_transactions=5000"});
    TSba_DbLoader7* loader = ImportWithReaders(sbr);
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->Status(), 0);
    for (const char* table : {"Event_meter", "Breakdown_meter"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
}

// Runs both generated tests once for kind 0 and once for kind 2, with KindName supplying the
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedTransactions, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
