// Display options of the graph window: the subtitle naming the value types shown, the 3D settings,
// the rules of the display-settings entries and the settings saved with a graph definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartFormUIRules.h"
#include "ColorTable.h"
#include "FakeChartData.h"
#include "IniFiles.h"
#include "SbaChartForm.h"
#include "SbaConstants.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeInfoSpec;
using test::TTestChartForm;

// Fields not named here keep their defaults, so two results differ only in the type, the values
// and the flag passed in.
TDisplayOptions Options(TDisplayType type, TValueTypeSet values, bool isMsr = false) {
    TDisplayOptions o;
    o.DisplayType = type;
    o.Values = values;
    o.IsMsr = isMsr;
    return o;
}

// A subtitle is written only if the current options differ from the defaults, the type is not one
// of the line or point types, and at least one value is shown. The names come in a fixed order,
// minimum, maximum, average, STD, count, sum, whatever the order in the set. The difference need
// not be in the values: a changed flag alone gives "Showing - Average".
TEST(ChartFormDisplay, SubtitleNamesTheValueTypesOfChangedNonLineGraphs) {
    InitSbaConstants();
    struct Case {
        const char* name;
        TDisplayOptions defaults, current;
        std::vector<std::string> subtitle;
    };
    const TDisplayOptions barDefaults = Options(sbBar, {vtAvg});
    TDisplayOptions textOnly = barDefaults;
    // The list of offered types is no part of the comparison, so this copy still counts as equal
    // to the defaults.
    textOnly.SDisplayTypes = {sbBar, sbLine};
    const std::vector<Case> cases = {
        {"bar showing min and avg", barDefaults, Options(sbBar, {vtAvg, vtMin}), {"Showing - Minimum,Average"}},
        {"all six in order", barDefaults, Options(sbBar, {vtSum, vtCount, vtStd, vtAvg, vtMax, vtMin}),
         {"Showing - Minimum,Maximum,Average,STD,Count,Sum"}},
        {"only a flag differs", barDefaults, Options(sbBar, {vtAvg}, true), {"Showing - Average"}},
        {"equal options", barDefaults, barDefaults, {}},
        {"only the offered types differ", barDefaults, textOnly, {}},
        {"line", Options(sbLine, {vtAvg}), Options(sbLine, {vtMin, vtMax}), {}},
        {"point", Options(sbScatter, {vtAvg}), Options(sbScatter, {vtMin}), {}},
        {"line without points", Options(sbNoPoints, {vtAvg}), Options(sbNoPoints, {vtMin}), {}},
        {"changed without values", barDefaults, Options(sbPie, {}), {}},
        {"pie", Options(sbPie, {vtAvg}), Options(sbPie, {vtMax}), {"Showing - Maximum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChart chart;
        // The title gets a font of its own, so that the comparison below shows the subtitle took
        // it over.
        chart.Title.Font.Height = -17;
        chart.Title.Font.Name = "Tahoma";
        // A line is already there, so the cases without a subtitle also prove that an old one is
        // cleared.
        chart.SubTitle.Text = {"old line"};
        TSba_ChartForm::SetSubTitle(chart, c.defaults, c.current);
        EXPECT_EQ(chart.SubTitle.Text, c.subtitle);
        if (!c.subtitle.empty()) {
            EXPECT_EQ(chart.SubTitle.Font, chart.Title.Font);
        }
    }
}

class ChartFormWindow : public ::testing::Test {
protected:
    ChartFormWindow() { InitSbaConstants(); }
    void Make(TDisplayType type, int32_t percent3D) {
        auto data = std::make_unique<TFakeChartData>();
        // The pointer is taken before the data moves into the chart. It is only borrowed and is
        // valid as long as that chart lives.
        data_ = data.get();
        data->AddInfo(TFakeInfoSpec{.DisplayType = type, .TimeBased = false});
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        chart_->Chart3dPercent = percent3D;
        chart_->View3D = true;
        form_ = MakeComponent<TTestChartForm>(nullptr);
        form_->AttachChart(chart_.get());
    }

    TFakeChartData* data_ = nullptr;
    // Declared before form_, so at the end of a test the window is destroyed first and the chart
    // it is attached to afterwards.
    std::unique_ptr<TSba_Chart> chart_;
    TComponentPtr<TTestChartForm> form_;
};

// Attaching already applies the document's settings, and a percentage of 0 is raised to 1. In the
// later calls the 3D state comes from the argument, not from the document, whose View3D is still
// true when the window shows false. Orthogonal is switched on for the bar graph but not for the
// pie.
TEST_F(ChartFormWindow, Apply3D) {
    Make(sbBar, 0);
    EXPECT_TRUE(form_->MainChart->View3D);
    EXPECT_EQ(form_->MainChart->Chart3DPercent, 1);
    form_->MainChart->Orthogonal = false;
    chart_->Chart3dPercent = 45;
    form_->Apply3D(false);
    EXPECT_FALSE(form_->MainChart->View3D);
    EXPECT_EQ(form_->MainChart->Chart3DPercent, 45);
    EXPECT_TRUE(form_->MainChart->Orthogonal);

    Make(sbPie, 20);
    form_->MainChart->Orthogonal = false;
    form_->Apply3D(true);
    EXPECT_FALSE(form_->MainChart->Orthogonal);
    EXPECT_EQ(form_->MainChart->Chart3DPercent, 20);
}

// Options set on the window are read back in two ways, as the current ones and as those remembered
// for the bar type, and both must agree.
TEST_F(ChartFormWindow, DisplayOptionsThroughTheChartDocument) {
    Make(sbBar, 10);
    data_->Defaults = Options(sbBar, {vtAvg});
    TDisplayOptions options;
    form_->GetDisplayOptions(options);
    EXPECT_EQ(options.DisplayType, sbBar);

    form_->SetDisplayOptions(Options(sbBar, {vtMin, vtAvg}));
    form_->GetDisplayOptions(options);
    EXPECT_TRUE(options.Values.Contains(vtMin));
    TDisplayOptions remembered;
    form_->GetTypeDisplayOptions(sbBar, remembered);
    EXPECT_TRUE(SameDisplayOptions(remembered, options));

    // The rebuild puts the subtitle on.
    form_->Rebuild();
    // Minimum and average differ from the default of average alone, which is what makes the
    // rebuild write a subtitle.
    EXPECT_EQ(form_->MainChart->SubTitle.Text, (std::vector<std::string>{"Showing - Minimum,Average"}));
}

// Flag is 0 for a new entry and 1 once it is initialised, and SkipSet names the flag values the
// rules pass over. Initialising sets the scale to 1, makes the entry active and gives it a colour
// from the table.
TEST(ChartFormUIRules, InitAndUseEntriesUnlessSkipped) {
    TColorTable table;
    TChartFormUIRules rules;
    rules.ColorTable = &table;

    TUIInfo fresh;
    fresh.Title = "Hits";
    rules.InitEntry(fresh);
    EXPECT_EQ(fresh.Flag, 1);
    EXPECT_TRUE(fresh.Active);
    EXPECT_EQ(fresh.Scale, 1.0);
    EXPECT_EQ(fresh.ScaleState, 0);
    EXPECT_EQ(fresh.Color, table.Color(0));

    // With the skip set {0} a never initialised entry stays untouched.
    rules.SkipSet = SkipNew;
    TUIInfo untouched;
    untouched.Title = "Errors";
    untouched.Scale = 7;
    // Both calls have to respect the skip set. The scale of 7 would turn into 1 if either of them
    // initialised the entry.
    rules.UseEntry(untouched);
    rules.InitEntry(untouched);
    EXPECT_EQ(untouched.Flag, 0);
    EXPECT_EQ(untouched.Scale, 7);
    EXPECT_FALSE(untouched.Active);

    // A found initialised entry reserves its colour.
    TColorTable other;
    rules.ColorTable = &other;
    TUIInfo known;
    known.Flag = 1;
    known.Color = other.Color(0);
    rules.UseEntry(known);
    EXPECT_EQ(other.Usage(0).Count, 1);
    EXPECT_EQ(other.NextColor(), other.Color(1));

    // With {1} only new entries are initialised.
    rules.SkipSet = SkipInitialised;
    // The known entry has flag 1 and is skipped, so it keeps its 3. The other still has flag 0,
    // and using it is enough to initialise it, which replaces its 7 by 1.
    known.Scale = 3;
    rules.UseEntry(known);
    EXPECT_EQ(known.Scale, 3);
    rules.UseEntry(untouched);
    EXPECT_EQ(untouched.Flag, 1);
    EXPECT_EQ(untouched.Scale, 1.0);

    // Found through the list, a new entry is initialised once.
    TUIInfos list;
    auto owned = std::make_unique<TChartFormUIRules>();
    // The list owns the rules, but the rules only point at the colour table. The table therefore
    // has to outlive the list, as it does here by being declared earlier.
    owned->ColorTable = &table;
    list.SetRules(std::move(owned));
    bool added = false;
    TUIInfo* entry = list.FindOrAdd("Throughput", added);
    EXPECT_TRUE(added);
    EXPECT_EQ(entry->Flag, 1);
}

// The settings are added to an ini that already holds the graph definition, and its other sections
// must survive. The defaults passed when reading differ from the values expected, so a key that
// was not written fails the test.
TEST_F(ChartFormWindow, SaveMoreUiInfos) {
    Make(sbLine, 10);
    TMemIniFile ini;
    ini.WriteString("BasicInfo", "Title", "Hits per Second");
    form_->SaveMoreUiInfos(ini);
    EXPECT_EQ(ini.ReadString("BasicInfo", "Title", ""), "Hits per Second");
    EXPECT_EQ(ini.ReadInteger("MultiUIInfos", "Count", -1), 1);
    EXPECT_TRUE(ini.SectionExists("UIInfo0"));
    EXPECT_FALSE(ini.SectionExists("UIInfo1"));
    EXPECT_EQ(ini.ReadString("UIInfo0", "Title0", ""), "Msr1");
    EXPECT_EQ(ini.ReadString("MoreUiInfos", "ShowPieMarks", ""), "1");
    EXPECT_EQ(ini.ReadInteger("MoreUiInfos", "XSelectScnTimeOrig", 0), -1);

    // Entries last used before the current data generation are left out.
    ++form_->DataGeneration;
    form_->PieMarksVisible = false;
    form_->XSelectScnTimeOrig = 75;
    TMemIniFile later;
    form_->SaveMoreUiInfos(later);
    EXPECT_EQ(later.ReadString("UIInfo0", "Title0", "none"), "none");
    // The default is true, so false can only come from the file.
    EXPECT_FALSE(later.ReadBool("MoreUiInfos", "ShowPieMarks", true));
    EXPECT_EQ(later.ReadInteger("MoreUiInfos", "XSelectScnTimeOrig", 0), 75);
}

}  // namespace
}  // namespace sba
