// The chart-view factory over real graphs of a session database of either kind: definition files of
// the chart types through CreateViewFromFile into the real single, overlay, breakdown and multi-display
// windows, template names with and without data in the session through CreateViewFromTemplateName, and
// the messages of a template graph whose window raises while the main window adds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <filesystem>

#include "ChartSessionTest.h"
#include "Dialogs.h"
#include "MainWindowFixture.h"
#include "MainWindowGraphs.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartTemplate.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelateData.h"
#include "SbaMultiDispData.h"
#include "SbaMultiDispFrm.h"
#include "SbaMultiChartData.h"
#include "SbaOverlayData.h"
#include "SbaOverlayForm.h"
#include "SbaSingleChartFrm.h"

namespace sba {
namespace {

using test::Definition;

// Wraps a window class as a creator for the factory's registry. The class is fixed by the template
// argument, so the lambda needs no captures.
template <class T>
TChartWindowCreator CreatorOf() {
    return [](TComponent* owner) -> TSba_ChartView* { return Create<T>(owner); };
}

// A response-time graph that names the session's data it draws: EventType and EventName.
std::string NamedDefinition(const std::string& name, const std::string& eventType, const std::string& eventName) {
    // The two keys go in right after the first line break, so they belong to the section that the
    // definition's first line opens.
    std::string text = Definition(name);
    text.insert(text.find('\n') + 1, "EventType=" + eventType + "\nEventName=" + eventName + "\n");
    return text;
}

// Holds the factory for tests over a real session. The windows are locals of the test bodies and
// are already gone when TearDown empties the cache.
class ChartViewFactoryQueries : public test::TChartSessionTest {
protected:
    void SetUp() override {
        TChartSessionTest::SetUp();
        // The base SetUp can skip or fail without stopping this one, so it is asked before the
        // settings are touched.
        if (IsSkipped() || HasFatalFailure()) return;
        GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor");
    }
    void TearDown() override {
        factory_.ClearCache();
        TChartSessionTest::TearDown();
    }

