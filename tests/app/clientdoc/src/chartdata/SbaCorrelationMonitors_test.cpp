// The correlation monitors offered to a graph: candidates listed directly and through groups, the
// unchecked count, and the keys of a monitor's definition that refuse it.
#include <gtest/gtest.h>

#include <string>

#include "IniFiles.h"
#include "Registry.h"
#include "SbaConstants.h"
#include "SbaCorrelationMonitors.h"
#include "SbaSettings.h"
#include "SmartAnalysisHook.h"
#include "TestChartData.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Names "Own" as the chart's template, so the loader has to leave that candidate out although
// Own.def exists and has a title.
class OwnTemplateChartData : public test::TTestChartData {
public:
    void GetTemplateNames(TStringList& lines) override {
        lines.Clear();
        lines.Add("Own");
    }
};

// extraBasic lands in [BasicInfo], extraDefs in [Graph Definitions]. A non-empty extraBasic must
// end in a newline, because the next section header follows it directly.
std::string Monitor(const std::string& title, const std::string& extraBasic = "", const std::string& extraDefs = "") {
    return "[BasicInfo]\nTitle=" + title + "\n" + extraBasic + "[Graph Definitions]\n" + extraDefs;
}

class CorrelationMonitors : public ::testing::Test {
protected:
    // The settings file and DataPath are written before GetGeneralSettingsIni runs, so that it
    // finds the settings of this directory.
    CorrelationMonitors() : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")) {
        dir_.write("data/GeneralSettings.txt", "[Web]\nNumGraphs=3\nGraph0=Hits\nGraph1=\nGraph2=Pages\n");
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", dir_.file("data") + "/");
        GetGeneralSettingsIni(true);
        dir_.write("data/Hits.def", Monitor("Hits per Second"));
        dir_.write("data/Pages.def", Monitor("Pages"));
        dir_.write("data/Own.def", Monitor("Own graph"));
        dir_.write("data/Untitled.def", Monitor(""));
        dir_.write("data/Excluded.def", Monitor("Excluded", "", "IncludeInAutoCorr=0\n"));
        dir_.write("data/NotTimed.def", Monitor("Not timed", "", "TimeBasedXAxis=0\n"));
        dir_.write("data/Coarse.def", Monitor("No granularity", "", "HasGranularity=0\n"));
        dir_.write("data/Errors.def", Monitor("Errors", "EventType=Error\n"));
    }
    ~CorrelationMonitors() override { FreeSettingsIniFiles(); }

    void WriteMonitors(const std::string& text) { dir_.write("data/CorrMons.txt", text); }
    bool Load() { return LoadCorrelationMonitors(data_, unchecked_, names_, titles_); }

    // Must stay declared ahead of registry_, whose initializer already asks it for a path.
    test::TempDir dir_;
    test::ScopedEnv registry_;
    OwnTemplateChartData data_;
    // -1 can be told from the 0 that a load writes, so a test sees whether the count was touched.
    int32_t unchecked_ = -1;
    TStringList names_, titles_;
};

TEST_F(CorrelationMonitors, MissingFileChangesNothing) {
    names_.Add("kept");
    EXPECT_FALSE(Load());
    EXPECT_EQ(unchecked_, -1);
    EXPECT_EQ(names_.Count(), 1);
}

// With the file present the count is reset to 0, unlike with a missing file, though the result is
// false as well. The second text has a blank name and a group without a section in the settings,
// which together give no candidate.
TEST_F(CorrelationMonitors, NoCandidatesGiveFalse) {
    for (const char* text : {"[Correlation Monitors]\nNumOfGraphs=0\n",
                             "[Correlation Monitors]\nNumOfGraphs=2\nGraph0=\n[Correlation Groups]\nNumOfGroups=1\nGroup0=Nowhere\n"}) {
        // Without this reset the 0 from the first text would satisfy the check for the second.
        unchecked_ = -1;
        WriteMonitors(text);
        EXPECT_FALSE(Load()) << text;
        EXPECT_EQ(unchecked_, 0) << text;
        EXPECT_EQ(names_.Count(), 0) << text;
    }
}

