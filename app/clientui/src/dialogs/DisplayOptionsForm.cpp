/*
 * Builds and runs the dialog that changes how an open graph window is drawn: display type and
 * values, time axis, breaking measurement, 3D look, legend and arrow pen. Init has to bind the
 * window first; the handlers that touch the graph do nothing without it. Changes go straight to
 * the window or its chart, with no separate apply step. Those that need the graph drawn anew set
 * the window's options, call RefreshWindow and then AfterChange, while the 3D and legend controls
 * only ask the chart for a new layout. Init also keeps the state found at opening, against which
 * HasChanges compares.
 */
#include "DisplayOptionsForm.h"

#include "Chart.h"
#include "ChildControls.h"
#include "MainWindowServices.h"
#include "MyPenDialog.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaConstants.h"

namespace sba {

namespace {

// The least scenario start (seconds) that is a calendar time.
constexpr int32_t kLeastCalendarStart = 200000;

}  // namespace

// Creates the controls first and connects the events last, so that filling in captions and items
// calls no handler. Edit3d gets its handler only in Init.
TDisplayOptionsForm::TDisplayOptionsForm(TComponent* owner) : TForm(owner) {
    Name = "DisplayOptionsForm";
    Caption = "Display Options";
    BorderStyle = TFormBorderStyle::bsDialog;
    BorderIcons = biSystemMenu;
    ClientWidth = 410;
    ClientHeight = 345;
    HelpContext = kDisplayOptionsHelp;
    Position = TPosition::poDesktopCenter;

    GroupBox1 = CreateChild<TGroupBox>(this, this, "GroupBox1", 8, 8, 233, 329);
    GroupBox1->Caption = "Graph Type";
    pnlTypes = CreateChild<TPanel>(this, GroupBox1, "pnlTypes", 4, 16, 225, 28);
    Label1 = CreateChild<TLabel>(this, pnlTypes, "Label1", 4, 8, 30, 13);
    Label1->Caption = "&Type:";
    DisplayTypeCombo = CreateChild<TComboBox>(this, pnlTypes, "DisplayTypeCombo", 40, 4, 181, 19);
    DisplayTypeCombo->Style = csOwnerDrawFixed;
    DisplayTypeCombo->ItemHeight = 13;
    DisplayTypeCombo->HelpContext = kDisplayOptionsHelp;
    DisplayValuesFrm = CreateChild<TDisplayValuesFrm>(this, GroupBox1, "DisplayValuesFrm", 4, 48, 222, 198);
    TimeRadioGroup = CreateChild<TRadioGroup>(this, GroupBox1, "TimeRadioGroup", 4, 248, 225, 53);
    TimeRadioGroup->Caption = "Time Options";
    TimeRadioGroup->Items.Add("&Relative to scenario start time");
    // The order of the two items matters: index 1 is read as absolute time throughout the form.
    TimeRadioGroup->Items.Add("A&bsolute time");
    CheckBoxShowBDMsr = CreateChild<TCheckBox>(this, GroupBox1, "CheckBoxShowBDMsr", 8, 305, 217, 17);
    CheckBoxShowBDMsr->Caption = "Show &Breaking Measurement";

    GroupBoxDisplayOptions = CreateChild<TGroupBox>(this, this, "GroupBoxDisplayOptions", 248, 8, 154, 217);
    GroupBoxDisplayOptions->Caption = "Display Options";
    ThreeDCheckBox = CreateChild<TCheckBox>(this, GroupBoxDisplayOptions, "ThreeDCheckBox", 8, 20, 97, 17);
    ThreeDCheckBox->Caption = "3 &Dimensional";
    Label3D = CreateChild<TLabel>(this, GroupBoxDisplayOptions, "Label3D", 24, 46, 27, 13);
    Label3D->Caption = "3D %:";
    Edit3d = CreateChild<TEdit>(this, GroupBoxDisplayOptions, "Edit3d", 56, 42, 41, 21);
    ThreeDUpDown = CreateChild<TUpDown>(this, GroupBoxDisplayOptions, "ThreeDUpDown", 97, 42, 15, 21);
    ThreeDUpDown->Min = 1;
    ThreeDUpDown->Increment = 5;
    // Ties the edit to the up-down, whose Position is what the handlers read. One click moves it
    // by 5, from 10 to 15 for instance, and never below 1.
    ThreeDUpDown->SetAssociate(Edit3d);
    ShowLegendCheckBox = CreateChild<TCheckBox>(this, GroupBoxDisplayOptions, "ShowLegendCheckBox", 8, 72, 140, 17);
    ShowLegendCheckBox->Caption = "Show &Legend on Graph";
    gbDrow = CreateChild<TGroupBox>(this, GroupBoxDisplayOptions, "gbDrow", 8, 100, 138, 105);
    gbDrow->Caption = "Drawing Arrows";
    btnPenProp = CreateChild<TButton>(this, gbDrow, "btnPenProp", 8, 20, 75, 25);
    btnPenProp->Caption = "&Options...";
    Label2 = CreateChild<TLabel>(this, gbDrow, "Label2", 8, 60, 24, 13);
    Label2->Caption = "Color";
    lbColor = CreateChild<TShape>(this, gbDrow, "lbColor", 40, 56, 21, 21);
    Button1 = CreateChild<TButton>(this, this, "Button1", 248, 280, 75, 25);
    Button1->Caption = "&Advanced...";
    btnClose = CreateChild<TButton>(this, this, "btnClose", 327, 312, 75, 25);
    btnClose->Caption = "&Close";
    btnClose->Cancel = true;
    // Closing with mrCancel undoes nothing in this form; by then the handlers have already changed
    // the graph.
    btnClose->ModalResult = mrCancel;

    // The frame gets a pointer to the form's own member, so it sees what Init puts there later.
    DisplayValuesFrm->Available = &Available;
    DisplayValuesFrm->OnChanged = [this](TObject* s) { ValuesChanged(s); };
    DisplayTypeCombo->OnChange = [this](TObject* s) { DisplayTypeComboChange(s); };
    TimeRadioGroup->OnClick = [this](TObject* s) { TimeRadioGroupClick(s); };
    CheckBoxShowBDMsr->OnClick = [this](TObject* s) { CheckBoxShowBDMsrClick(s); };
    ThreeDCheckBox->OnClick = [this](TObject* s) { ThreeDCheckBoxClick(s); };
    ShowLegendCheckBox->OnClick = [this](TObject* s) { ShowLegendCheckBoxClick(s); };
    btnPenProp->OnClick = [this](TObject* s) { btnPenPropClick(s); };
    Button1->OnClick = [this](TObject* s) { AdvancedButtonClick(s); };
}

// Binds the dialog to a window, loads the controls from it and records the starting state. With no
// window or no chart it returns before anything is loaded or recorded.
void TDisplayOptionsForm::Init(TSba_ChartForm* window) {
    Window = window;
    Chart = window ? window->MainChart : nullptr;
    if (!Window || !Chart) return;
    Window->GetDisplayOptions(Available.Current);

    DisplayTypeCombo->Clear();
    for (int t = sbLine; t <= sbNoPoints; ++t) {
        // An entry counts as available only if it carries its own type number.
        if (Available.Available[static_cast<size_t>(t)].DisplayType != t) continue;
        // The type travels with the item as its object, since skipped types make item positions
        // differ from type numbers: if the second type is missing, the third one sits at item 1.
        // DisplayTypeComboChange reads it back from there.
        const int item = DisplayTypeCombo->Items.AddObject(
            DisplayTypeUINames[t], reinterpret_cast<void*>(static_cast<intptr_t>(t)));
        if (t == Available.Current.DisplayType) DisplayTypeCombo->SetItemIndex(item);
    }
    DisplayTypeCombo->Enabled = DisplayTypeCombo->Items.Count() > 1;

    SavedOptions = Available.Current;
    DisplayValuesFrm->Init(Available.Current);
    PenChanged = false;

    // A flat chart is given 10 percent, so ticking the box starts from a usable depth. This has to
    // come before Saved3DPercent is taken, or the adjustment would look like a change by the user.
    if (!Chart->View3D) Chart->Chart3DPercent = 10;
    Saved3D = Chart->View3D;
    Saved3DPercent = Chart->Chart3DPercent;
    ThreeDUpDown->Position = Chart->Chart3DPercent;
    // Setting Checked from code raises OnClick just as a user's click does, so the handler is
    // taken off around the assignment. The other controls below are loaded the same way.
    ThreeDCheckBox->OnClick = nullptr;
    ThreeDCheckBox->Checked = Chart->View3D;
    ThreeDCheckBox->OnClick = [this](TObject* s) { ThreeDCheckBoxClick(s); };
    for (TControl* control : {static_cast<TControl*>(Edit3d), static_cast<TControl*>(ThreeDUpDown),
                              static_cast<TControl*>(Label3D)})
        control->Enabled = Chart->View3D;
    // Only now: filling the edit is no change.
    Edit3d->OnChange = [this](TObject* s) { Edit3dChange(s); };

    // With the handler in place, merely opening the dialog could mark the session as modified.
    ShowLegendCheckBox->OnClick = nullptr;
    ShowLegendCheckBox->Checked = Chart->Legend.Visible;
    ShowLegendCheckBox->OnClick = [this](TObject* s) { ShowLegendCheckBoxClick(s); };
    SavedLegend = Chart->Legend.Visible;

    TSba_Chart* document = Window->GetChart();
    TSba_ChartData* data = document ? document->GetChartData() : nullptr;
    TimeRadioGroup->OnClick = nullptr;
    // A window without chart data is shown as relative time.
    TimeRadioGroup->ItemIndex = data && data->IsAbsoluteTime() ? 1 : 0;
    TimeRadioGroup->OnClick = [this](TObject* s) { TimeRadioGroupClick(s); };
    SavedAbsoluteTime = TimeRadioGroup->ItemIndex == 1;

    CheckBoxShowBDMsr->Enabled = document && TDisplayAvailable::AllowsBreakdownMsr(document->GetChartType());
    // This handler would set the options and refresh the whole graph, which loading the box must
    // not do.
    CheckBoxShowBDMsr->OnClick = nullptr;
    CheckBoxShowBDMsr->Checked = Available.Current.BDMsrShow;
    CheckBoxShowBDMsr->OnClick = [this](TObject* s) { CheckBoxShowBDMsrClick(s); };
    EnableTimeOptions();

    TDrawLineTool* arrows = nullptr;
    for (int i = 0; i < Chart->ToolCount(); ++i)
        if (auto* tool = dynamic_cast<TDrawLineTool*>(Chart->Tool(i))) arrows = tool;
    if (!arrows) {
        arrows = Chart->AddTool<TDrawLineTool>();
        // The callbacks capture the window and not the form, because the tool belongs to the chart
        // and stays there after the dialog is gone.
        arrows->OnNewLine = [window](TDrawLineTool& t) { window->ArrowDrawn(t); };
        arrows->OnDraggedLine = [window](TDrawLineTool& t) { window->ArrowMoved(t); };
        // The tool is added so that there is a pen to show and edit; opening the dialog must not
        // turn on arrow drawing.
        arrows->EnableDraw = false;
    }
    lbColor->Brush.Color = arrows->Pen.Color;
}

// The time choice makes sense only if the x values are dates, the start is a real calendar time
// and a single result is open. A start of 86400 seconds is below the limit and disables it, one of
// 1000000000 passes. It is checked again after a type change, because the new series may have
// other x values.
void TDisplayOptionsForm::EnableTimeOptions() {
    TSba_Chart* document = Window ? Window->GetChart() : nullptr;
    TSba_ChartData* data = document ? document->GetChartData() : nullptr;
    const TSba_Result* result = data ? data->GetResult() : nullptr;
    const bool dateTimes = Chart && Chart->SeriesCount() > 0 && Chart->Series(0)->XValues.DateTime;
    const bool calendarStart = result && result->ScenarioStartTime >= kLeastCalendarStart;
    // No result counts as one result here, but calendarStart is false in that case, so the group
    // stays disabled.
    const bool oneResult = !result || !result->Owner() || !result->Owner()->HasSeveralResults();
    TimeRadioGroup->Enabled = dateTimes && calendarStart && oneResult;
}

// Clears CorrelationView before the refresh; RestoreCorrelationView then reuses the stored matrix
// and does not compute it again. The caller must have checked Window.
void TDisplayOptionsForm::RefreshWindow() {
    TSba_Chart* document = Window->GetChart();
    if (TSba_ChartData* data = document ? document->GetChartData() : nullptr) data->CorrelationView = false;
    Window->Refresh();
}

// Runs after RefreshWindow, when SeriesTags describes the new drawing. The base may no longer fit
// the new number of series, hence the range check before its legend row is selected again.
void TDisplayOptionsForm::AfterChange() {
    RefreshAllViews();
    TSba_Chart* document = Window->GetChart();
    TSba_ChartData* data = document ? document->GetChartData() : nullptr;
    if (data && data->SmartCorrBase >= 0 && data->SmartCorrBase < static_cast<int32_t>(Window->SeriesTags.size()))
        SelectLegendMeasurement(
            Window->GetSeriesTitle(Window->SeriesTags[static_cast<size_t>(data->SmartCorrBase)]->ChartIndex), true);
    SetSessionModified(true);
}

// Switches to the options the window keeps for the chosen type, then loads the frame and the 3D
// controls from the result.
void TDisplayOptionsForm::DisplayTypeComboChange(TObject*) {
    if (!Window) return;
    if (DisplayTypeCombo->ItemIndex() < 0 && DisplayTypeCombo->Items.Count() > 0) DisplayTypeCombo->SetItemIndex(0);
    const auto type = static_cast<TDisplayType>(reinterpret_cast<intptr_t>(DisplayTypeCombo->SelectedObject()));
    TDisplayOptions options;
    Window->GetTypeDisplayOptions(type, options);
    // A differing type in the answer means that the window has no options of its own for this
    // type, so the defaults from Available are used.
    if (options.DisplayType != type) options = Available.GetDisplayOptions(type);
    TDisplayOptions current;
    Window->GetDisplayOptions(current);
    // This setting has its own check box and must survive a change of type, whatever the stored
    // options say.
    options.BDMsrShow = current.BDMsrShow;
    Window->SetDisplayOptions(options);
    // Read back so that the frame shows what the window now holds, not what was sent to it.
    Window->GetDisplayOptions(current);
    DisplayValuesFrm->Init(current);
    RefreshWindow();
    // The refresh may have changed the chart's 3D state, so here the controls follow the chart.
    // For a flat chart the position stays as the user left it.
    if (Chart->View3D) ThreeDUpDown->Position = Chart->Chart3DPercent;
    ThreeDCheckBox->OnClick = nullptr;
    ThreeDCheckBox->Checked = Chart->View3D;
    ThreeDCheckBox->OnClick = [this](TObject* s) { ThreeDCheckBoxClick(s); };
    AfterChange();
    EnableTimeOptions();
}

// Unlike a type change, this lets the check box win: its 3D state is written over whatever the
// refresh left on the chart.
void TDisplayOptionsForm::ValuesChanged(TObject*) {
    if (!Window) return;
    Window->SetDisplayOptions(DisplayValuesFrm->Options());
    RefreshWindow();
    if (ThreeDCheckBox->Checked) Chart->Chart3DPercent = ThreeDUpDown->Position;
    Chart->View3D = ThreeDCheckBox->Checked;
    AfterChange();
}

void TDisplayOptionsForm::TimeRadioGroupClick(TObject*) {
    if (!Window) return;
    if (TimeRadioGroup->ItemIndex < 0) TimeRadioGroup->ItemIndex = 0;
    TSba_Chart* document = Window->GetChart();
    TSba_ChartData* data = document ? document->GetChartData() : nullptr;
    // Choosing the time mode already in use ends here and costs no refresh.
    if (!data || IsAbsoluteTime() == data->IsAbsoluteTime()) return;
    // Kept across the refresh, which may reset the chart's 3D state; the user changed only the
    // time axis.
    const bool view3D = Chart->View3D;
    data->SetAbsoluteTime(IsAbsoluteTime());
    TDisplayOptions current;
    Window->GetDisplayOptions(current);
    // Taken from the data and not from the radio group, so the options agree with the mode the
    // data really has.
    current.AbsoluteTime = data->IsAbsoluteTime();
    Window->SetDisplayOptions(current);
    RefreshWindow();
    Chart->View3D = view3D;
    AfterChange();
}

void TDisplayOptionsForm::CheckBoxShowBDMsrClick(TObject*) {
    if (!Window) return;
    const bool view3D = Chart->View3D;
    TDisplayOptions current;
    Window->GetDisplayOptions(current);
    current.BDMsrShow = CheckBoxShowBDMsr->Checked;
    Window->SetDisplayOptions(current);
    RefreshWindow();
    Chart->View3D = view3D;
    AfterChange();
}

void TDisplayOptionsForm::ThreeDCheckBoxClick(TObject*) {
    if (!Chart) return;
    // Compared before the chart is written; afterwards the two would be equal and the session
    // would never be marked.
    if (ThreeDCheckBox->Checked != Chart->View3D) SetSessionModified(true);
    if (ThreeDCheckBox->Checked) Chart->Chart3DPercent = ThreeDUpDown->Position;
    Chart->View3D = ThreeDCheckBox->Checked;
    for (TControl* control : {static_cast<TControl*>(Edit3d), static_cast<TControl*>(ThreeDUpDown),
                              static_cast<TControl*>(Label3D)})
        control->Enabled = ThreeDCheckBox->Checked;
    Chart->InvalidateLayout();
}

// Runs for typed text and for clicks on the arrows, since both end in the edit. Only a position
// that differs from the chart's depth marks the session.
void TDisplayOptionsForm::Edit3dChange(TObject*) {
    if (!Chart) return;
    if (ThreeDUpDown->Position != Chart->Chart3DPercent) SetSessionModified(true);
    Chart->Chart3DPercent = ThreeDUpDown->Position;
    Chart->InvalidateLayout();
}

void TDisplayOptionsForm::ShowLegendCheckBoxClick(TObject*) {
    if (!Chart) return;
    Chart->Legend.Visible = ShowLegendCheckBox->Checked;
    SetSessionModified(true);
    Chart->InvalidateLayout();
}

void TDisplayOptionsForm::btnPenPropClick(TObject*) {
    if (!Chart) return;
    TDrawLineTool* arrows = nullptr;
    for (int i = 0; !arrows && i < Chart->ToolCount(); ++i) arrows = dynamic_cast<TDrawLineTool*>(Chart->Tool(i));
    if (!arrows) return;
    // The dialog edits the tool's pen in place, which leaves no old pen to compare with, so a flag
    // records the change. A later cancelled edit does not clear it; only Init does.
    if (EditArrowPen(this, arrows->Pen, &ArrowSmallDots)) PenChanged = true;
    lbColor->Brush.Color = arrows->Pen.Color;  // Cancel has restored the pen
    Chart->InvalidateLayout();
}

// Setting ModalResult closes the dialog, and this value lets the caller tell the button from a
// plain close.
void TDisplayOptionsForm::AdvancedButtonClick(TObject*) { ModalResult = kAdvancedResult; }

// Compares with the state recorded by Init, so a setting changed and then put back does not count,
// the pen excepted. The depth matters only while 3D is on: ticking the box, going from 10 to 25
// and unticking it again leaves a chart that was flat at the start unchanged.
bool TDisplayOptionsForm::HasChanges() const {
    if (!Window) return false;
    TDisplayOptions current;
    Window->GetDisplayOptions(current);
    return !SameDisplayOptions(current, SavedOptions) || PenChanged || IsAbsoluteTime() != SavedAbsoluteTime ||
           ThreeDCheckBox->Checked != Saved3D || (ThreeDCheckBox->Checked && ThreeDUpDown->Position != Saved3DPercent);
}

}  // namespace sba