    TSba_ChartViewFactory factory_;
};

// Each row gives a definition file and what must come of it: the kind of window, the chart type,
// the data class and the number of base graphs. One loop opens them all and branches by the kind
// of window.
TEST_P(ChartViewFactoryQueries, DefinitionFilesOfTheChartTypesOpenInTheirWindows) {
    // The filter asks for an event type named Nothing, which no row of the session has. The graph
    // still opens in the single window, but in its no-data state.
    dir_.write("data/None.def", Definition("None", "NumBasicFilters=1\n") +
                                    "[BasicFilter0]\nDimensionType=Discrete\nDimension=Event Type\n"
                                    "DimensionTableName=Event_map\nValues=Nothing\n");
    // An external-dependency graph with its companion definition beside it.
    std::string ext = Definition("Ext");
    ext.insert(ext.find('\n') + 1, "ChartType=ExtDepend\n");
    dir_.write("data/Ext.def", ext);
    // The companion bears the main file's name with OD added and lies in the same directory.
    dir_.write("data/ExtOD.def", Definition("Hits"));
    const struct {
        std::string file, text;
        uint8_t type;
        const char* window;  // "single", "overlay", "multi", "breakdown", "no data", or nil for no window
        const char* dataClass;
        int graphs;
    } cases[] = {
        {"Resp.def", "", 0, "single", kSingleChartDataClass, 1},
        {"None.def", "", 0, "no data", kSingleChartDataClass, 1},
        {"Corr.def", "[BasicInfo]\nChartType=Correlate\nTitle=C\nTemplateGraphs=Resp,Resp\n", 1, "single",
         kCorrelateDataClass, 2},
        {"Over.def", "[BasicInfo]\nChartType=Overlay\nTitle=O\nTemplateGraphs=Resp,Pct\n", 2, "overlay",
         kOverlayDataClass, 2},
        {"Tile.def", "[BasicInfo]\nChartType=Tile\nTitle=T\nTemplateGraphs=Resp,Resp\n", 3, "overlay",
         kOverlayDataClass, 2},
        {"Schema.def", "[BasicInfo]\nChartType=Schema\nTitle=S\n", 4, nullptr, "", 0},
        {"Ext.def", "", 7, "single", kExtDependDataClass, 1},
        {"Multi.def", "[BasicInfo]\nChartType=MultiDisp\nTitle=M\nTemplateGraphs=Resp,Resp\n", 6, "multi",
         kMultiDispDataClass, 2},
        // The shipped breakdown graphs over a session without breakdown rows: their windows, no data.
        {"J2EETBD_Net.def", "", 6, "multi", kMultiDispDataClass, 2},
        {"Breakdown.def", "", 5, "breakdown", kBreakdownDataClass, 5},
    };
    // Only Breakdown and J2EETBD_Net have a row of their own in the table; the other seven are
    // just put beside them.
    for (const char* shipped : {"Breakdown", "WebPageDownloadTime", "BreakdownBar", "BreakdownLineResponseTime",
                                "BreakdownLine", "BreakdownLineNetworkServer", "J2EETBD_Net", "J2EETBDPerTrx_Net",
                                "J2EETBDPerTrx_Gross"})
        std::filesystem::copy_file(test::BinaryDir() + "/data/" + shipped + ".def",
                                   dir_.file("data/" + std::string(shipped) + ".def"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A row without text names a file that is already in the data directory; a row with text
        // is written to the session directory first.
        const std::string file = c.text.empty() ? dir_.file("data/" + c.file) : dir_.write(c.file, c.text);
        auto window = factory_.CreateViewFromFile(file, {result_});
        // The schema type has no window here: the factory gives null and does not raise.
        if (!c.window) {
            EXPECT_EQ(window, nullptr);
            continue;
        }
        ASSERT_NE(window, nullptr);
        const std::string kind = c.window;
        if (kind == "breakdown") {
            auto* breakdown = dynamic_cast<TSba_BreakdownForm*>(window.get());
            ASSERT_NE(breakdown, nullptr);
            EXPECT_EQ(window->GetChart()->GetChartType(), c.type);
            EXPECT_EQ(window->GetChart()->GetChartData()->ClassName(), c.dataClass);
            EXPECT_EQ(window->GetChart()->GetChartData()->GetGraphCount(), c.graphs);
            EXPECT_TRUE(breakdown->IsNoData());
            // Even without data the breakdown window holds one chart, so an empty list is not the
            // sign of missing data.
            EXPECT_EQ(breakdown->Charts.size(), 1u);
            continue;
        }
        if (kind == "multi") {
            // No call counts in the session: the window shows its no-data display.
            auto* multi = dynamic_cast<TSba_MultiDispForm*>(window.get());
            ASSERT_NE(multi, nullptr);
            EXPECT_EQ(window->GetChart()->GetChartType(), c.type);
            EXPECT_EQ(window->GetChart()->GetChartData()->ClassName(), c.dataClass);
            EXPECT_EQ(window->GetChart()->GetChartData()->GetGraphCount(), c.graphs);
            // The multi-display window leaves its displays unbuilt when there is nothing to show,
            // and its label takes their place.
            EXPECT_FALSE(multi->Built);
            EXPECT_TRUE(multi->NoDataLabel->Visible());
            continue;
        }
        // Both casts are tried, and the one that the row asks for must succeed. Correlate and
        // external-dependency charts share the single window with plain ones, while overlay and
        // tile share the overlay window.
        auto* single = dynamic_cast<TSba_SingleChartForm*>(window.get());
        auto* overlay = dynamic_cast<TSba_OverlayChartForm*>(window.get());
        EXPECT_NE(kind == "overlay" ? static_cast<void*>(overlay) : static_cast<void*>(single), nullptr);
        TSba_ChartForm* form = single ? static_cast<TSba_ChartForm*>(single) : overlay;
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->IsNoData(), kind == "no data");
        // A window without data is of the same class as one with data, so only its flag is checked
        // and no series are required of it.
        if (kind != "no data") {
            EXPECT_GT(form->MainChart->SeriesCount(), 0);
        }
        TSba_ChartData* data = window->GetChart()->GetChartData();
        EXPECT_EQ(window->GetChart()->GetChartType(), c.type);
        EXPECT_EQ(data->ClassName(), c.dataClass);
        EXPECT_EQ(data->GetGraphCount(), c.graphs);
    }
}

// A template name gives a window only when the session has data for the names in its definition.
// The login name matches as it stands and through log*, while logout and an empty name match
// nothing.
TEST_P(ChartViewFactoryQueries, TemplateNamesWithoutDataInTheSessionGiveNil) {
    const struct {
        std::string eventType, eventName;
        bool window;
    } cases[] = {
        {"Transaction", "login", true},
        {"Transaction", "log*", true},
        {"Transaction", "logout", false},
        {"WANEmulation", "*DimName=Event_meter;\"End Time\"", false},
        {"Transaction", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eventType + " " + c.eventName);
        dir_.write("data/Named.def", NamedDefinition("Named", c.eventType, c.eventName));
        auto window = factory_.CreateViewFromTemplateName("Named", {result_});
        // Compares both ways: a window where none is due fails just as a missing one does.
        EXPECT_EQ(window != nullptr, c.window);
        if (window) {
            ASSERT_NE(dynamic_cast<TSba_SingleChartForm*>(window.get()), nullptr);
            EXPECT_GT(dynamic_cast<TSba_SingleChartForm*>(window.get())->MainChart->SeriesCount(), 0);
        }
        // Every round writes different text under the same name, so a template kept from the round
        // before would hide the new one.
        factory_.ClearCache();
    }
}

// A definition file that lacks a part its graph needs, or holds a bad one, opens no window: the
// reason names the part and the file.
TEST_P(ChartViewFactoryQueries, DefinitionFilesThatLackAPartNameItWithTheFile) {
    const std::string whole = Definition("Bad");
    // Swaps the first occurrence of a part for other text. If the part is not there, find gives
    // npos and replace throws, so a changed base definition stops the test instead of passing
    // through whole.
    const auto changed = [&](const std::string& part, const std::string& by) {
        std::string text = whole;
        text.replace(text.find(part), part.size(), by);
        return text;
    };
    // Each row spoils one thing: a key dropped, a section renamed so that its keys are no longer
    // found under it, a display type that does not exist, and the group-by and granularity keys
    // taken out in favour of a bar display.
    const struct {
        std::string text, says;
    } cases[] = {
        {changed("NumSelectStrings=1\n", ""), "NumSelectStrings not defined in "},
        {changed("[SelectString0]\n", "[Other]\n"), "SelectString0 not defined in "},
        {changed("DefaultDisplayType=Line\n", "DefaultDisplayType=Curve\n"), "DefaultDisplayType not valid in "},
        {changed("BasicGroupBy=Transaction Name\nHasGranularity=1\nTimeBasedXAxis=1\n", "DefaultDisplayType=Bar\n"),
         "Granularity or group-by not defined in "},
    };
    const std::string file = dir_.file("data/Bad.def");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        dir_.write("data/Bad.def", c.text);
        std::string why;
        EXPECT_EQ(factory_.CreateViewFromFile(file, {result_}, &why), nullptr);
        // The text is compared whole, so the full path must follow the reason directly, as in the
        // words NumSelectStrings not defined in, then the path of Bad.def.
        EXPECT_EQ(why, c.says + file);
        // All rows use the same path, so the factory must forget the file before the next text is
        // written to it.
        factory_.ClearCache();
    }
}

// A single window whose first menu request (while the main window shows it) raises E.
template <class E>
class TRaisingSingleForm : public TSba_SingleChartForm {
public:
    using TSba_SingleChartForm::TSba_SingleChartForm;
    // The flag is cleared before the throw, so just the first request fails. Later ones, such as
    // those made while the tab stays open or is taken down, reach the real menu.
    TMainMenu* GetMainMenu() override {
        if (raise_) {
            raise_ = false;
            throw E("Settings");
        }
        return TSba_SingleChartForm::GetMainMenu();
    }

private:
    bool raise_ = true;
};

// The same bare word, Settings, is thrown as three exception types. The two definition-file types
// get a sentence built around it, and the plain one is shown as it is.
TEST_P(ChartViewFactoryQueries, AnErrorWhileAddingATemplateGraphIsShown) {
    const std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(dir_.file("data/Resp.def"));
    const struct {
        TChartWindowCreator Creator;
        std::string Text;
    } cases[] = {
        {CreatorOf<TRaisingSingleForm<EIniDataMissingException>>(),
         "Error in graph definition file. Section for Settings missing"},
        {CreatorOf<TRaisingSingleForm<EBadIniData>>(), "Graph defintion file is missing Settings"},
        {CreatorOf<TRaisingSingleForm<Exception>>(), "Settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Registering returns the creator that was there before. It is kept because the registry
        // outlives the test, and other tests need the real single window.
        const TChartWindowCreator saved = RegisterChartWindowCreator(TChartWindowKind::Single, c.Creator);
        test::TMainWindowFixture f;
        // The main window opens graphs through its own factory pointer, so it is pointed at the
        // one whose cache this test clears.
        f.Main.ChartViewFactory = &factory_;
        std::vector<std::string> shown;
        {
            // Records the text of each dialog and answers OK. The inner block ends the hook as
            // soon as the graph has been added.
            TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t { return shown.push_back(r.Text), IDOK; });
            AddGraphFromTemplate(&f.Main, *tmpl, {result_});
        }
        RegisterChartWindowCreator(TChartWindowKind::Single, saved);
        // Comparing the whole list also shows that the error was reported once and no other dialog
        // came up.
        EXPECT_EQ(shown, std::vector<std::string>{c.Text});
        // The error must not leave the main window busy, and the graphs count as changed because
        // the tab was added before the window raised.
        EXPECT_FALSE(f.Main.Busy);
        EXPECT_TRUE(f.Main.GraphsChanged);
        // The tab and its node stay, and go with the fixture.
        EXPECT_EQ(f.PageCaptions(), std::vector<std::string>{"Resp"});
        EXPECT_EQ(f.NodeTexts(), std::vector<std::string>{"Resp"});
        // The next round uses the same template with another creator, so it starts from an empty
        // cache.
        factory_.ClearCache();
    }
}

// The parameter picks the kind of session database, and the generated name shows in the test's
// name which kind failed.
INSTANTIATE_TEST_SUITE_P(Kinds, ChartViewFactoryQueries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "Jet"; });

}  // namespace
}  // namespace sba
