// The display options dialog over a graph window: the display types offered, the 3D depth, the
// time options, the options remembered per display type, what counts as a change, the arrows'
// tool and pen, and the value types frame.
#include "DisplayOptionsForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "IniFiles.h"
#include "MyPenDialog.h"
#include "SbaChart.h"
#include "SbaConstants.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TFakeInfoSpec;

// A window over one line series info in a chart of ChartType, and the dialog for it.
struct TOptionsDialog {
    // The offered types are written straight into the dialog, so a test decides what the combo
    // lists. Init is a separate step because the tests first prepare the chart, the result or the
    // legend that it reads.
    explicit TOptionsDialog(std::vector<TDisplayType> offered, TDisplayOptions current, uint8_t chartType = 0) {
        InitSbaConstants();
        auto data = std::make_unique<TFakeChartData>();
        data->Defaults = current;
        TFakeInfoSpec spec;
        spec.DisplayType = current.DisplayType;
        data->AddInfo(spec);
        Data = data.get();
        Chart = TSba_Chart::CreateWithData(std::move(data), chartType);
        Chart->SetDisplayOptions(current);
        Window = MakeComponent<test::TTestChartForm>(nullptr);
        Window->AttachChart(Chart.get());
        Form = MakeComponent<TDisplayOptionsForm>(nullptr);
        for (TDisplayType t : offered) {
            Form->Available.Available[t].DisplayType = t;
            Form->Available.Available[t].Values = {vtMin, vtMax, vtAvg};
        }
    }
    void Init() { Form->Init(Window.get()); }
    // The options are read from the window and not from the dialog, which shows that a change is
    // applied at once, while the dialog is still open.
    TDisplayOptions Current() {
        TDisplayOptions o;
        Window->GetDisplayOptions(o);
        return o;
    }
    // Each entry carries its display type as the attached object, so the search does not depend on
    // captions or their order. A type that is not offered leaves the selection alone.
    void Choose(TDisplayType type) {
        for (int i = 0; i < Form->DisplayTypeCombo->Items.Count(); ++i)
            if (reinterpret_cast<intptr_t>(Form->DisplayTypeCombo->Items.Objects(i)) == type)
                Form->DisplayTypeCombo->Select(i);
    }

    // Destruction runs backwards: the dialog goes first, then the window it works on, then the
    // chart, and the fake main window last.
    test::TFakeMainWindow Main;
    TFakeChartData* Data = nullptr;
    std::unique_ptr<TSba_Chart> Chart;
    TComponentPtr<test::TTestChartForm> Window;
    TComponentPtr<TDisplayOptionsForm> Form;
};

TDisplayOptions Options(TDisplayType type, TValueTypeSet values = {vtAvg}, bool isMsr = false) {
    TDisplayOptions o;
    o.DisplayType = type;
    o.Values = values;
    o.IsMsr = isMsr;
    return o;
}

TEST(DisplayOptionsDialog, OfferedTypesAndTheDepthOfA2DChart) {
    // With a single type on offer there is nothing to choose, so the combo is disabled but still
    // shows that type.
    TOptionsDialog one({sbBar}, Options(sbBar));
    one.Window->MainChart->View3D = false;
    one.Window->MainChart->Chart3DPercent = 30;
    one.Init();
    EXPECT_FALSE(one.Form->DisplayTypeCombo->Enabled);
    ASSERT_EQ(one.Form->DisplayTypeCombo->Items.Count(), 1);
    EXPECT_EQ(one.Form->DisplayTypeCombo->Items[0], "Bar");
    EXPECT_EQ(one.Form->DisplayTypeCombo->ItemIndex(), 0);
    // Init brings the depth of a 2D chart from 30 to 10. Switching to 3D below then starts from
    // that 10, in the chart and in the up-down control.
    EXPECT_EQ(one.Window->MainChart->Chart3DPercent, 10);
    EXPECT_FALSE(one.Form->Edit3d->Enabled);
    EXPECT_TRUE(one.Main.Modified.empty());  // filling the dialog changes nothing

    one.Form->ThreeDCheckBox->Click();
    EXPECT_TRUE(one.Window->MainChart->View3D);
    EXPECT_EQ(one.Window->MainChart->Chart3DPercent, 10);
    EXPECT_EQ(one.Form->ThreeDUpDown->Position, 10);
    EXPECT_TRUE(one.Form->Edit3d->Enabled);
    EXPECT_TRUE(one.Form->HasChanges());

    TOptionsDialog many({sbLine, sbBar, sbNoPoints}, Options(sbLine));
    many.Init();
    EXPECT_TRUE(many.Form->DisplayTypeCombo->Enabled);
    ASSERT_EQ(many.Form->DisplayTypeCombo->Items.Count(), 3);
    EXPECT_EQ(many.Form->DisplayTypeCombo->Items[2], "Line (No Points)");
    EXPECT_EQ(many.Form->DisplayTypeCombo->Text(), "Line");
}

