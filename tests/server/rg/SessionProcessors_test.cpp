// The session processors of caption/value tables over the server's generated-run session: result
// files, the scenario summary from the evaluated summary report, and the scheduler's times.
#include <gtest/gtest.h>

#include <algorithm>


#include "DateTime.h"
#include "RG_InstProcessors.h"
#include "RG_XmlDocument.h"
#include "RegionalSettings.h"
#include "ReportProcessorRefs.h"
#include "SafeCall.h"
#include "XPathTexts.h"
#include "SbaChartFactory.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaDatabaseDataModule.h"
#include "ScenarioDoc.h"
#include "SbaChartViewFactory.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "SbaSummaryData.h"
#include "Sba_UINamesMap.h"
#include "SessionFixture.h"
#include "SessionProcessorRun.h"

namespace sba {
namespace {

using Texts = std::vector<std::string>;

using test::XPathTexts;

// Runs each processor against the server session that other tests use too, so the fixture saves
// the fields its tests overwrite and restores them afterwards. The processors get their input
// through global pointers, which SetUp or the test sets and which must not outlive what they point
// to.
class SessionProcessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = &test::ServerSession();
        UINamesMapInitialize();
        UINamesMap()->Load(session_->DataDir() + "RG_UINames.ini");
        ResultManagerRef = session_->Data.get();
        // The values are assigned by position, so their order has to match the members of saved_:
        // file, format, start, end.
        saved_ = {session_->Data->SessionFile, session_->Data->TimeFormat, session_->Data->SessionStartAbs,
                  session_->Data->SessionEndAbs};
        paths_.Assign(session_->Data->ResultPaths);
    }
    // TearDown also runs after a failed ASSERT, so tests may change these fields without restoring
    // them. Anything else a test changes, such as the date separator or the scenario summary, it
    // has to put back itself.
    void TearDown() override {
        TSba_ResultMgr& d = *session_->Data;
        d.SessionFile = saved_.file;
        d.TimeFormat = saved_.format;
        d.SessionStartAbs = saved_.start;
        d.SessionEndAbs = saved_.end;
        d.ResultPaths.Assign(paths_);
        ResultManagerRef = nullptr;
        SummaryDataRef = nullptr;
        UINamesMapFinalize();
    }
    static HRESULT Run(const std::string& name, std::string& out) { return test::RunSessionProcessor(name, out); }
    // The shape shared by the caption/value processors: two columns and no header row. The list
    // processors, such as Scripts, use another table style and do have a header.
    static void ExpectCaptionValueTable(const std::string& out) {
        EXPECT_EQ(XPathTexts(out, "/section/informaltable/@TabStyle"), Texts{"2"});
        EXPECT_EQ(XPathTexts(out, "/section/informaltable/tgroup/@cols"), Texts{"2"});
        EXPECT_TRUE(XPathTexts(out, "//thead").empty());
    }

    test::TServerSession* session_ = nullptr;
    struct {
        std::string file;
        int32_t format, start, end;
    } saved_;
    TStringList paths_;
};

TEST_F(SessionProcessorsTest, ResultFilesNameTheScenarioTheResultsAndTheSession) {
    TSba_ResultMgr& d = *session_->Data;
    const std::string longPath = "/runs/" + std::string(64, 'p');  // 70 characters
    struct Case {
        std::vector<std::string> results;
        bool saved;
        Texts resultEntries;
    };
    // Only the first row of the results carries the caption and the later ones leave it empty,
    // whether they hold another result or the rest of a long path. The 70 characters are split
    // into 50 and 20. An empty list still gives one row, with "N/A".
    const Case cases[] = {
        {{"/r1"}, false, {"Results:", "/r1"}},
        {{"/r1", "/r2", "/r3"}, true, {"Results:", "/r1", "", "/r2", "", "/r3"}},
        {{longPath}, true, {"Results:", longPath.substr(0, 50), "", longPath.substr(50)}},
        {{}, true, {"Results:", "N/A"}}};
    for (const Case& c : cases) {
        d.ResultPaths.Clear();
        for (const std::string& p : c.results) d.ResultPaths.Add(p);
        // A session file equal to the working path stands for a session that was not saved; the
        // table then shows "Session1.sba" instead of a path.
        d.SessionFile = c.saved ? session_->Dir().file("saved/named.sba") : d.WorkingPath;
        std::string out;
        ASSERT_EQ(Run("ResultFiles", out), S_OK) << TakeErrorInfoTexts().description;
        ExpectCaptionValueTable(out);
        const Texts entries = XPathTexts(out, "//tbody/row/entry");
        // The slice below drops two entries at each end, so with fewer than four its iterators
        // would cross.
        ASSERT_GE(entries.size(), 4u);
        EXPECT_EQ(entries[0], "Scenario:");
        EXPECT_FALSE(entries[1].empty()) << "the scenario of the generated run";
        EXPECT_EQ(Texts(entries.begin() + 2, entries.end() - 2), c.resultEntries);
        EXPECT_EQ(entries[entries.size() - 2], "Session:");
        EXPECT_EQ(entries.back(), c.saved ? d.SessionFile : "Session1.sba");
    }
}

