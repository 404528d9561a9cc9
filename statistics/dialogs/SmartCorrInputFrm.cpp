/*
 * Runs a two-page dialog that gathers the input for an automatic correlation. The constructor
 * builds the frame; Init then creates the time range and options pages, docks them in tab sheets
 * and fills the measurement list, so it has to run before the form is shown. The measurement combo
 * is sorted while Names keeps the caller's order, and the selected name is what links the two. OK
 * validates the options page, then the time range page, and copies their values into the public
 * result fields, which are complete only when ModalResult becomes mrOk.
 */
#include "SmartCorrInputFrm.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Chart.h"
#include "Rounding.h"
#include "SbaTimeConv.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int kHelpContext = 1;  // the help system's context command
constexpr int32_t kLeastGranularity = 5;
// The automatic interval aims at about this many intervals over the chosen range.
constexpr double kAutoIntervals = 1000;

TTabSheet* NewSheet(TComponent* owner, TPageControl* pc, const char* name, const char* caption) {
    auto* sheet = Create<TTabSheet>(owner);
    sheet->Name = name;
    sheet->Caption = caption;
    sheet->SetPageControl(pc);
    // Leaves 4 pixels at the sides and bottom and 24 at the top for the tabs. With the page
    // control at 568 by 358, a sheet is 560 by 330, the size the options page gives itself.
    sheet->SetBounds(4, 24, pc->Width - 8, pc->Height - 28);
    return sheet;
}

// The page is a form in its own right; giving it a parent makes it a child of the sheet, and
// alClient keeps it filling that sheet.
void Dock(TForm* page, TTabSheet* sheet) {
    page->SetParent(sheet);
    page->Align = alClient;
    page->SetBounds(0, 0, sheet->Width, sheet->Height);
}

}  // namespace