TEST(DisplayOptionsDialog, TimeOptionsNeedOneCalendarResultWithDateTimes) {
    struct Case {
        const char* name;
        int results;
        bool dateTimes;
        int32_t start;
        bool enabled;
    };
    // The first case meets every condition and the others each break one of them: a second result,
    // an axis without date times, or a start time one below the limit of 200000.
    for (const Case c : {Case{"one result, date times, 200000", 1, true, 200000, true},
                         Case{"two results", 2, true, 200000, false},
                         Case{"no date times", 1, false, 200000, false},
                         Case{"start 199999", 1, true, 199999, false}}) {
        SCOPED_TRACE(c.name);
        TSba_ResultMgr manager(true);
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", "/runs/run1.lrr");
        // The number of results comes from the manager's list of paths. A second path is enough
        // for the "two results" case, although only one result object exists.
        for (int i = 0; i < c.results; ++i) manager.ResultPaths.Add("/runs/run" + std::to_string(i + 1) + ".lrr");
        TSba_Result owned(ini, "Result0", &manager);
        TSba_Result* result = &owned;
        result->ScenarioStartTime = c.start;
        // The dialog's data holds a plain pointer to the result, so d is declared after it and
        // destroyed before it.
        TOptionsDialog d({sbLine}, Options(sbLine));
        d.Data->Result = result;
        // Init reads the axis kind, so it has to be set before that call.
        d.Window->MainChart->Series(0)->XValues.DateTime = c.dateTimes;
        d.Init();
        EXPECT_EQ(d.Form->TimeRadioGroup->Enabled, c.enabled);
        // The first entry is selected in every case, also where the group is disabled.
        EXPECT_EQ(d.Form->TimeRadioGroup->ItemIndex, 0);
    }
}

TEST(DisplayOptionsDialog, BarOptionsComeBackWithTheBreakingMeasurementOfTheMoment) {
    TOptionsDialog d({sbLine, sbBar}, Options(sbBar, {vtMin, vtAvg}, true));
    d.Init();
    // The bar options are put away on leaving the type, and the line starts with the average
    // alone. Back on the bar, the minimum, the average and the arrangement return as they were.
    // The breaking measurement flag was switched on under the line and is not taken from the
    // stored options, so it stays on.
    d.Choose(sbLine);
    EXPECT_EQ(d.Current().DisplayType, sbLine);
    EXPECT_EQ(d.Current().Values, (TValueTypeSet{vtAvg}));
    d.Form->CheckBoxShowBDMsr->Click();
    EXPECT_TRUE(d.Current().BDMsrShow);
    d.Choose(sbBar);
    const TDisplayOptions back = d.Current();
    EXPECT_EQ(back.DisplayType, sbBar);
    EXPECT_EQ(back.Values, (TValueTypeSet{vtMin, vtAvg}));
    EXPECT_TRUE(back.IsMsr);
    EXPECT_TRUE(back.BDMsrShow);
    EXPECT_TRUE(d.Form->HasChanges());  // the flag differs from the opening options
    // Three steps changed the display: line, check box and bar. The lower bound leaves room for
    // additional refreshes.
    EXPECT_GE(d.Main.Refreshes, 3);
    EXPECT_TRUE(d.Main.Modified.back());
}

// The legend is not part of the compared options, so HasChanges stays false even though the chart
// has changed and the session is marked modified once.
TEST(DisplayOptionsDialog, LegendAloneIsNoChangeButModifiesTheSession) {
    TOptionsDialog d({sbLine}, Options(sbLine));
    d.Window->MainChart->Legend.Visible = false;
    d.Init();
    d.Form->ShowLegendCheckBox->Click();
    EXPECT_TRUE(d.Window->MainChart->Legend.Visible);
    EXPECT_FALSE(d.Form->HasChanges());
    EXPECT_EQ(d.Main.Modified, (std::vector<bool>{true}));
}