TEST_F(SessionProcessorsTest, TheScenarioSummaryTakesItsValuesFromTheEvaluatedSummary) {
    std::string out;
    // This relies on SummaryDataRef being null, as neither SetUp nor an earlier test leaves it
    // set. Without a summary the processor answers S_FALSE and adds no table.
    EXPECT_EQ(Run("ScenarioSummary", out), S_FALSE) << "no summary";
    EXPECT_TRUE(XPathTexts(out, "//informaltable").empty());

    // Declared before both summaries, which keep a plain pointer to it, so it is destroyed after
    // them.
    TSba_ChartFactory factory;
    TSba_SummaryData shipped(session_->Result, session_->DataDir() + "AnalysisSummary.asc");
    shipped.ChartFactory = &factory;
    shipped.BuildData();
    shipped.Calculate();
    SummaryDataRef = &shipped;
    ASSERT_EQ(Run("ScenarioSummary", out), S_OK) << TakeErrorInfoTexts().description;
    ExpectCaptionValueTable(out);
    // Four rows of two entries, flattened in document order: captions stand at the even indexes
    // and their values at the odd ones.
    const Texts entries = XPathTexts(out, "//tbody/row/entry");
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ((Texts{entries[0], entries[2], entries[4], entries[6]}),
              (Texts{"Duration:", "Maximum Running Vusers:", "Total Throughput (bytes):", "Total Hits:"}));
    for (size_t i = 1; i < 8; i += 2) EXPECT_NE(entries[i], "N/A") << entries[i - 1];
    // find_first_not_of gives npos when no character other than a digit occurs, so a decimal point
    // or a thousands separator would fail here.
    EXPECT_EQ(entries[3].find_first_not_of("0123456789"), std::string::npos) << "no decimals: " << entries[3];

    // A label followed by a field of another kind keeps "N/A"; a later matching line wins.
    const std::string file = session_->Dir().write(
        "summary.asc",
        "[SummaryData]\nNumberOfLine=3\n"
        "[Line0]\nFieldCount=2\n[Line0_Field0]\nFieldName=Duration:\nFieldType=3\n"
        "[Line0_Field1]\nFieldName=Total Hits:\nFieldType=3\n"
        "[Line1]\nFieldCount=2\n[Line1_Field0]\nFieldName=Total Hits:\nFieldType=3\n"
        "[Line1_Field1]\nFieldName=x\nFieldType=3\n"
        "[Line2]\nFieldCount=1\n[Line2_Field0]\nFieldName=Total Hits:\nFieldType=3\n");
    TSba_SummaryData handmade(session_->Result, file);
    handmade.ChartFactory = &factory;
    // None of the four captions gets a value from this definition: two have no line at all,
    // "Duration:" is followed by another label, and the last "Total Hits:" has no field after it.
    // Each therefore stays "N/A".
    handmade.BuildData();
    SummaryDataRef = &handmade;
    ASSERT_EQ(Run("ScenarioSummary", out), S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "//tbody/row/entry[2]"), (Texts{"N/A", "N/A", "N/A", "N/A"}));
    // Cleared while handmade still exists; TearDown runs only after the test's locals are gone.
    SummaryDataRef = nullptr;
}

TEST_F(SessionProcessorsTest, TheSchedulerShowsTheCalendarTimesInTheSessionsFormat) {
    TSba_ResultMgr& d = *session_->Data;
    // The date counts whole days and the time is a fraction of a day, so their sum is one moment,
    // which is then turned into Unix seconds.
    const int32_t july21 = static_cast<int32_t>(DateTimeToUnix(EncodeDate(2004, 7, 21) + EncodeTime(13, 5, 9, 0)));
    struct Case {
        int32_t format, start;
        char dateSeparator;
        const char* started;
    };
    // A start of 0 is shown as day zero of the date type, 30/12/1899, and not as 1970. Format 0
    // puts the day first and format 1 the month; the last case shows that the separator follows
    // the regional settings.
    const Case cases[] = {{0, 0, '/', "30/12/1899     00:00:00"},
                          {1, july21, '/', "07/21/2004     13:05:09"},
                          {0, july21, '.', "21.07.2004     13:05:09"}};
    for (const Case& c : cases) {
        d.TimeFormat = c.format;
        d.SessionStartAbs = c.start;
        RegionalSettings().SetDateSeparator(c.dateSeparator);
        std::string out;
        ASSERT_EQ(Run("SchedulerInfo", out), S_OK) << TakeErrorInfoTexts().description;
        // The separator belongs to the shared regional settings, not to the session, so it is
        // reset here and not in TearDown.
        RegionalSettings().SetDateSeparator('/');
        ExpectCaptionValueTable(out);
        EXPECT_EQ(XPathTexts(out, "//tbody/row[1]/entry"), (Texts{"Started on:", c.started}));
    }
    std::string out;
    ASSERT_EQ(Run("SchedulerInfo", out), S_OK);
    EXPECT_EQ(XPathTexts(out, "//tbody/row/entry[1]"),
              (Texts{"Started on:", "Ended on:", "Duration:", "Load Behavior:"}));
    TSba_Result& first = *session_->Result;
    // A copy by value, so the changes below do not touch it and the whole summary can be put back
    // in one assignment.
    const TSba_ScenarioSummaryInfo kept = first.ScenarioSummary;
    first.ScenarioSummary.LoadBehavior.clear();
    first.ScenarioSummary.ScenarioDuration = "00:05:00";
    ASSERT_EQ(Run("SchedulerInfo", out), S_OK);
    first.ScenarioSummary = kept;
    // The duration is shown as the result's text gives it, while an empty load behavior turns into
    // "N/A".
    EXPECT_EQ(XPathTexts(out, "//tbody/row[3]/entry[2]"), Texts{"00:05:00"});
    EXPECT_EQ(XPathTexts(out, "//tbody/row[4]/entry[2]"), Texts{"N/A"});
}