TSmartCorrInputForm::TSmartCorrInputForm(TComponent* owner) : TForm(owner) {
    Caption = "Auto Correlate";
    BorderStyle = TFormBorderStyle::bsDialog;
    ClientWidth = kClientWidth;
    ClientHeight = kClientHeight;
    Label1 = Create<TLabel>(this);
    Label1->Name = "Label1";
    Label1->Caption = "&Measurement to Correlate:";
    Label1->SetBounds(8, 12, 140, 13);
    Label1->SetParent(this);
    SelectLineCombo = Create<TComboBox>(this);
    SelectLineCombo->Name = "SelectLineCombo";
    SelectLineCombo->Style = csOwnerDrawFixed;
    // Sorting makes combo positions differ from positions in Names, so code converts between them
    // by text and never by index.
    SelectLineCombo->SetSorted(true);
    SelectLineCombo->SetBounds(150, 8, 426, 22);
    SelectLineCombo->SetParent(this);
    SelectLineCombo->OnChange = [this](TObject* s) { SelectLineComboChange(s); };
    PageControl1 = Create<TPageControl>(this);
    PageControl1->Name = "PageControl1";
    PageControl1->SetBounds(8, 36, kClientWidth - 16, 358);
    PageControl1->SetParent(this);
    PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
    const auto button = [this](const char* name, const char* caption, int left) {
        auto* b = Create<TButton>(this);
        b->Name = name;
        b->Caption = caption;
        // Buttons are 75 wide and their left edges 83 apart, which leaves gaps of 8 pixels.
        b->SetBounds(left, kClientHeight - 31, 75, 25);
        b->SetParent(this);
        return b;
    };
    // This button gets no ModalResult, unlike Cancel, because OkBtnClick must validate before the
    // dialog may close.
    OkBtn = button("OkBtn", "OK", kClientWidth - 249);
    OkBtn->Default = true;
    OkBtn->OnClick = [this](TObject* s) { OkBtnClick(s); };
    CancelBtn = button("CancelBtn", "Cancel", kClientWidth - 166);
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->Cancel = true;
    HelpBtn = button("HelpBtn", "&Help", kClientWidth - 83);
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    for (TControl* c : std::initializer_list<TControl*>{this, Label1, PageControl1, OkBtn, CancelBtn, HelpBtn})
        c->OnMouseMove = [this](TObject* s, TShiftState shift, int x, int y) { FormMouseMove(s, shift, x, y); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// Creates both pages and sheets, so call it once for each form, before showing it. chartWindow may
// be null: the time range page then gets a null chart, and LoadFullRange does nothing.
void TSmartCorrInputForm::Init(ISmartCorrWindow* chartWindow, const TScaleArray& scales, bool fullRangeAvailable,
                               double toTime, double fromTime, int32_t step, double maxTime, double minTime,
                               double scenarioStart, const TStringList& names, int32_t index,
                               const std::vector<const TChartSeries*>* vuserSeries, int32_t numUnchecked,
                               const TStringList& categories, bool checkCurrent, bool useTop, bool userGranularity,
                               double goodCorr, int32_t topN, int32_t granularity) {
    TimeRangePage = Create<TSmartCorrTimeRangeForm>(this);
    OptionsPage = Create<TSmartCorrOptionsForm>(this);
    TimeRangeSheet = NewSheet(this, PageControl1, "tsSmartCorrTimeRange", "Time Range");
    OptionsSheet = NewSheet(this, PageControl1, "tsSmartCorrOptions", "Correlation Options");
    Dock(TimeRangePage, TimeRangeSheet);
    Dock(OptionsPage, OptionsSheet);
    PageControl1->SetActivePage(TimeRangeSheet);

    if (index < 0) index = 0;
    ChartWindow = chartWindow;
    TimeRangePage->Init(this, chartWindow ? chartWindow->SmartCorrChart() : nullptr, true, fullRangeAvailable, toTime,
                        fromTime, step, maxTime, minTime, scenarioStart, index, vuserSeries, scales);
    OptionsPage->Init(numUnchecked, categories, checkCurrent, useTop, userGranularity, goodCorr, topN, granularity);

    Names.Clear();
    SelectLineCombo->Clear();
    for (int i = 0; i < names.Count(); ++i) {
        Names.Add(names[i]);
        SelectLineCombo->Items.Add(names[i]);
    }
    // An index at or beyond the number of names selects nothing here.
    if (index < Names.Count()) {
        SelectedName = Names[index];
        // The name is looked up in the combo because its sorted position need not equal index.
        SelectLineCombo->SetItemIndex(SelectLineCombo->Items.IndexOf(SelectedName));
    }
    HelpContext = kSmartCorrTimeRangeHelp;
}

void TSmartCorrInputForm::FormShow(TObject*) {
    if (TimeRangePage) TimeRangePage->Show();
    if (OptionsPage) OptionsPage->Show();
    // Comes last because showing the options page can check a radio button whose click handler
    // moves the focus into an edit.
    OkBtn->SetFocus();
}

void TSmartCorrInputForm::SelectLineComboChange(TObject*) {
    const int i = SelectLineCombo->ItemIndex();
    if (i < 0) return;
    SelectedName = SelectLineCombo->Items[i];
    // The page expects a position in Names, not the combo's sorted position.
    if (TimeRangePage) TimeRangePage->SelectMeasurement(Names.IndexOf(SelectedName));
}

void TSmartCorrInputForm::PageControl1Change(TObject*) {
    HelpContext = PageControl1->ActivePage() && PageControl1->ActivePage() == OptionsSheet ? kSmartCorrOptionsHelp
                                                                                          : kSmartCorrTimeRangeHelp;
}

void TSmartCorrInputForm::HelpBtnClick(TObject*) { Application().HelpCommand(kHelpContext, HelpContext); }

void TSmartCorrInputForm::FormMouseMove(TObject*, TShiftState, int, int) { Screen().SetCursor(crDefault); }

// Each early return after the first leaves ModalResult unset, so the dialog stays open for
// correction. Result fields are written along the way, so a refusal can leave some of them already
// changed.
void TSmartCorrInputForm::OkBtnClick(TObject*) {
    if (SelectLineCombo->ItemIndex() < 0) {
        // With no measurement selected there is nothing to correlate, so OK acts as Cancel.
        ModalResult = mrCancel;
        return;
    }
    if (!OptionsPage || !TimeRangePage) return;
    // The options sheet must be in front before its checks run, since a refused edit takes the
    // focus. Setting the page from code is followed by an explicit call to the change handler to
    // keep the help context in step.
    PageControl1->SetActivePage(OptionsSheet);
    PageControl1Change(PageControl1);
    TCheckListBox& list = *OptionsPage->SelectGraphsListBox;
    bool any = false;
    for (int i = 0; i < list.Items.Count(); ++i) any = any || list.Checked(i);
    if (!any) return;
    // Entry 0 stands for the current graph, so category i of the list given to Init is at i + 1.
    CheckedCategories.assign(static_cast<size_t>(list.Items.Count()), false);
    for (int i = 0; i < list.Items.Count(); ++i) CheckedCategories[static_cast<size_t>(i)] = list.Checked(i);

    bool automatic = true;
    if (OptionsPage->UserGranuRadio->Checked) {
        if (!OptionsPage->GetGranularity()) return;
        // GetGranularity has already accepted this text as a whole number of at least 1, so the
        // conversion finds a valid number.
        Granularity = static_cast<int32_t>(RoundHalfEven(StrToFloat(Trim(OptionsPage->GranuEdit->Text))));
        automatic = false;
    }
    if (!OptionsPage->TopRadio->Checked) {
        if (!OptionsPage->GetGoodCorrValue()) return;
        // The two output modes exclude each other: TopCount of -1 means the threshold applies, and
        // kNoGoodCorr means the count applies. The threshold is stored as a fraction, so an entry
        // of 50 becomes 0.5.
        TopCount = -1;
        GoodCorr = StrToFloat(Trim(OptionsPage->GoodCorrValueEdit->Text)) / 100;
    } else {
        if (!OptionsPage->GetTopCount()) return;
        TopCount = static_cast<int32_t>(RoundHalfEven(StrToFloat(Trim(OptionsPage->TopEdit->Text))));
        GoodCorr = kNoGoodCorr;
    }

    PageControl1->SetActivePage(TimeRangeSheet);
    PageControl1Change(PageControl1);
    // Both texts are normalized before ValidateRange, so that the check and the conversions below
    // read the same form.
    TimeRangePage->NormalizeTimeText(*TimeRangePage->FromEdit);
    TimeRangePage->NormalizeTimeText(*TimeRangePage->ToEdit);
    if (!TimeRangePage->ValidateRange()) return;
    FromTime = TimeTextToSeconds(TimeRangePage->FromEdit->Text);
    ToTime = TimeTextToSeconds(TimeRangePage->ToEdit->Text);
    // A range of 7200 seconds gives 7.2, rounded to 7; one of 1800 seconds gives 2, which is
    // raised to the minimum of 5. This waits until here because it needs the validated times.
    if (automatic)
        Granularity = std::max(kLeastGranularity,
                               static_cast<int32_t>(RoundHalfEven((static_cast<double>(ToTime) - FromTime) / kAutoIntervals)));
    ModalResult = mrOk;
}

// The chart must have at least one series, because the last line reads a combo entry even when the
// old selection is gone; LoadFullRange checks this first.
void TSmartCorrInputForm::FillNames(const TChart& chart) {
    Names.Clear();
    SelectLineCombo->Clear();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        Names.Add(chart.Series(i)->Title);
        SelectLineCombo->Items.Add(chart.Series(i)->Title);
    }
    int selected = SelectLineCombo->Items.IndexOf(SelectedName);
    // If the earlier measurement is not in the new chart, the first entry in sorted order takes
    // its place.
    if (selected < 0) selected = 0;
    SelectLineCombo->SetItemIndex(selected);
    SelectedName = SelectLineCombo->Items[selected];
}

void TSmartCorrInputForm::LoadFullRange() {
    if (!ChartWindow || !TimeRangePage) return;
    TScaleArray scales;
    // The chart used below comes from this view, so the view is held until the function ends. The
    // checks that follow return before anything in the dialog has changed.
    const TSmartCorrWindowPtr view = ChartWindow->CreateFullRangeView(scales);
    if (!view || scales.empty()) return;
    const TChart* chart = view->SmartCorrChart();
    if (!chart || chart->SeriesCount() == 0) return;
    FillNames(*chart);
    TSmartCorrTimeRangeForm& page = *TimeRangePage;
    // Must follow FillNames, which rebuilds Names and may change SelectedName. Names follows the
    // order of the chart's series, so this is also the series index.
    const int32_t index = Names.IndexOf(SelectedName);
    // The page's own times and step are passed back in, so they carry over to the new chart. The
    // full range is now loaded and is no longer offered as available.
    page.Init(this, chart, false, false, page.ToTime, page.FromTime, page.Step, page.MaxTime, page.MinTime,
              page.ScenarioStart, index, nullptr, scales);
    page.SelectMeasurement(index);
}

}  // namespace sba