TEST(DisplayOptionsDialog, ArrowToolAdvancedAndPenCancel) {
    TOptionsDialog d({sbLine}, Options(sbLine));
    ASSERT_EQ(d.Window->MainChart->ToolCount(), 1);  // the selection line only
    d.Init();
    // Init adds an arrow tool where the chart has none, with drawing switched off, so opening the
    // dialog does not by itself let the user draw.
    ASSERT_EQ(d.Window->MainChart->ToolCount(), 2);
    auto* arrows = dynamic_cast<TDrawLineTool*>(d.Window->MainChart->Tool(1));
    ASSERT_NE(arrows, nullptr);
    EXPECT_FALSE(arrows->EnableDraw);
    // Blue and width 1 are the values that Cancel has to bring back.
    arrows->Pen.Color = clBlue;
    arrows->Pen.Width = 1;

    std::vector<std::string> styles;
    bool disabledAtWidth3 = false;
    {
        // This answer is entered twice. The click on the colour button opens a colour dialog from
        // within the pen dialog, and that request comes back to the same function, where the first
        // branch answers it with red.
        TScopedModalAnswer answers([&](const TDialogRequest& r) -> int32_t {
            if (r.Kind == TDialogKind::ColorDialog) {
                static_cast<TColorDialog*>(r.Dialog)->Color = clRed;
                return mrOk;
            }
            auto* pen = dynamic_cast<TMyPenDialog*>(r.Form);
            if (!pen) return mrCancel;
            for (int i = 0; i < pen->CBStyle->Items.Count(); ++i) styles.push_back(pen->CBStyle->Items[i]);
            pen->UDWidth->Position = 3;
            pen->BColor->Click();
            // The pen dialog works on the tool's own pen, so the new width and colour are already
            // there before it closes.
            EXPECT_EQ(arrows->Pen.Width, 3);
            EXPECT_EQ(arrows->Pen.Color, clRed);
            disabledAtWidth3 = !pen->CBStyle->Enabled;
            // Cancel undoes both changes through its own click, so the answer returns mrNone and
            // adds no result of its own.
            pen->BCancel->Click();
            return mrNone;
        });
        d.Form->btnPenProp->Click();
    }
    EXPECT_EQ(styles, (std::vector<std::string>{"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot", "Small Dots"}));
    // Styles stay selectable at width 3 because PenStylesAnyWidth is true here; the pen dialog
    // test covers the other setting.
    EXPECT_FALSE(disabledAtWidth3);
    EXPECT_EQ(arrows->Pen.Width, 1);
    EXPECT_EQ(arrows->Pen.Color, clBlue);
    EXPECT_FALSE(d.Form->PenChanged);
    EXPECT_EQ(d.Form->lbColor->Brush.Color, clBlue);

    d.Form->Button1->Click();
    EXPECT_EQ(d.Form->ModalResult, 6);
}

TEST(PenDialog, StylesAndTheWidthWhereDashesNeedWidthOne) {
    struct Case {
        bool anyWidth;
        bool chartPen;
        int width;
        bool styleEnabled;
        size_t items;
    };
    // The sixth style needs both a chart pen and styles at any width; otherwise there are five.
    // The style box is disabled in one case only, where dashes need width 1 and the pen is 3 wide.
    // At width 1 the same setting leaves it enabled.
    for (const Case c : {Case{true, true, 3, true, 6}, Case{false, true, 3, false, 5}, Case{false, true, 1, true, 5},
                         Case{true, false, 3, true, 5}}) {
        SCOPED_TRACE(std::to_string(c.anyWidth) + std::to_string(c.chartPen) + std::to_string(c.width));
        PenStylesAnyWidth = c.anyWidth;
        TPen pen;
        pen.Width = c.width;
        pen.Style = psDot;
        bool smallDots = false;
        bool seen = false;
        TScopedModalAnswer answers([&](const TDialogRequest& r) -> int32_t {
            auto* dialog = dynamic_cast<TMyPenDialog*>(r.Form);
            EXPECT_EQ(dialog->CBStyle->Enabled, c.styleEnabled);
            EXPECT_EQ(static_cast<size_t>(dialog->CBStyle->Items.Count()), c.items);
            EXPECT_EQ(dialog->CBVisible->Visible, c.chartPen);
            // The position in the combo equals the number of the pen style, so the list has to
            // keep the order of the style constants.
            EXPECT_EQ(dialog->CBStyle->ItemIndex(), psDot);
            if (c.items == 6) {
                // The last entry is not a pen style but a flag of the chart pen. It is written
                // through the caller's pointer at once, and the width is locked as long as it is
                // chosen.
                dialog->CBStyle->Select(5);
                EXPECT_TRUE(smallDots);
                EXPECT_FALSE(dialog->UDWidth->Enabled);
            }
            seen = true;
            return mrOk;
        });
        // A null pointer stands for a pen without the small dots flag. The dialog then leaves out
        // that entry and the check box for visibility.
        EXPECT_TRUE(EditArrowPen(nullptr, pen, c.chartPen ? &smallDots : nullptr));
        // The expectations on the dialog sit inside the answer, so without this check the case
        // would pass even if no dialog appeared.
        EXPECT_TRUE(seen);
    }
    // The setting is shared by the whole program, so it is put back for later tests whatever the
    // last case left in it.
    PenStylesAnyWidth = true;
}