TEST_F(SessionProcessorsTest, TopTransactionsAreTheSlowestThreeOfTheShippedDefinition) {
    TSba_ChartViewFactory factory;
    ChartViewFactoryRef = &factory;
    std::string out;
    const HRESULT hr = Run("TopTransactions", out);
    // The factory is a local of this test and TearDown does not clear this pointer, so it is reset
    // before the first ASSERT that could end the test.
    ChartViewFactoryRef = nullptr;
    ASSERT_EQ(hr, S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(factory.ChartFactory().CacheCount(), 0) << "its graphs never enter the cache";
    EXPECT_EQ(XPathTexts(out, "/section/informaltable/@TabStyle"), Texts{"1"});
    EXPECT_EQ(XPathTexts(out, "//tgroup/@cols"), Texts{"3"});
    EXPECT_EQ(XPathTexts(out, "//thead/row/entry"), (Texts{"Transaction Name", "Average", "Passed"}));
    const Texts averages = XPathTexts(out, "//tbody/row/entry[2]");
    ASSERT_FALSE(averages.empty());
    // Three is the upper limit; a run with fewer transactions gives fewer rows.
    EXPECT_LE(averages.size(), 3u);
    // The averages are compared as numbers, because as text "9" would rank above "10". Equal
    // neighbours are allowed.
    for (size_t i = 1; i < averages.size(); ++i)
        EXPECT_GE(StrToFloat(averages[i - 1]), StrToFloat(averages[i])) << "the slowest first";
    // One entry in each row carries an alignment, although the row has three.
    EXPECT_EQ(XPathTexts(out, "//tbody/row/entry/@align"), Texts(averages.size(), "Left"));
}

TEST_F(SessionProcessorsTest, ScriptsAreTheRunsDistinctScriptPaths) {
    std::string out;
    ASSERT_EQ(Run("Scripts", out), S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "/section/informaltable/@TabStyle"), Texts{"1"});
    EXPECT_EQ(XPathTexts(out, "//tgroup/@cols"), Texts{"3"});
    EXPECT_EQ(XPathTexts(out, "//thead/row/entry"), (Texts{"Script Name", "Script Type", "Script Path"}));
    // The expected paths come straight from the database. The join with the events keeps only
    // scripts that have events, and DISTINCT gives each path once.
    TMatrix paths;
    session_->Data->GetMetadataInfo()->MetadataModule()->QueryToArray(
        "SELECT DISTINCT RTSInfo.[PathToScript] FROM RTSInfo, VuserEvent_meter WHERE "
        "RTSInfo.[Script ID] = VuserEvent_meter.[Script ID]",
        paths);
    Texts expected;
    // The table shows paths with doubled backslashes collapsed, so the stored paths are brought to
    // the same form before the comparison.
    for (const auto& row : paths) expected.push_back(CollapseDoubleBackslashes(row.at(0)));
    Texts shown = XPathTexts(out, "//tbody/row/entry[3]");
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    // Without this check two empty lists would compare equal and the test would pass with nothing
    // shown.
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(XPathTexts(out, "//tbody/row/entry/@align"), Texts(3 * shown.size(), "Left"));

    // Every script item has its row's data; the temporary table is gone.
    TAdoConnection& connection = session_->Data->GetDatabase()->Connection();
    // The names are read before Build runs, so a table it left behind would make the lists differ
    // at the end.
    const std::vector<std::string> before = connection.GetTableNames();
    TSba_ScenarioDoc doc(*session_->Data);
    std::vector<const TScenarioItem*> scripts;
    CollectScripts(doc.Build(), scripts);
    ASSERT_FALSE(scripts.empty());
    for (const TScenarioItem* s : scripts) {
        EXPECT_EQ(s->FParent->FKind, kScenarioGroup);
        EXPECT_EQ(s->FParent->FParent->FKind, kScenarioResult);
        EXPECT_FALSE(s->FScriptName.empty());
    }
    EXPECT_EQ(connection.GetTableNames(), before);
}

}  // namespace
}  // namespace sba
