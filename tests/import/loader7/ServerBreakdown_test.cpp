// The server-side breakdown of the current-generation loader: J2EE transaction paths, URL requests
// and method calls with their rows and the ids written back; SARM areas and requests tied to the
// clicks of web downloads, their rows at the end of the load; damaged records in event files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EveFormat.h"
#include "EveWriter.h"
#include "Loader7Fixture.h"
#include "SbaLoaderMgr.h"
#include "TextUtils.h"

namespace sba {
namespace {

using test::Controller;
using test::Start;
using Stats = eve::TEveWriter::TStats;

// Fixture shared by the tests below. A test hands filled records to the callbacks of the loader's
// report, or lets a loader manager read a whole run, and then compares the database rows as text.
// The helpers here build the records and turn rows and tree paths into strings, so that one
// comparison covers many columns.
class ServerBreakdown : public test::Loader7Base {
protected:
    // The cells of the first row of a query, joined by "|".
    std::string Row(const std::string& sql) {
        // Only the first row is read, so a query that can match several rows needs its own
        // condition to pick one. "none" stands for a failed query as well as an empty result.
        auto rows = session_.Db().Connection().ExecuteQuery(sql);
        if (!rows || rows->Eof()) return "none";
        std::string line;
        for (int i = 0; i < rows->FieldCount(); ++i) line += (i ? "|" : "") + rows->Fields(i).AsString();
        return line;
    }
    // The chain of a tree path up to its root: "kind:node" per level, the path itself first.
    std::string TreeChain(int32_t path) {
        // Climbs by the parent id until it reaches -1, the parent of a root. A node 0:5 under a
        // root 0:3 gives "0:5 0:3".
        std::string chain;
        // The limit of 20 levels ends the loop if wrong rows make a circle of parents; the chain
        // is then cut short and the comparison fails instead of the test hanging.
        for (int guard = 0; path != -1 && guard < 20; ++guard) {
            auto rows = session_.Db().Connection().ExecuteQuery(
                "SELECT [Parent Path ID], [Msr Type], [Msr ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                std::to_string(path));
            // A parent id without a row leaves its mark in the chain, so a broken link can't pass
            // for a root.
            if (!rows || rows->Eof()) return chain + " missing";
            chain += (chain.empty() ? "" : " ") + rows->Fields(1).AsString() + ":" + rows->Fields(2).AsString();
            path = rows->Fields(0).AsInteger();
        }
        return chain;
    }
    // Count reads the number a query gives, so it serves for a selected id as well as for a row
    // count.
    std::string Id(const std::string& sql) { return std::to_string(Count(sql)); }
    std::string EventIdText(const std::string& type, const std::string& name) {
        return std::to_string(EventIdOf(type, name));
    }

    // The time is absolute, Start plus an offset, unlike the time of Url below, which is already
    // relative to the start of the run.
    static TJ2eeTransactionCallRec Call(const char* path, double time, const Stats& s) {
        TJ2eeTransactionCallRec rec{};
        rec.Path = path;
        rec.Time = time;
        rec.Count = s.Count;
        rec.Sum = s.Sum;
        rec.Max = s.Max;
        rec.Min = s.Min;
        rec.SumSq = s.SumSq;
        // The callback has to overwrite both ids. -1 would be a poor start value because the
        // tables use it for "none".
        rec.EventId = rec.TreePathId = -7;
        return rec;
    }
    // The father id ends up in the [Event ID] column of the row, while [Father ID] stays -1. With
    // the fixed figures the stored average is 2.0 / 4 = 0.5.
    static TJ2eeUrlRequestRec Url(const char* url, const char* host, double time, int32_t father, int32_t parent) {
        TJ2eeUrlRequestRec rec{};
        rec.Url = url;
        rec.Host = host;
        rec.Process = "proc";
        rec.FatherEventId = father;
        rec.Time = time;
        rec.Count = 4;
        rec.Sum = 2.0;
        rec.Max = 1.0;
        rec.Min = 0.25;
        rec.SumSq = 1.5;
        rec.ParentTreePathId = parent;
        return rec;
    }
};

// Two calls of 1 and 2 seconds: the sum is 3, the sum of squares 1 + 4 = 5, and the stored average
// 3 / 2 = 1.5.
const Stats S{2, 3.0, 2.0, 1.0, 5.0};

TEST_F(ServerBreakdown, J2eeTransactionPathGivesANodePerPartAndItsRow) {
    auto loader = Loaded(SmallRun());
    const TEveReaderReport report = loader->BuildReaderReport();
    // The report carries its loader as a plain context pointer, which each callback gets back as
    // its first argument.
    ASSERT_EQ(report.Context, loader.get());
    // The extra half millisecond shows the cut: 10.2505 s is 10250.5 ms, kept as 10250 ms.
    TJ2eeTransactionCallRec abc = Call("a.b.c", Start + 10.2505, S);
    TJ2eeTransactionCallRec again = Call("A.B.x", Start + 11, S);  // parts found without regard to case
    TJ2eeTransactionCallRec nil = Call(nullptr, Start + 12, S);
    TJ2eeTransactionCallRec empty = Call("", Start + 13, S);
    // The other figures stay non-zero, so an average taken without a check of the count would
    // divide 3 by 0.
    TJ2eeTransactionCallRec noCalls = Call("none", Start + 14, Stats{0, 3.0, 2.0, 1.0, 5.0});  // a damaged count
    for (TJ2eeTransactionCallRec* rec : {&abc, &again, &nil, &empty, &noCalls})
        EXPECT_EQ(report.TransactionCall(report.Context, rec), 1);
    // The rows are queried only after this call; the values written back into the records are
    // there as soon as the callback returns.
    Finish(*loader);

    // Written back: the relative time cut to milliseconds, the J2EE transaction's ids.
    EXPECT_DOUBLE_EQ(abc.RelativeTime, 10.25);
    // The event is named after the last part of the path, not after the whole "a.b.c".
    EXPECT_EQ(std::to_string(abc.EventId), EventIdText("J2EE Transaction", "c"));
    const std::string a = EventIdText("Transaction", "a"), b = EventIdText("Transaction", "b"),
                      c = EventIdText("Transaction", "c");
    // Three parts give four nodes: a, b and c as transactions, with the J2EE transaction as a leaf
    // under c. The leaf repeats the name c under another event type, and so has an id of its own.
    EXPECT_EQ(TreeChain(abc.TreePathId), "0:" + std::to_string(abc.EventId) + " 0:" + c + " 0:" + b + " 0:" + a);
    // Only x is new here; the upper two levels are the a and b of the first call, although they
    // were given as A and B.
    EXPECT_EQ(TreeChain(again.TreePathId),
              "0:" + EventIdText("J2EE Transaction", "x") + " 0:" + EventIdText("Transaction", "x") + " 0:" + b +
                  " 0:" + a);
    // The first spelling stays in the table, and the capital letters of the second path add no
    // names.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'Transaction' AND [Event Name] IN "
                    "('A', 'B')"), 0);
    // A nil or empty path is stored as the static text, written back into the record.
    EXPECT_STREQ(nil.Path, "Missing Transaction Name");
    EXPECT_STREQ(empty.Path, "Missing Transaction Name");
    // Both records share one event but keep a row each.
    EXPECT_EQ(EventRows("Event_meter", "J2EE Transaction", "Missing Transaction Name"), 2);