// The frame alone, with what a display type allows.
struct TValuesFrame {
    // The frame gets a pointer to Available and a callback that holds this, so the object has to
    // stay where it was built. Available is declared before Frame and therefore outlives it.
    TValuesFrame(TDisplayType type, TValueTypeSet allowed) {
        InitSbaConstants();
        Available.Available[type].DisplayType = type;
        Available.Available[type].Values = allowed;
        Frame = MakeComponent<TDisplayValuesFrm>(nullptr);
        Frame->Available = &Available;
        Frame->OnChanged = [this](TObject*) { ++Changes; };
    }
    // The names follow the order of the rows in the tree, not the order in which they were
    // checked, and the tests compare them that way.
    std::vector<std::string> Checked() const {
        std::vector<std::string> names;
        for (TcxTreeListNode* node : Frame->ValTreeList->AllNodes())
            if (node->Checked(Frame->ValTreeListColumnCheck)) names.push_back(node->Values(Frame->ValTreeListColumnValName));
        return names;
    }
    TcxTreeListNode* Row(const std::string& name) const {
        for (TcxTreeListNode* node : Frame->ValTreeList->AllNodes())
            if (node->Values(Frame->ValTreeListColumnValName) == name) return node;
        return nullptr;
    }
    TDisplayAvailable Available;
    TComponentPtr<TDisplayValuesFrm> Frame;
    int Changes = 0;
};

TEST(ValueTypesFrame, OneValueTypeBehavesLikeRadioButtons) {
    TValuesFrame f(sbPie, {vtMin, vtMax, vtAvg});
    f.Frame->Init(Options(sbPie, {vtMin}));
    EXPECT_EQ(f.Changes, 0);
    ASSERT_EQ(f.Frame->ValTreeList->Count(), 3);
    // A pie shows one value type, so checking the average clears the minimum. Toggling the average
    // again cannot leave the pie without a value: the check stays, but the click still counts as a
    // change, which makes two. Init alone reports none.
    f.Frame->ValTreeList->ToggleCheck(f.Row("Average"), f.Frame->ValTreeListColumnCheck);
    EXPECT_EQ(f.Checked(), (std::vector<std::string>{"Average"}));
    EXPECT_EQ(f.Frame->Options().Values, (TValueTypeSet{vtAvg}));
    f.Frame->ValTreeList->ToggleCheck(f.Row("Average"), f.Frame->ValTreeListColumnCheck);
    EXPECT_EQ(f.Checked(), (std::vector<std::string>{"Average"}));
    EXPECT_EQ(f.Changes, 2);

    // A bar can show several value types, so here the minimum stays checked beside the maximum.
    TValuesFrame several(sbBar, {vtMin, vtMax, vtAvg});
    several.Frame->Init(Options(sbBar, {vtMin}));
    several.Frame->ValTreeList->ToggleCheck(several.Row("Maximum"), several.Frame->ValTreeListColumnCheck);
    EXPECT_EQ(several.Checked(), (std::vector<std::string>{"Minimum", "Maximum"}));
}

TEST(ValueTypesFrame, ArrangementGroupByDisplayType) {
    struct Case {
        const char* name;
        TDisplayType type;
        TValueTypeSet allowed;
        bool isMsr;
        int item;
        bool enabled;
    };
    // Item 1 stands for the arrangement by measurement. The line shows the stored choice but does
    // not let it be changed, and the bar does. The pie shows item 1 although isMsr is false,
    // because it has no other arrangement. Without value types nothing is selected.
    for (const Case c : {Case{"no value types", sbGrid, {}, true, -1, false},
                         Case{"line shows the stored arrangement", sbLine, {vtAvg, vtMin}, true, 1, false},
                         Case{"bar", sbBar, {vtAvg, vtMin}, true, 1, true},
                         Case{"pie by measurement only", sbPie, {vtAvg}, false, 1, false}}) {
        SCOPED_TRACE(c.name);
        TValuesFrame f(c.type, c.allowed);
        f.Frame->Init(Options(c.type, {vtAvg}, c.isMsr));
        EXPECT_EQ(f.Frame->RadioGroupMsrIsVal->ItemIndex, c.item);
        EXPECT_EQ(f.Frame->RadioGroupMsrIsVal->Enabled, c.enabled);
        EXPECT_EQ(f.Frame->ValTreeList->Count() == 0, c.allowed.Empty());
    }
}

}  // namespace
}  // namespace sba