// Web expands to Hits, a blank and Pages. Hits is already present through Graph0 and Own is the
// chart's own template, so Hits and Pages remain, the direct candidate first.
TEST_F(CorrelationMonitors, GroupMemberListedTwiceIsOfferedOnce) {
    WriteMonitors("[Correlation Monitors]\nNumOfGraphs=2\nGraph0=Hits\nGraph1=Own\n"
                  "[Correlation Groups]\nNumOfGroups=1\nGroup0=Web\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(names_.CommaText(), "Hits,Pages");
    EXPECT_EQ(titles_.CommaText(), "\"Hits per Second\",Pages");
}

TEST_F(CorrelationMonitors, RejectedMonitorsAndUncheckedCount) {
    // The second candidate is rejected: only the first counts as unchecked.
    WriteMonitors("[Correlation Monitors]\nNumOfGraphs=10\nNumUnCheckedGraphs=2\nGraph0=Hits\nGraph1=Untitled\n"
                  "Graph2=Excluded\nGraph3=NotTimed\nGraph4=Coarse\nGraph5=Errors\nGraph6=Missing\nGraph7=Own\n"
                  "Graph8=../data/Pages\nGraph9=Pages\n");
    ASSERT_TRUE(Load());
    // Errors is refused: the graph has no session whose metadata holds that event type.
    EXPECT_EQ(names_.CommaText(), "Hits,Pages");
    // NumUnCheckedGraphs=2 covers Graph0 and Graph1 by their place in the file. Untitled is
    // refused, so 2 drops to 1, and Pages from Graph9 does not move up into the free place.
    EXPECT_EQ(unchecked_, 1);
}

// The result tells that candidates were listed, not that one was accepted, so a caller has to look
// at the list for that.
TEST_F(CorrelationMonitors, NoAcceptedMonitorStillTrue) {
    WriteMonitors("[Correlation Monitors]\nNumOfGraphs=2\nNumUnCheckedGraphs=2\nGraph0=Own\nGraph1=Missing\n");
    EXPECT_TRUE(Load());
    EXPECT_EQ(names_.Count(), 0);
    EXPECT_EQ(unchecked_, 0);
}

TEST(ShippedCorrelationMonitors, SettingsAndMonitorsExist) {
    TMemIniFile ini(test::SourceDir() + "/data/CorrMons.txt");
    EXPECT_EQ(ini.ReadInteger("CorrGranularity", "CorrGranularity", 0), 5);
    EXPECT_EQ(ini.ReadInteger("CorrTopMeasurements", "CorrTopMeasurements", 0), 5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("CorrGoodValue", "CorrGoodValue", 0), 0.5);
    const int32_t n = ini.ReadInteger("Correlation Monitors", "NumOfGraphs", 0);
    // With a count of 0 the loop below would pass without checking anything.
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = ini.ReadString("Correlation Monitors", "Graph" + std::to_string(i), "");
        TMemIniFile def(test::SourceDir() + "/data/" + name + ".def");
        EXPECT_FALSE(def.ReadString("BasicInfo", "Title", "").empty()) << name;
    }
}

TEST(SmartAnalysisValues, ThroughTheInstalledDocument) {
    test::TTestChartData chart;
    // Starts filled, so the emptiness check proves that the call clears the matrix.
    TSba_CorrMat matrix(2, TSba_CorrVec(2));
    GetSmartAnalysisValues(chart, false, matrix);
    EXPECT_TRUE(matrix.empty());  // no document installed

    // Static, because a lambda without captures can still reach static locals.
    static TSba_ChartData* asked = nullptr;
    static bool little = false;
    SetSmartAnalysisMatrixFunction([](TSba_ChartData& data, TStringList* littleData, TSba_CorrMat& m) {
        asked = &data;
        little = littleData != nullptr;
        if (littleData) littleData->Add("Few");
        EXPECT_TRUE(m.empty());
        m.assign(3, TSba_CorrVec(3));
        m[1][2].R = 0.75;
    });
    // Filled again, so the check inside the function proves that the matrix is emptied before the
    // function is called.
    matrix.assign(1, TSba_CorrVec(1));
    GetSmartAnalysisValues(chart, true, matrix);
    // Uninstalled before the assertions: a failing ASSERT returns at once and would otherwise
    // leave the function in place for later tests.
    SetSmartAnalysisMatrixFunction(nullptr);
    EXPECT_EQ(asked, &chart);
    EXPECT_TRUE(little);
    ASSERT_EQ(matrix.size(), 3u);
    EXPECT_EQ(matrix[1][2].R, 0.75);

    SetSmartAnalysisMatrixFunction([](TSba_ChartData&, TStringList* littleData, TSba_CorrMat&) {
        if (littleData) littleData->Add("Few");
    });
    TStringList names;
    // Must be gone afterwards: the list is emptied before the function's names arrive in it.
    names.Add("stale");
    GetSmartAnalysisValues(chart, names, matrix);
    SetSmartAnalysisMatrixFunction(nullptr);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names[0], "Few");
}

}  // namespace
}  // namespace sba