    // No calls: the average is 0, never a division by zero.
    EXPECT_EQ(Row("SELECT [Value], [Acount] FROM [Event_meter] WHERE [Event ID] = " +
                  std::to_string(noCalls.EventId)),
              "0|0");
    // The path belongs to this call alone, so it picks the row. No user is known for such a call,
    // hence the -1 in [Vuser ID].
    EXPECT_EQ(Row("SELECT [Event ID], [End Time], [Value], [Status1], [Vuser ID], [Result ID], [Think Time], "
                  "[Tree Path ID], [Amaximum], [Aminimum], [AsumSq], [Acount] FROM [Event_meter] WHERE "
                  "[Tree Path ID] = " + std::to_string(abc.TreePathId)),
              std::to_string(abc.EventId) + "|10.25|1.5|-1|-1|" + std::to_string(loader->FResultId) + "|0|" +
                  std::to_string(abc.TreePathId) + "|2|1|5|2");
}

TEST_F(ServerBreakdown, J2eeTimesBeforeTheStartAndAfterTheEnd) {
    auto loader = Loaded(SmallRun());
    const TEveReaderReport report = loader->BuildReaderReport();
    // One call at the edge of the run or outside it, with the relative time and the log text
    // expected for it.
    struct Case {
        const char* path;
        double time;
        double timeDiffMs;  // the clock difference of the run
        double written;
        std::string message;  // "" for none
    };
    // A call half a second early is moved to 0 in silence, while one far before the start keeps
    // its negative time and is reported. The clock difference loses its fraction before it is
    // taken off: 12.5 - 2 = 10.5. Near 1.7e9 a double moves in steps of about 2.4e-7, so Start +
    // 0.001 may come back slightly under a millisecond and a bare cut would give 0. The messages
    // show the absolute time, 1700000150.375 as 1700000150.4.
    const Case cases[] = {
        {"early", Start - 0.5, 0, 0.0, ""},
        {"shifted", Start + 12.5, 2999, 10.5, ""},  // 2.999 s cut to 2 s
        // Whole milliseconds that the difference of absolute times holds a little low.
        {"first", Start + 0.001, 0, 0.001, ""},
        {"whole", Start + 37.123, 0, 37.123, ""},
        {"late", Start + 150.375, 0, 150.375,
         "Data is report after scenario end time.'. J2EE Transaction Tree Call. For Transaction - late, Time - "
         "1700000150.4"},
        {"ancient", Start - 2e10, 0, -2e10,
         "Data is report before scenario start time.. J2EE Transaction Tree Call. For Transaction - ancient, Time - "
         "-18300000000"},
    };
    for (const Case& c : cases) {
        // The difference is state of the loader and not of the record, so it is set anew for each
        // case; otherwise the 2999 would shift the later ones too.
        loader->FTimeDiff = c.timeDiffMs;
        TJ2eeTransactionCallRec rec = Call(c.path, c.time, S);
        EXPECT_EQ(report.TransactionCall(report.Context, &rec), 1);
        EXPECT_DOUBLE_EQ(rec.RelativeTime, c.written) << c.path;
    }
    Finish(*loader);
    const std::string log = Log(*loader);
    for (const Case& c : cases) {
        EXPECT_EQ(EventRows("Event_meter", "J2EE Transaction", c.path), 1) << c.path;  // loaded in every case
        if (!c.message.empty()) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
    }
    // These two were adjusted without a word, so their names must not turn up in the log at all.
    EXPECT_EQ(log.find("early"), std::string::npos);
    EXPECT_EQ(log.find("shifted"), std::string::npos);
}

TEST_F(ServerBreakdown, UrlRequestsShareShortBasesAcrossImports) {
    const std::string u1 = "http://shop.example.com/store/catalogue1/department/aisle/shelf/item.jsp";
    const std::string u2 = "http://shop.example.com/store/catalogue2/department/aisle/shelf/item.jsp";
    const std::string u3 = "http://shop.example.com/store/catalogue3/department/aisle/shelf/item.jsp";
    const std::string base = ShortenURL(u1, 40);
    // The test needs URLs that become equal once shortened to 40. Should ShortenURL change so that
    // they differ, it stops here rather than checking a clash that no longer happens.
    ASSERT_EQ(ShortenURL(u2, 40), base);
    ASSERT_EQ(ShortenURL(u3, 40), base);
    {
        // The inner block ends the first loader before the second is made, so what the second
        // knows of the names has to come from the database.
        auto loader = Loaded(SmallRun());
        const TEveReaderReport report = loader->BuildReaderReport();
        // A null host here and an empty one in the repeat must both become the same stored host,
        // while "app1" gets its own.
        TJ2eeUrlRequestRec first = Url(u1.c_str(), nullptr, 5.5, 17, 3);
        TJ2eeUrlRequestRec second = Url(u2.c_str(), "app1", 6.0, 17, 3);
        TJ2eeUrlRequestRec repeat = Url(u1.c_str(), "", 7.0, 17, 3);
        for (TJ2eeUrlRequestRec* rec : {&first, &second, &repeat}) EXPECT_EQ(report.UrlRequest(report.Context, rec), 1);
        Finish(*loader);
        EXPECT_STREQ(first.Host, "Unknown host");
        EXPECT_STREQ(repeat.Host, "Unknown host");
        // The same full URL finds its earlier id, even though another URL with the same short name
        // came in between.
        EXPECT_EQ(first.UrlId, repeat.UrlId);
        EXPECT_EQ(first.AppHostId, repeat.AppHostId);
        EXPECT_NE(first.AppHostId, second.AppHostId);
        EXPECT_EQ(Row("SELECT [URL Name] FROM [URL_map] WHERE [URL ID] = " + std::to_string(first.UrlId)), base);
        // A different URL with a short name already in use gets a number after it, starting at 2.
        EXPECT_EQ(Row("SELECT [URL Name] FROM [URL_map] WHERE [URL ID] = " + std::to_string(second.UrlId)),
                  base + " (2)");
        EXPECT_EQ(Row("SELECT [AppHost Name], [AppHost Location], [AppHost Process] FROM [AppHost] WHERE "
                      "[AppHost ID] = " + std::to_string(first.AppHostId)),
                  "Unknown host|N/A|proc");
        // The parent 3 was passed as a bare number, so only the request's own node, of kind 4, is
        // compared and not the chain above it.
        EXPECT_EQ(TreeChain(first.TreePathId).substr(0, 2), "4:");
        EXPECT_EQ(Row("SELECT [Parent Path ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                      std::to_string(first.TreePathId)), "3");
        // End time 6 belongs to the second request alone. The 17 is the father id of the record,
        // stored as the event.
        EXPECT_EQ(Row("SELECT [URL ID], [End Time], [Value], [Event ID], [Father ID], [Vuser ID], [Result ID], "
                      "[AppHost ID], [Tree Path ID], [Amaximum], [Aminimum], [AsumSq], [Acount] FROM [URL_meter] "
                      "WHERE [End Time] = 6"),
                  std::to_string(second.UrlId) + "|6|0.5|17|-1|-1|" + std::to_string(loader->FResultId) + "|" +
                      std::to_string(second.AppHostId) + "|" + std::to_string(second.TreePathId) + "|1|0.25|1.5|4");
    }
    // A second import into the session continues the counts of the stored short names.
    auto loader = Loaded(ControllerRun({Controller(1011, {Start}), Controller(1004, {"g", 1, Start, 0, "s", "h1"}),
                                        Controller(1012, {Start + 100})},
                                       "second"));
    const TEveReaderReport report = loader->BuildReaderReport();
    // The full URL is new, but its short name was used twice in the first import, so the count
    // must go on to 3 and not start over.
    TJ2eeUrlRequestRec third = Url(u3.c_str(), "app1", 1.0, -1, -1);
    // This URL was stored by the first import and has to be found again with its old number.
    TJ2eeUrlRequestRec known = Url(u2.c_str(), "app1", 2.0, -1, -1);
    EXPECT_EQ(report.UrlRequest(report.Context, &third), 1);
    EXPECT_EQ(report.UrlRequest(report.Context, &known), 1);
    Finish(*loader);
    EXPECT_EQ(Row("SELECT [URL Name] FROM [URL_map] WHERE [URL ID] = " + std::to_string(third.UrlId)), base + " (3)");
    EXPECT_EQ(Row("SELECT [URL Name] FROM [URL_map] WHERE [URL ID] = " + std::to_string(known.UrlId)), base + " (2)");
    // Both imports together hold one row per distinct URL, although five requests were made.
    EXPECT_EQ(Rows("URL_map"), 3);
}

TEST_F(ServerBreakdown, MethodCallsWithAndWithoutSql) {
    auto loader = Loaded(SmallRun());
    const TEveReaderReport report = loader->BuildReaderReport();
    TJ2eeUrlRequestRec url = Url("http://h/u", "app", 3.0, 21, -1);
    // This call comes first because it fills in the URL, host and tree path ids that the method
    // calls read through their pointer to the record.
    ASSERT_EQ(report.UrlRequest(report.Context, &url), 1);
    // Sends one call of the same method and returns the record with its ids. Only the SQL, the URL
    // request and the parent path differ between calls, so differences in the rows come from
    // these.
    auto method = [&](const char* sql, const TJ2eeUrlRequestRec* of, int32_t parent) {
        TJ2eeMethodCallRec rec{};
        rec.Layer = "Servlet";
        rec.Class = "Cart";
        rec.Method = "add";
        rec.Sql = sql;
        rec.UrlRequest = of;
        rec.Time = 4.5;
        rec.Count = 2;
        rec.ParentTreePathId = parent;
        // The total times go to J2EETBD_meter with an average of 3 / 2 = 1.5, the net times to
        // J2EETBD_Net_meter with 1 / 2 = 0.5.
        rec.TotalSum = 3.0, rec.TotalMax = 2.0, rec.TotalMin = 1.0, rec.TotalSumSq = 5.0;
        rec.NetSum = 1.0, rec.NetMax = 0.75, rec.NetMin = 0.25, rec.NetSumSq = 0.625;
        rec.Flag1 = 8;
        rec.Flag2 = 9;
        EXPECT_EQ(report.MethodCall(report.Context, &rec), 1);
        return rec;
    };
    const TJ2eeMethodCallRec plain = method(nullptr, &url, url.TreePathId);
    const TJ2eeMethodCallRec empty = method("", nullptr, 5);
    // The quote, semicolon and dashes would break a statement built by pasting the text in, so
    // this call also covers how the text is stored.
    const TJ2eeMethodCallRec withSql = method("select * from cart where id = ';--'", &url, url.TreePathId);
    // Method ids joined without a separator would merge (1, 12, 3, 4) and (11, 2, 3, 4).
    auto* methods = dynamic_cast<TSba_DbSecondaryTable*>(loader->FindTable("J2EE_Methods"));
    ASSERT_NE(methods, nullptr);
    int32_t ids[2];
    // Without a separator both tuples read "11234", and the second would be taken for the first.
    const int32_t tuples[2][4] = {{1, 12, 3, 4}, {11, 2, 3, 4}};
    for (int i = 0; i < 2; ++i) {
        // The four values go to columns 1 to 4. These rows are put in by hand and have no calls
        // behind them, which is why the row count of J2EE_Methods is not checked below.
        for (int c = 0; c < 4; ++c) methods->SetInt(c + 1, tuples[i][c]);
        ids[i] = methods->WriteRow(false);
    }
    EXPECT_NE(ids[0], ids[1]);
    Finish(*loader);

    // Calls without SQL refer to this fixed row, so a join on the SQL id still finds a partner for
    // them.
    EXPECT_EQ(Row("SELECT [SQL ID], [SQL Name], [SQL Text] FROM [J2EE_SQLs] WHERE [SQL ID] = -1"), "-1|No SQL|");
    // The fixed row and the one real statement: the empty string counts as no SQL and adds no row.
    EXPECT_EQ(Rows("J2EE_SQLs"), 2);
    const std::string sqlMethod = "SELECT [SQL ID] FROM [J2EE_Methods] WHERE [Method ID] = ";
    // The record holds no method id, so it is taken from the node of the call, whose [Msr ID] is
    // the method.
    const std::string plainMethod = Row("SELECT [Msr ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                                        std::to_string(plain.TreePathId));
    EXPECT_EQ(Row(sqlMethod + plainMethod), "-1");
    EXPECT_EQ(plain.TreePathId != empty.TreePathId, true);  // other parents
    // The method node, of kind 2, hangs under the URL node, of kind 4. That one is a root because
    // the URL request was given the parent -1.
    EXPECT_EQ(TreeChain(plain.TreePathId), "2:" + plainMethod + " 4:" + std::to_string(url.UrlId));
    EXPECT_NE(Row(sqlMethod + Row("SELECT [Msr ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                                  std::to_string(withSql.TreePathId))),
              "-1");
    EXPECT_EQ(Rows("J2EETBD_meter"), 3);
    EXPECT_EQ(Rows("J2EETBD_Net_meter"), 3);
    const std::string cols = "[Method ID], [End Time], [Value], [Event ID], [Father ID], [Result ID], [AppHost ID], "
                             "[Tree Path ID], [Amaximum], [Aminimum], [AsumSq], [Acount], [URL ID]";
    const std::string common = plainMethod + "|4.5|";
    // The event 21 is the father id of the URL request, and the host also comes from there; the
    // method record has neither.
    const std::string ofUrl = "|21|-1|" + std::to_string(loader->FResultId) + "|" + std::to_string(url.AppHostId) +
                              "|" + std::to_string(plain.TreePathId) + "|";
    EXPECT_EQ(Row("SELECT " + cols + ", [Method Flag1], [Method Flag2] FROM [J2EETBD_meter] WHERE [Tree Path ID] = " +
                  std::to_string(plain.TreePathId)),
              common + "1.5" + ofUrl + "2|1|5|2|" + std::to_string(url.UrlId) + "|8|9");
    // Same ids as in the row of total times, with the net figures in their place. The two method
    // flags are checked on the total row only.
    EXPECT_EQ(Row("SELECT " + cols + " FROM [J2EETBD_Net_meter] WHERE [Tree Path ID] = " +
                  std::to_string(plain.TreePathId)),
              common + "0.5" + ofUrl + "0.75|0.25|0.625|2|" + std::to_string(url.UrlId));
    // Without a URL request: its three columns are -1.
    EXPECT_EQ(Row("SELECT [Event ID], [AppHost ID], [URL ID] FROM [J2EETBD_meter] WHERE [Tree Path ID] = " +
                  std::to_string(empty.TreePathId)),
              "-1|-1|-1");
}

// ---- SARM

class SarmBreakdown : public ServerBreakdown {
protected:
    // A transaction context of user g/1 (index 0) with its transaction tree path.
    TSarmTransactionContext Context(TSba_DbLoader7& loader, const std::string& name, int32_t vuserIndex) {
        TSarmTransactionContext context;
        context.Name = name;
        // The SARM nodes are later hung under this path, so it has to be a root node of the plain
        // transaction.
        context.TreePathId = loader.TreePath(-1, 0, EventIdOf("Transaction", name));
        context.EndTime = 12.5;
        context.Value = 1.5;
        context.VuserIndex = vuserIndex;
        return context;
    }
    static TSarmAreaRec Area(const char* name, int32_t index, int32_t parent) {
        // The null in the third field stands for a text the area does not have.
        return TSarmAreaRec{"layer", name, nullptr, "i1", "i2", index, parent};
    }
    // A request names its area by index and its click by id; both must be known to the loader when
    // the request arrives. Each of its two times ends up in a table of its own.
    static TSarmRequestRec Request(int32_t area, int32_t click, const char* server, const char* script) {
        TSarmRequestRec rec{};
        rec.AreaIndex = area;
        rec.ClickId = click;
        rec.ServerTime = 0.25;
        rec.NetworkTime = 0.125;
        rec.ServerName = server;
        rec.ScriptName = script;
        return rec;
    }
};

TEST_F(SarmBreakdown, RequestsFindTheirClickAndAreaChain) {
    auto loader = Loaded(SmallRun());
    TSarmTransactionContext context = Context(*loader, "buy", 0);
    // Clicks have to be registered before the requests that refer to them, since a request finds
    // its transaction only through the click id.
    loader->RegisterSarmClick(context, 7, "page", "http://h/page", 0.75);
    loader->RegisterSarmClick(context, 0, "none", "http://h/none", 0.5);  // no click id: nothing
    loader->AddSarmOccurrence(context);
    // The occurrence closes the transaction, so the flag must be off before the context can take
    // the clicks of a next one.
    EXPECT_FALSE(context.ClickRegistered);
    TSarmTransactionContext stranger = Context(*loader, "lost", 99);  // a user the load does not have
    // The click has a valid id, so request 8 below can fail only because of its user.
    loader->RegisterSarmClick(stranger, 8, "other", "http://h/other", 0.5);
    loader->AddSarmOccurrence(stranger);

    // Areas: 0 a root, 1 under it, 2 under a parent never stored, 3 and 4 under each other, and one
    // of the highest index a file can give (kept without room for the indexes below it).
    for (const TSarmAreaRec& area : {Area("root", 0, -1), Area("child", 1, 0), Area("orphan", 2, 5),
                                     Area("ring3", 3, 4), Area("ring4", 4, 3), Area("far", 2147483647, 0)})
        EXPECT_EQ(SarmTransactionCB(&area), 1);
    // A negative index can't name an area and is refused at once, whereas a missing parent shows
    // up only when a request needs the chain.
    const TSarmAreaRec negative = Area("negative", -1, -1);
    EXPECT_EQ(SarmTransactionCB(&negative), -1);

    struct Case {
        const char* what;
        TSarmRequestRec rec;
        int32_t answer;
    };
    // Each refused request has one thing wrong, and everything else in it is valid. The one
    // accepted request leaves out server and script, which also covers their default names. The
    // circle of areas 3 and 4 has to end in an answer and not in an endless climb.
    const Case cases[] = {
        {"click id never seen", Request(1, 99, "srv", "scr"), -1},
        {"no click id", Request(1, 0, "srv", "scr"), -1},
        {"negative area", Request(-1, 7, "srv", "scr"), -1},
        {"area not stored", Request(9, 7, "srv", "scr"), -1},
        {"parent not stored", Request(2, 7, "srv", "scr"), -1},
        {"parents in a circle", Request(3, 7, "srv", "scr"), -1},
        {"user not in the load", Request(1, 8, "srv", "scr"), -1},
        {"valid", Request(1, 7, nullptr, nullptr), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SarmRequestCB(&c.rec), c.answer) << c.what;
    // The clicks and occurrences become rows here, at the end of the load. The test calls it
    // itself because no manager runs this load.
    loader->WriteSarmRows();
    Finish(*loader);

    // One accepted request gives one row in each table; the seven refused ones leave nothing
    // behind.
    EXPECT_EQ(Rows("SARM_meter"), 1);
    EXPECT_EQ(Rows("SARM_Net_meter"), 1);
    const std::string sarmEvent = EventIdText("SARM Transaction", "buy");
    // The click, not the request, supplies both the short and the full name of this entry.
    const std::string request = Id("SELECT [URL ID] FROM [URL_map] WHERE [URL Type] = 'SARM Request' AND "
                                   "[URL Name] = 'page' AND [URL Full Name] = 'http://h/page'");
    const std::string root = Id("SELECT [Area ID] FROM [SARM_Areas] WHERE [SARM Area Name] = 'root'");
    const std::string child = Id("SELECT [Area ID] FROM [SARM_Areas] WHERE [SARM Area Name] = 'child'");
    const std::string user = "SELECT [Group ID], [Vuser ID], [Host ID], [Script ID] FROM ";
    // The table holds a single row, so its path can be read without a condition.
    const int32_t path = Count("SELECT [Tree Path ID] FROM [SARM_meter]");
    // Area nodes from the root down under the request's node, under the SARM transaction.
    EXPECT_EQ(TreeChain(path), "5:" + child + " 5:" + root + " 4:" + request + " 0:" + sarmEvent + " 0:" +
                                   EventIdText("Transaction", "buy"));
    const std::string tail = "|" + Id("SELECT [Siebel Server ID] FROM [Siebel_Servers] WHERE [Siebel Server Name] = "
                                      "'N/A'") +
                             "|" + Id("SELECT [Siebel Script ID] FROM [Siebel_Scripts] WHERE [Siebel Script Name] = "
                                      "'NONE'") +
                             "|" + std::to_string(path) + "|";
    const std::string cols = "[Area ID], [End Time], [Value], [Event ID], [URL ID], [Father ID], [Result ID], "
                             "[Siebel Server ID], [Siebel Script ID], [Tree Path ID], [Amaximum], [Aminimum], "
                             "[AsumSq], [Acount]";
    const std::string head = child + "|12.5|";
    const std::string mid = "|" + sarmEvent + "|" + request + "|-1|" + std::to_string(loader->FResultId);
    // One request is one sample, so average, maximum and minimum are equal and the sum of squares
    // is the plain square: 0.25 squared is 0.0625 for the server, 0.125 squared is 0.015625 for
    // the network.
    EXPECT_EQ(Row("SELECT " + cols + " FROM [SARM_meter]"), head + "0.25" + mid + tail + "0.25|0.25|0.0625|1");
    EXPECT_EQ(Row("SELECT " + cols + " FROM [SARM_Net_meter]"), head + "0.125" + mid + tail + "0.125|0.125|0.015625|1");
    // Compares the user's ids with those of the transaction's own row, so the test does not depend
    // on the numbers the load gave out.
    EXPECT_EQ(Row(user + "[SARM_meter]"), Row(user + "[Event_meter] WHERE [Vuser ID] >= 0 AND [Event ID] = " +
                                              sarmEvent));

    // The end of the load: the click of the existing user and its transaction's occurrence.
    EXPECT_EQ(Rows("URL_meter"), 1);
    // Two steps up from the child area, past the root area, lead to the node of the request.
    const std::string requestPath = Id("SELECT [Parent Path ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                                       Id("SELECT [Parent Path ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                                          std::to_string(path)));
    // The click keeps its own time of 0.75, not the times of the request, and 0.75 squared is
    // 0.5625. Its event is the SARM transaction.
    EXPECT_EQ(Row("SELECT [URL ID], [End Time], [Value], [Event ID], [Father ID], [AppHost ID], [Tree Path ID], "
                  "[Amaximum], [Aminimum], [AsumSq], [Acount] FROM [URL_meter]"),
              request + "|12.5|0.75|" + sarmEvent + "|-1|-1|" + requestPath + "|0.75|0.75|0.5625|1");
    EXPECT_EQ(EventRows("Event_meter", "SARM Transaction", "buy"), 1);
    // The user of this transaction is not in the load, so its occurrence is dropped along with its
    // click.
    EXPECT_EQ(EventRows("Event_meter", "SARM Transaction", "lost"), 0);
    // The occurrence takes time and value from the context: 1.5 squared is 2.25. Its node is the
    // parent of the request node.
    EXPECT_EQ(Row("SELECT [End Time], [Value], [Status1], [Think Time], [Tree Path ID], [Amaximum], [AsumSq], "
                  "[Acount] FROM [Event_meter] WHERE [Event ID] = " + sarmEvent),
              "12.5|1.5|1|0|" + Id("SELECT [Parent Path ID] FROM [MsrsTreePath] WHERE [Tree Path ID] = " +
                                   requestPath) +
                  "|1.5|2.25|1");
}

TEST_F(SarmBreakdown, DisabledSarmWritesNothing) {
    // The switch is written before the loader is set up, so it holds for the whole test.
    session_.WriteProductIni("[General]\nEnableLog=1\n[Data Config]\nAutoLoadConfig=0\nUseAggregation=0\n"
                             "[SarmBd]\nEnabled=0\n");
    auto loader = Loaded(SmallRun());
    TSarmTransactionContext context = Context(*loader, "buy", 0);
    loader->RegisterSarmClick(context, 7, "page", "http://h/page", 0.75);
    loader->AddSarmOccurrence(context);
    const TSarmAreaRec root = Area("root", 0, -1);
    // The same area and request would be accepted with SARM enabled, so the -1 comes from the
    // switch.
    EXPECT_EQ(SarmTransactionCB(&root), -1);
    const TSarmRequestRec request = Request(0, 7, "srv", "scr");
    EXPECT_EQ(SarmRequestCB(&request), -1);
    loader->WriteSarmRows();
    Finish(*loader);
    // The name tables are checked too, since a click could leave an entry in URL_map without
    // giving any row of figures.
    for (const char* table : {"SARM_meter", "SARM_Net_meter", "URL_meter", "SARM_Areas", "URL_map"})
        EXPECT_EQ(Rows(table), 0) << table;
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_map] WHERE [Event Type] = 'SARM Transaction'"), 0);
}

// ---- Damaged records in event files

TEST_F(ServerBreakdown, DamagedRecordsEndTheirFileWithTheCorruptedLine) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    InstallDbLoader7();
    const std::string sbr = SmallRun();
    const std::string folder = session_.Dir().file("ctl") + "/";
    // One damaged file lies in the run's folder and one in its subfolder, so both places are
    // covered.
    std::filesystem::create_directories(folder + "j2ee_bd");
    struct File {
        std::string path;
        uint32_t kind;
        std::string payload;
    };
    // The literal is split because \x takes every hex digit that follows, and "\x01a" would be the
    // single byte 1A. The lengths are given so that zero bytes count as part of the payload.
    const File files[] = {{folder + "host1.eve", eve::KindSarmArea, std::string("\x01" "a", 2)},
                          {folder + "j2ee_bd/j2ee.eve", eve::KindJ2eeMethodCall, std::string(9, '\0')}};
    // A good record before the damaged one and a good one after it show where the reading of a
    // file stops.
    for (const File& f : files) {
        eve::TEveWriter w;
        ASSERT_TRUE(w.Open(f.path, {}));
        w.J2eeTransactionCall("good.call", Start + 5, S);
        w.Raw(f.kind, f.payload);
        w.J2eeTransactionCall("never.read", Start + 6, S);
        ASSERT_TRUE(w.Close());
    }
    TSba_LoaderMgr mgr(false);
    ASSERT_TRUE(mgr.CreateLoader(7, &session_.Db(), dirs_.get()));
    auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr.Loader());
    // The manager made the loader, so the range holder has to be set by hand before the load
    // starts.
    loader->SetRangeHolder(&ranges_);
    mgr.Load(sbr);
    const std::string log = Log(*loader);
    for (const File& f : files) EXPECT_NE(log.find("File :<" + f.path + ">: is corrupted."), std::string::npos) << log;
    // One row from each file: what came before the damage is kept, and a damaged file does not
    // stop the other from being read.
    EXPECT_EQ(EventRows("Event_meter", "J2EE Transaction", "call"), 2);
    EXPECT_EQ(EventRows("Event_meter", "J2EE Transaction", "read"), 0);
}

// ---- A generated run on both database kinds

class ServerBreakdownRun : public ServerBreakdown, public ::testing::WithParamInterface<int> {
protected:
    // The test parameter picks the database kind for the fixture, so the same test runs once on
    // each.
    int Kind() const override { return GetParam(); }
};

TEST_P(ServerBreakdownRun, TheRowsOfTheManifest) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    InstallDbLoader7();
    // The fixed seed makes the run repeatable. The expected counts are taken from the manifest and
    // not written out here.
    const std::string sbr = GenerateRun({"generation=7", "seed=5", "groups=1", "vusers=2", "hosts=1",
                                         "duration=300", "start=1700000000", "eve_datapoints=4",
                                         "eve_transactions=8", "eve_web=2", "server_bd=1"});
    TSba_LoaderMgr mgr(false);
    ASSERT_TRUE(mgr.CreateLoader(7, &session_.Db(), dirs_.get()));
    auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr.Loader());
    ASSERT_NE(loader, nullptr);
    loader->SetRangeHolder(&ranges_);
    mgr.Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);
    for (const char* table : {"Event_meter", "Event_map", "MsrsTreePath", "Breakdown_meter", "URL_map", "URL_meter",
                              "AppHost", "J2EE_Methods", "J2EE_LayerNames", "J2EE_ClassNames", "J2EE_MethodNames",
                              "J2EE_SQLs", "J2EETBD_meter", "J2EETBD_Net_meter", "SARM_Areas", "SARM_meter",
                              "SARM_Net_meter", "Siebel_Servers", "Siebel_Scripts"})
        EXPECT_EQ(Rows(table), manifest_.Count("Tables", table)) << table;
    // The fixed "No SQL" row alone would give 1, so this makes sure that the run has real
    // statements to compare.
    EXPECT_GT(manifest_.Count("ServerBreakdown", "J2EE_SQLs"), 1);
    // The clicks of the downloads tie the SARM requests to their transactions.
    EXPECT_GT(manifest_.Count("SarmClicks", "Count"), 0);
    EXPECT_EQ(Rows("SARM_meter"), manifest_.Count("SarmClicks", "Count"));
    // URL_meter also holds the J2EE URL requests, so the rows that came from clicks are picked by
    // the type of their URL.
    EXPECT_EQ(Count("SELECT Count(*) FROM [URL_meter] AS f INNER JOIN [URL_map] AS m ON f.[URL ID] = m.[URL ID] "
                    "WHERE m.[URL Type] = 'SARM Request'"),
              manifest_.Count("SarmClicks", "Count"));
    EXPECT_EQ(Row("SELECT [SQL Name] FROM [J2EE_SQLs] WHERE [SQL ID] = -1"), "No SQL");
    // The run has exactly one pair of URLs that clash once shortened.
    EXPECT_EQ(Count("SELECT Count(*) FROM [URL_map] WHERE [URL Name] LIKE '% (2)'"), 1);
    EXPECT_EQ(EventRows("Event_meter", "J2EE Transaction", "Missing Transaction Name"), 1);
    // The call before the scenario start is loaded at 0 without a message.
    EXPECT_EQ(Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                    "m.[Event ID] WHERE m.[Event Type] = 'J2EE Transaction' AND f.[End Time] = 0"), 1);
    // Both time messages begin with these words, so one search rules out early and late calls
    // alike.
    EXPECT_EQ(Log(*loader).find("Data is report"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerBreakdownRun, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
