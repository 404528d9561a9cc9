/*
 * Lists the series or pie values of the attached chart as rows and carries the rows' check marks
 * and selection over to the chart. Rebuild creates a TLineInfo per row, and the row's Data points
 * at it, so a row finds its series in any sort order. User actions mostly change just the list;
 * its next paint calls ApplyAll, which compares rows with series and collects differences in
 * RedrawNeeded, CheckMarksChanged and PenWidthsChanged. NotifyChart then redraws the chart once.
 * Highlighting alters the series' own pens, so ClearHighlight must run before a chart is let go.
 */
#include "Legend.h"

#include <algorithm>

#include "Clock.h"
#include "FrameMsrNameProps.h"
#include "MainWindowServices.h"
#include "SbaBreakdownData.h"
#include "SbaBreakdownTree.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaChartSeries.h"
#include "SbaSettings.h"
#include "SeriesDescribeUI.h"
#include "SysUtils.h"

namespace sba {

// Shared by all legend forms of the program: Reset sets it back to 1, and Rebuild turns it to -1
// when there is a correlation column.
int32_t LegendSortDirection = 1;

namespace {

constexpr int kSwatchSize = 30;
constexpr int kNameButtonWidth = 23;
constexpr int kCheckBoxWidth = 16;
constexpr int kIconWidth = 16;
// Added to the stored width of a selected line. The animation ends on the same sum, so the next
// paint finds nothing to change.
constexpr int32_t kSelectedExtraWidth = 3;

}  // namespace

// ---- TLegendColors

int TLegendColors::IndexOf(const std::string& colorText) {
    // The index returned serves both lists, so a text and its swatch must be added and cleared
    // together. Rows of equal colour text share one swatch, and a text that is not a number gets
    // colour 0.
    const int i = texts_.IndexOf(colorText);
    if (i >= 0) return i;
    TBitmap swatch(kSwatchSize, kSwatchSize);
    swatch.Fill(static_cast<TColor>(StrToIntDef(colorText, 0)));
    if (images_) images_->Add(swatch);
    return texts_.Add(colorText);
}

void TLegendColors::Clear() {
    texts_.Clear();
    if (images_) images_->Clear();
}

// ---- Construction

TLegendForm::TLegendForm(TComponent* owner) : TSba_ChartView(owner) {
    HelpContext = 558;
    BorderStyle = TFormBorderStyle::bsNone;
    CreateComponents();
    CreateMenu();
    // FormCreate
    FindCorrMenuItem->Visible = false;
    // Reset clears the colours through this object, so it has to exist by then, and it needs the
    // image list made in CreateComponents.
    Colors = std::make_unique<TLegendColors>(SwatchImages);
    Legend->ShowColumnHeaders = false;
    Reset();
}

TLegendForm::~TLegendForm() = default;

// Takes the form off the notification lists of both windows while its members are still alive.
void TLegendForm::BeforeDestruction() {
    ClearBreakdownMenuItems();
    SetGraphWindow(nullptr);
    SetDescribeWindow(nullptr);
    TSba_ChartView::BeforeDestruction();
}

void TLegendForm::CreateComponents() {
    SwatchImages = Create<TImageList>(this);
    SwatchImages->Name = "SwatchImages";
    SwatchImages->SetSize(kSwatchSize, kSwatchSize);
    Legend = Create<TListView>(this);
    Legend->Name = "Legend";
    Legend->SetParent(this);
    Legend->Align = alClient;
    Legend->ViewStyle = vsReport;
    Legend->Checkboxes = true;
    Legend->MultiSelect = true;
    Legend->ReadOnly = true;
    Legend->RowSelect = true;
    Legend->Tag = reinterpret_cast<intptr_t>(this);
    // Painting is what drives the legend: the handler brings the chart in line with the rows
    // before the list is drawn.
    Legend->OnAdvancedCustomDraw = [this](TObject* s, const TRect& r, TCustomDrawStage st, bool& d) {
        LegendAdvancedCustomDraw(s, r, st, d);
    };
    Legend->OnCustomDrawItem = [](TObject*, TListItem*, uint8_t, bool&) {};
    Legend->OnClick = [this](TObject* s) { LegendClick(s); };
    Legend->OnDblClick = [this](TObject* s) { LegendClick(s); };
    Legend->OnColumnClick = [this](TObject* s, TListColumn* c) { LegendColumnClick(s, c); };
    Legend->OnInfoTip = [this](TObject* s, TListItem* i, std::string& t) { LegendInfoTip(s, i, t); };
    Legend->OnSelectItem = [this](TObject* s, TListItem* i, bool selected) { LegendSelectItem(s, i, selected); };
    Legend->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) { LegendKeyUp(key); };
    FrmMsrNameProps = Create<TFrmMsrNameProps>(this);
    FrmMsrNameProps->Name = "FrmMsrNameProps";
    FrmMsrNameProps->Visible = false;
    dxPopupEditMsrName = Create<TPopupEdit>(this);
    dxPopupEditMsrName->Name = "dxPopupEditMsrName";
    // As a child of the list, the button is placed in the list's coordinates, which
    // PlaceNameButton relies on.
    dxPopupEditMsrName->SetParent(Legend);
    dxPopupEditMsrName->Width = kNameButtonWidth;
    dxPopupEditMsrName->Visible = false;
    dxPopupEditMsrName->ReadOnly = true;
    dxPopupEditMsrName->PopupControl = FrmMsrNameProps;
}

// Items appear in the menu in the order of these calls, so moving a call moves the entry.
TMenuItem* TLegendForm::NewItem(const char* name, const char* caption, TNotifyEvent onClick) {
    TMenuItem& item = PopupMenu1->Items.Add(caption);
    item.Name = name;
    item.OnClick = std::move(onClick);
    return &item;
}

// Needs the list to exist, since the menu is attached to it here.
void TLegendForm::CreateMenu() {
    PopupMenu1 = Create<TPopupMenu>(this);
    PopupMenu1->Name = "PopupMenu1";
    PopupMenu1->OnPopup = [this](TObject* s) { PopupMenu1Popup(s); };
    Legend->PopupMenu = PopupMenu1;
    menuCopyFullPath = NewItem("menuCopyFullPath", "Copy the &full path to the clipboard",
                               [this](TObject* s) { menuCopyFullPathClick(s); });
    menuCopyFullPath->Visible = false;
    menuViewPageInBrowser = NewItem("menuViewPageInBrowser", "&View page in browser",
                                    [this](TObject* s) { menuViewPageInBrowserClick(s); });
    menuViewPageInBrowser->Visible = false;
    NewItem("N1", "-");
    Show1 = NewItem("Show1", "&Show", [this](TObject* s) { Show1Click(s); });
    Hide1 = NewItem("Hide1", "&Hide", [this](TObject* s) { Hide1Click(s); });
    ShowOnlySelected1 = NewItem("ShowOnlySelected1", "Show &only selected", [this](TObject* s) { ShowOnlySelected1Click(s); });
    ShowAll1 = NewItem("ShowAll1", "Show &all", [this](TObject* s) { ShowAll1Click(s); });
    MenuItemBeginBD1 = NewItem("MenuItemBeginBD1", "-");
    MenuItemEndBD1 = NewItem("MenuItemEndBD1", "-");
    Configure1 = NewItem("Configure1", "Co&nfigure measurements...", [this](TObject*) { ConfigureMeasurements(); });
    menuShowMeasDesc = NewItem("menuShowMeasDesc", "&Show measurement &description...",
                               [this](TObject*) { ShowMeasurementDescription(); });
    menuShowMeasDesc->HelpContext = 618;
    NewItem("N2", "-");
    Animate1 = NewItem("Animate1", "An&imate selected line", [this](TObject* s) { Animate1Click(s); });
    NewItem("N3", "-");
    BreakDown = NewItem("BreakDown", "&Break down", [this](TObject* s) { BreakDownClick(s); });
    BreakDown->Visible = false;
    NewItem("N4", "-");
    WebPagesBreakdownForTransaction1 =
        NewItem("WebPagesBreakdownForTransaction1", "&Web pages breakdown for transaction...",
                [this](TObject* s) { WebPagesBreakdownForTransaction1Click(s); });
    WebPagesBreakdownForTransaction1->Visible = false;
    NewItem("N5", "-");
    FindCorrMenuItem = NewItem("FindCorrMenuItem", "Auto &Correlate...");
    FindCorrMenuItem->HelpContext = 1129;
    FindCorrMenuItem->Visible = false;
    NewItem("N6", "-");
    SortColumn1 = NewItem("SortColumn1", "So&rt by this column");
    Asc1 = &SortColumn1->Add("Ascending");
    Asc1->Name = "Asc1";
    Asc1->OnClick = [this](TObject* s) { Asc1Click(s); };
    Desc1 = &SortColumn1->Add("Descending");
    Desc1->Name = "Desc1";
    Desc1->OnClick = [this](TObject* s) { Desc1Click(s); };
    Columns1 = NewItem("Columns1", "Configure col&umns...", [this](TObject*) { ConfigureColumns(); });
}

void TLegendForm::Notification(TComponent* component, TOperation operation) {
    TSba_ChartView::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == graphWindow_) {
        // The window's chart goes with it: forget its rows without touching its series.
        const bool itsChart = GetAttachedChart() && graphWindow_->GetAttachedChart() == GetAttachedChart();
        graphWindow_ = nullptr;
        if (itsChart) {
            // DetachChart would not do here: it goes through ClearHighlight, which writes pen
            // widths into series that are on their way out.
            HoldChart(nullptr);
            Reset();
            Legend->ShowColumnHeaders = false;
        }
    }
    if (component == describeWindow_) describeWindow_ = nullptr;
}

// The free notification makes the window report its end to Notification, which drops the pointer.
// The old window is signed off first, so it no longer reports to this form.
void TLegendForm::SetGraphWindow(TSba_ChartForm* window) {
    if (window == graphWindow_) return;
    if (graphWindow_) graphWindow_->RemoveFreeNotification(this);
    graphWindow_ = window;
    if (graphWindow_) graphWindow_->FreeNotification(this);
}

void TLegendForm::SetDescribeWindow(TSeriesDescribeForm* window) {
    if (window == describeWindow_) return;
    if (describeWindow_) describeWindow_->RemoveFreeNotification(this);
    describeWindow_ = window;
    if (describeWindow_) describeWindow_->FreeNotification(this);
}

// Null both without a window and when the window is not a breakdown window.
ILegendBreakdownWindow* TLegendForm::BreakdownWindow() const {
    return dynamic_cast<ILegendBreakdownWindow*>(graphWindow_);
}

TSba_ChartData* TLegendForm::ChartData() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

bool TLegendForm::IsLegendReady() {
    TSba_ChartData* data = ChartData();
    return graphWindow_ && data && !data->NotReady && data->GetSeriesInfo(FirstInfo);
}

// A negative index turns huge in the cast, but the sign is tested before the vector is read. Null
// stands for a line that no longer matches the series infos.
TSba_SeriesInfo* TLegendForm::SeriesInfoOf(const TLineInfo& line) const {
    const auto i = static_cast<size_t>(line.SeriesInfoIndex);
    return line.SeriesInfoIndex >= 0 && i < SeriesInfos.size() ? SeriesInfos[i] : nullptr;
}

TSba_Series* TLegendForm::SeriesOf(const TLineInfo& line) const {
    TSba_SeriesInfo* info = SeriesInfoOf(line);
    if (!info || line.SeriesIndex < 0 || line.SeriesIndex >= info->SeriesCount()) return nullptr;
    return info->Series.GetItem(line.SeriesIndex);
}

// These types show a selection by a thicker pen. ApplyPenWidths treats area charts by their
// outline and leaves other types alone.
bool TLegendForm::IsLineType(const TSba_SeriesInfo& info) const {
    const TDisplayType t = info.DisplayOptions.DisplayType;
    return t == sbNone || t == sbLine || t == sbScatter || t == sbNoPoints;
}

// ---- Reset, attach, detach

void TLegendForm::ClearRows() {
    // Clearing the list may report selection changes; LegendSelectItem ignores them while Updating
    // is set.
    Updating = true;
    Legend->BeginUpdate();
    Legend->Clear();
    Legend->ClearColumns();
    Legend->EndUpdate();
    Updating = false;
    // Dropped after the rows, because the rows' Data points into these objects.
    Lines.clear();
    Colors->Clear();
    Columns.clear();
    LineCount = 0;
    ColumnCount = 0;
}

// Puts rows, flags, range and sorting back to their starting values but keeps the chart and the
// windows. A range set by SetSeriesInfoRange is lost here, so it has to be set after attaching.
void TLegendForm::Reset() {
    ClearRows();
    CheckMarksChanged = RedrawNeeded = PenWidthsChanged = false;
    SeriesInfos.clear();
    Animate = false;
    CurrentLine = -1;
    SortColumnType = lcMeasurement;
    ColumnRightClicked = false;
    RightClickedColumn = -1;
    StoredWidths.clear();
    StoredOutlines.clear();
    FirstInfo = 0;
    // An end before the start makes the loops over the range run zero times until Rebuild sets it.
    LastInfo = -1;
    RangeFixed = false;
    FullPathAvailable = false;
    FullPath.clear();
    NumericSort = true;
    CheckedFirstSort = false;
    ShowSelectedLines = false;
    KeepOneChecked = true;
    LegendSortDirection = 1;
    Legend->Tag = reinterpret_cast<intptr_t>(this);
}

// Takes over the chart but leaves the list empty; the rows come with a later Rebuild. The
// highlight is removed first, while the old chart and window are still held.
uint8_t TLegendForm::AttachWindowChart(TSba_Document* chart) {
    ClearHighlight();
    SetGraphWindow(nullptr);
    if (!HideMessages) SetGraphWindow(dynamic_cast<TSba_ChartForm*>(ActiveGraphView()));
    HoldChart(chart);
    Reset();
    return 0;
}

uint8_t TLegendForm::AttachChart(TSba_Document* chart) {
    // When the same chart is attached again, its series infos are fetched anew, because
    // ClearHighlight resolves the lines through them to restore the pens.
    if (chart && chart == GetAttachedChart())
        if (TSba_ChartData* data = ChartData()) SeriesInfos = data->GetSeriesInfos();
    ClearHighlight();
    SetGraphWindow(nullptr);
    if (!HideMessages) SetGraphWindow(dynamic_cast<TSba_ChartForm*>(ActiveGraphView()));
    HoldChart(chart);
    if (GetChart()) {
        Reset();
        Rebuild();
    } else {
        DetachChart();
    }
    return 0;
}

// The highlight is undone while the window and chart are still known, and it is skipped when the
// data is not ready. Rebuild ends here as well when it has nothing to list.
uint8_t TLegendForm::DetachChart() {
    if (TSba_ChartData* data = ChartData(); data && !data->NotReady) ClearHighlight();
    SetGraphWindow(nullptr);
    Legend->ShowColumnHeaders = false;
    HoldChart(nullptr);
    Reset();
    return 0;
}

// Limits the legend to one series info from the next Rebuild on; an index outside the data changes
// nothing.
void TLegendForm::SetSeriesInfoRange(int32_t index) {
    TSba_ChartData* data = ChartData();
    if (!data || index < 0 || index >= data->SeriesInfoCount()) return;
    FirstInfo = LastInfo = index;
    RangeFixed = true;
}

// ---- Rebuild

uint8_t TLegendForm::Rebuild() {
    // Starts from an empty list and refills it in a fixed order: range, columns, rows, sorting,
    // then the selection for breakdown data. Data that is missing or not ready leads to
    // DetachChart, which also lets the chart go.
    ClearRows();
    TSba_ChartData* data = ChartData();
    if (!data || data->NotReady) return DetachChart();
    SeriesInfos = data->GetSeriesInfos();
    // Breakdown data lists its first series info alone. For other data the range covers all of
    // them, 0 to 2 for three infos, and is worked out again on each Rebuild because RangeFixed
    // stays false.
    if (!RangeFixed) {
        FirstInfo = 0;
        if (dynamic_cast<TSba_BreakdownData*>(data)) {
            LastInfo = 0;
            RangeFixed = true;
        } else {
            LastInfo = static_cast<int32_t>(SeriesInfos.size()) - 1;
        }
    }
    const auto infoCount = static_cast<int32_t>(SeriesInfos.size());
    if (FirstInfo >= infoCount || !SeriesInfos[static_cast<size_t>(FirstInfo)]) return DetachChart();
    // A range fixed earlier may reach past the infos the data has now.
    LastInfo = std::min(LastInfo, infoCount - 1);

    TSba_SeriesInfo& first = *SeriesInfos[static_cast<size_t>(FirstInfo)];
    Legend->Checkboxes = true;
    // Pie rows are values of one series, so check boxes make sense just when there is a single
    // info with a single non-empty series that keeps flags per value.
    if (first.DisplayOptions.DisplayType == sbPie) {
        const TSba_Series* only = first.SeriesCount() == 1 ? first.GetSeries(0) : nullptr;
        Legend->Checkboxes = infoCount == 1 && only && only->Count() > 0 && only->HasValueFlags;
    }

    // Done before the column count and columns are read from the series infos below.
    GetChart()->ApplyLegendColumns();
    int32_t seriesTotal = 0;
    for (int32_t i = FirstInfo; i <= LastInfo; ++i) {
        TSba_SeriesInfo* info = SeriesInfos[static_cast<size_t>(i)];
        // One info without series is enough to give up the whole legend, even when the others have
        // some.
        if (!info || info->SeriesCount() == 0 || !info->GetSeries(0)) return DetachChart();
        info->CalcLegendValues();
        seriesTotal += info->SeriesCount();
    }
    // One slot per series over the whole range, indexed by LineIndex. AddRows replaces the 1s with
    // the widths and outlines the series have before any highlight.
    StoredWidths.assign(static_cast<size_t>(seriesTotal), 1);
    StoredOutlines.assign(static_cast<size_t>(seriesTotal), 1);

    // The first info's columns serve all rows, including those of the other infos.
    ColumnCount = first.LegendColumnCount;
    for (int32_t c = 0; c < ColumnCount; ++c) {
        auto column = std::make_unique<TLegendColumn>();
        if (c < static_cast<int32_t>(first.LegendColumns.size()) && first.LegendColumns[static_cast<size_t>(c)])
            column->CopyFrom(*first.LegendColumns[static_cast<size_t>(c)]);
        TListColumn& listColumn = Legend->AddColumn(column->Name, column->Width);
        listColumn.Alignment = taLeftJustify;
        Columns.push_back(std::move(column));
    }
    Legend->ShowColumnHeaders = true;

    Legend->BeginUpdate();
    // Makes LineIndex unique across infos: with three series in the first and two in the second,
    // series 1 of the second gets 3 + 1 = 4.
    int32_t offset = 0;
    for (int32_t i = FirstInfo; i <= LastInfo; ++i) {
        TSba_SeriesInfo& info = *SeriesInfos[static_cast<size_t>(i)];
        AddRows(i, info, offset);
        offset += info.SeriesCount();
    }
    Legend->EndUpdate();

    CurrentLine = -1;
    // A correlation column takes over the sorting, whatever column was set before.
    for (const auto& column : Columns)
        if (column->ColumnType == lcCorrVal) {
            LegendSortDirection = -1;
            SortColumnType = lcCorrVal;
        }
    // From here on a row's position no longer tells its series. CurrentLine is a row position,
    // while LineIndex stays with the series.
    SortByColumnType(SortColumnType, true);
    // Runs after sorting because it scrolls to a row by position.
    if (dynamic_cast<TSba_BreakdownData*>(data)) SelectBreakdownComponentLines();
    return 0;
}

// Adds a row per series, or for a pie a row per value of series 0. Row 2 of a pie has SeriesIndex
// 0 and ValueIndex 2; row 2 of a line chart has SeriesIndex 2 and ValueIndex -1, which stands for
// the whole series.
void TLegendForm::AddRows(int32_t infoIndex, TSba_SeriesInfo& info, int32_t offset) {
    const bool pie = info.DisplayOptions.DisplayType == sbPie;
    const int32_t n = info.LegendRowCount;
    LineCount += n;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t seriesIndex = pie ? 0 : j;
        TSba_Series* series = info.GetSeries(seriesIndex);
        if (!series) continue;
        auto line = std::make_unique<TLineInfo>();
        line->SeriesInfoIndex = infoIndex;
        line->SeriesIndex = seriesIndex;
        line->LineIndex = seriesIndex + offset;
        line->ValueIndex = pie ? j : -1;
        line->Scalable = !pie;
        TListItem* row = Legend->Add();
        // The raw pointer stays valid when the line moves into Lines below, as the object itself
        // stays in place.
        row->Data = line.get();
        Updating = true;  // the check mark is the series' own state, not a user change
        row->SetChecked(series->IsValueActive(line->ValueIndex));
        Updating = false;
        // The state ApplyCheckMarks later compares with to notice a change.
        line->Checked = row->Checked();
        std::string colorText;
        info.GetLegendTextByType(j, lcColor, colorText);
        line->Color = static_cast<TColor>(StrToIntDef(colorText, 0));
        row->ImageIndex = Colors->IndexOf(colorText);
        row->Caption.clear();
        line->Name = pie ? info.GetSeriesName(*series, j) : series->Name;
        info.GetLegendTextByType(j, lcScale, line->Scale);
        const auto li = static_cast<size_t>(line->LineIndex);
        if (li < StoredWidths.size()) {
            // Must be read before the series is highlighted, as this is the width ClearHighlight
            // goes back to.
            StoredWidths[li] = series->PenWidth;
            StoredOutlines[li] = series->AreaLinesVisible ? 1 : 0;
        }
        // Column 0 holds the check box and swatch and has an empty caption, so the texts start at
        // column 1.
        for (int32_t c = 1; c < ColumnCount; ++c) {
            std::string text;
            info.GetLegendText(j, c, text);
            row->SubItems.push_back(text);
        }
        Lines.push_back(std::move(line));
    }
}

// Selects and checks the rows whose breakdown component finds the current path id with FindById,
// and unchecks the rest. It does nothing when messages are hidden, when the range does not start
// at the first info, or when the id is not in the tree.
void TLegendForm::SelectBreakdownComponentLines() {
    if (HideMessages || FirstInfo != 0) return;
    auto* data = dynamic_cast<TSba_BreakdownData*>(ChartData());
    if (!data || !data->BreakdownTree || !data->BreakdownTree->PathIdMap) return;
    int32_t current = -1;
    bool asParent = false;
    data->GetBreakdownPathId(current, asParent);
    const TPathIdToBreakdownComponent& map = *data->BreakdownTree->PathIdMap;
    if (!map.FindNode(current)) return;
    std::vector<TListItem*> collected;
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        const TLineInfo* line = LineOf(row);
        const TSba_Series* series = line && line->SeriesInfoIndex == 0 ? SeriesOf(*line) : nullptr;
        if (!series) continue;
        TBreakdownComponent* node = map.FindNode(series->GetPointId(line->ValueIndex));
        if (node && node->FindById(current)) collected.push_back(row);
    }
    Legend->ClearSelection();
    // Without a match the check marks stay as they were and just the selection is gone.
    if (collected.empty()) return;
    for (TListItem* row : collected) row->SetSelected(true);
    ApplyPenWidths(4, 1);
    for (int32_t r = 0; r < Legend->Count(); ++r) Legend->Items(r)->SetChecked(Legend->Items(r)->Selected());
    // The marks are copied to the lines first; the series are then shown or hidden by the rows'
    // marks.
    ApplyCheckMarks();
    ApplyVisibility();
    const int32_t top = collected.front()->Index();
    // The distance is in pixels: with the first match at row 12, row 2 on top and a height of 16,
    // the list moves by 160.
    Legend->Scroll(0, (top - Legend->TopIndex()) * Legend->ItemHeight);
    // Raised even if nothing differed, so that NotifyChart does not return early.
    RedrawNeeded = true;
    NotifyChart();
}

// ---- Applying to the chart

void TLegendForm::LegendAdvancedCustomDraw(TObject*, const TRect&, TCustomDrawStage stage, bool&) {
    // Before the paint the changes are applied; after it, a change of widths starts the animation,
    // by which time the row is already drawn as selected. The flag is lowered first, so a paint
    // during the animation does not start another.
    if (stage == cdPrePaint) {
        ApplyAll();
    } else if (stage == cdPostPaint && PenWidthsChanged) {
        PenWidthsChanged = false;
        AnimateCurrentLine();
    }
}

// The order matters. Check marks come first because a refused uncheck puts a mark back, which
// ApplyVisibility then reads. The steps before NotifyChart just raise flags, so several changes
// cost one redraw. Running it again without changes redraws nothing, which lets each paint call
// it.
void TLegendForm::ApplyAll() {
    ApplyCheckMarks();
    ApplyVisibility();
    ApplyPenWidths();
    ApplyChartSelection();
    if (describeWindow_) {
        const TListItem* row = Legend->Selected();
        const TLineInfo* line = LineOf(row);
        if (line)
            describeWindow_->ShowSeries(line->SeriesInfoIndex, line->SeriesIndex, line->ValueIndex);
        else
            describeWindow_->ShowSeries(-1, -1, -1);
    }
    NotifyChart();
    PlaceNameButton();
}

void TLegendForm::ApplyCheckMarks() {
    bool anyChecked = false;
    for (int32_t r = 0; r < Legend->Count() && !anyChecked; ++r) anyChecked = Legend->Items(r)->Checked();
    // Keeps the last mark from being removed. The lines still hold the marks of the previous pass:
    // if row 3 was the one checked row and loses its mark, its line still says checked, the mark
    // returns and no change is reported. When several marks vanish at once, the first such row
    // gets its mark back.
    if (KeepOneChecked && !anyChecked)
        for (int32_t r = 0; r < Legend->Count(); ++r)
            if (const TLineInfo* line = LineOf(Legend->Items(r)); line && line->Checked) {
                Legend->Items(r)->SetChecked(true);
                break;
            }
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        TLineInfo* line = LineOf(row);
        if (!line || row->Checked() == line->Checked) continue;
        CheckMarksChanged = RedrawNeeded = true;
        line->Checked = row->Checked();
    }
}

void TLegendForm::ApplyVisibility() {
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        const TLineInfo* line = LineOf(row);
        TSba_Series* series = line ? SeriesOf(*line) : nullptr;
        if (!series) continue;
        // A selected row can show an unchecked series, but just while ShowSelectedLines is set, as
        // SetSelectedMeasurement does. Selecting another row in the list turns this off and hides
        // the series again.
        const bool shown = row->Checked() || (row->Selected() && ShowSelectedLines);
        if (series->IsValueActive(line->ValueIndex) == shown) continue;
        series->SetValueActive(line->ValueIndex, shown);
        RedrawNeeded = true;
        // For a single value the state is also kept in its UI entry, when there is one.
        if (line->ValueIndex >= 0)
            if (TUIInfo* entry = series->GetUIInfo(line->ValueIndex)) entry->Active = shown;
    }
}

// A width of -1 means the stored one. With a stored width of 2, a selected line gets 5 and goes
// back to 2 when deselected; a call with 4 and 1 ignores the stored widths.
void TLegendForm::ApplyPenWidths(int32_t selectedWidth, int32_t otherWidth) {
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        const TLineInfo* line = LineOf(row);
        TSba_SeriesInfo* info = line ? SeriesInfoOf(*line) : nullptr;
        TSba_Series* series = info ? SeriesOf(*line) : nullptr;
        const auto li = line ? static_cast<size_t>(line->LineIndex) : 0;
        if (!series || li >= StoredWidths.size()) continue;
        if (IsLineType(*info)) {
            int32_t width = row->Selected() ? StoredWidths[li] + kSelectedExtraWidth : StoredWidths[li];
            if (row->Selected() && selectedWidth != -1) width = selectedWidth;
            if (!row->Selected() && otherWidth != -1) width = otherWidth;
            // Equal widths must not raise the flags, or each paint would ask for another redraw
            // and another animation.
            if (series->PenWidth == width) continue;
            series->PenWidth = width;
        } else if (info->DisplayOptions.DisplayType == sbArea) {
            // A selected area loses its outline; a deselected one gets back the stored setting.
            const bool outline = row->Selected() ? false : StoredOutlines[li] != 0;
            if (series->AreaLinesVisible == outline) continue;
            series->AreaLinesVisible = outline;
        } else {
            continue;
        }
        PenWidthsChanged = RedrawNeeded = true;
    }
}

void TLegendForm::ApplyChartSelection() {
    // A breakdown window whose legend starts past the first info keeps its own selection.
    if (!graphWindow_ || (BreakdownWindow() && FirstInfo > 0)) return;
    TSba_ChartData* data = ChartData();
    const TListItem* row = Legend->Selected();
    const TLineInfo* line = LineOf(row);
    if (!line || !data || data->NotReady || SeriesInfos.empty()) {
        graphWindow_->SetSelection(-1, -1);
        return;
    }
    const TSba_SeriesInfo* info = SeriesInfoOf(*line);
    // Series and points described by the same non-empty set of dimensions mean that a point is a
    // measurement of its own, so the value is selected too; otherwise -1 selects the series as a
    // whole.
    const bool pointsAreMeasurements =
        info && info->SeriesDimensions.Count() > 0 && info->SeriesDimensions.Text() == info->PointDimensions.Text();
    TChart& chart = *graphWindow_->MainChart;
    // The chart's series are matched by their tags, not by position, as their order need not be
    // that of the infos.
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TChartSeriesTag* tag = GetChartSeriesTag(*chart.Series(i));
        if (!tag || tag->SeriesInfoIndex != line->SeriesInfoIndex || tag->SeriesIndex != line->SeriesIndex) continue;
        graphWindow_->SetSelection(i, pointsAreMeasurements ? line->ValueIndex : -1);
        return;
    }
    graphWindow_->SetSelection(-1, -1);
}

// Does nothing unless something asked for a redraw. Without a window the flags stay raised until
// there is one or Reset lowers them.
void TLegendForm::NotifyChart() {
    if (Destroying() || !graphWindow_ || !RedrawNeeded) return;
    // Changed check marks count as a change to the session; highlighting alone does not.
    if (CheckMarksChanged) {
        CheckMarksChanged = false;
        SetSessionModified(true);
    }
    // Lowered before the call, so a paint it causes does not find the same request pending.
    RedrawNeeded = false;
    graphWindow_->SyncSeriesAppearance(false, false);
}

// Follows the first selected row and hides the button when there is none or when its series info
// has no dimensions.
void TLegendForm::PlaceNameButton() {
    TListItem* row = Legend->Selected();
    const TLineInfo* line = LineOf(row);
    TSba_SeriesInfo* info = line ? SeriesInfoOf(*line) : nullptr;
    if (!info || info->DimensionCount() == 0) {
        dxPopupEditMsrName->Visible = false;
        return;
    }
    const TRect rect = row->DisplayRect();
    // Leaves room for what stands before the text: 16 + 16 = 32 from the row's left edge with
    // check boxes, 16 without.
    const int left = rect.Left + (Legend->Checkboxes ? kCheckBoxWidth : 0) + kIconWidth;
    const TRect button = Bounds(left, rect.Top, kNameButtonWidth, rect.Bottom - rect.Top);
    const int listTop = Legend->ShowColumnHeaders ? Legend->HeaderHeight : 0;
    // A button that would reach over the headers or past the list's edge, as on a row scrolled
    // partly out of view, is hidden instead of cut.
    const bool inside = button.Left >= 0 && button.Top >= listTop && button.Right <= Legend->Width &&
                        button.Bottom <= Legend->Height;
    if (!inside) {
        dxPopupEditMsrName->Visible = false;
        return;
    }
    dxPopupEditMsrName->SetBounds(button.Left, button.Top, kNameButtonWidth, button.Bottom - button.Top);
    // Refilled each time the button is placed, so the drop-down matches the selected row when it
    // opens.
    FrmMsrNameProps->ShowSeriesProperties(info, SeriesOf(*line), line->ValueIndex, {});
    dxPopupEditMsrName->Visible = true;
}

// Works on CurrentLine, not on the list's selection, and changes the pen directly without raising
// the redraw flags.
void TLegendForm::AnimateCurrentLine() {
    if (!Animate || !graphWindow_) return;
    TListItem* row = RowAtLine(CurrentLine);
    const TLineInfo* line = LineOf(row);
    TSba_SeriesInfo* info = line ? SeriesInfoOf(*line) : nullptr;
    TSba_Series* series = info ? SeriesOf(*line) : nullptr;
    const auto li = line ? static_cast<size_t>(line->LineIndex) : 0;
    if (!series || !IsLineType(*info) || li >= StoredWidths.size()) return;
    TChart* chart = graphWindow_->MainChart;
    const bool breakdown = BreakdownWindow() != nullptr;
    if (breakdown) {
        // In a breakdown window the base width becomes 1 and stays so in StoredWidths.
        StoredWidths[li] = 1;
        if (!SeriesInfos.empty() && FirstInfo < static_cast<int32_t>(SeriesInfos.size())) chart = graphWindow_->MainChart;
    }
    // Five steps shrink the line: a stored width of 1 gives 9, 8, 7, 6, 5 and then 4 after the
    // loop. The thread sleeps between steps, so the program does not react for at least a quarter
    // of a second.
    for (int32_t step = 8; step > 3; --step) {
        series->PenWidth = StoredWidths[li] + step;
        graphWindow_->SyncSeriesAppearance(false, false);
        if (chart) chart->Repaint();
        Sleep(50);
    }
    series->PenWidth = StoredWidths[li] + kSelectedExtraWidth;
    graphWindow_->SyncSeriesAppearance(false, false);
}

TListItem* TLegendForm::RowAtLine(int32_t current) const {
    return current >= 0 && current < Legend->Count() ? Legend->Items(current) : nullptr;
}

// ---- Selection requests

void TLegendForm::ClearHighlight() {
    // The selection goes first, so that ApplyPenWidths treats all rows as not selected and puts
    // the stored widths back. For breakdown data the width is set to 1 instead.
    Legend->ClearSelection();
    const bool breakdownData = dynamic_cast<TSba_BreakdownData*>(ChartData()) != nullptr;
    if (!StoredWidths.empty()) ApplyPenWidths(breakdownData ? 1 : -1, breakdownData ? 1 : -1);
    if (graphWindow_) {
        graphWindow_->SetSelection(-1, -1);
        // Forces a redraw even when no width changed, because the chart's selection was just
        // cleared.
        RedrawNeeded = true;
        NotifyChart();
    }
}

// An exact name wins over a name followed by a colon and more text: "CPU" finds "CPU:x" when there
// is no "CPU", but neither "CPU:" nor "CPUs". Among equals the first row is taken, and without a
// match the selection stays.
void TLegendForm::SetSelectedMeasurement(const std::string& name) {
    int32_t found = -1;
    for (int32_t r = 0; r < Legend->Count() && found < 0; ++r)
        if (const TLineInfo* line = LineOf(Legend->Items(r)); line && line->Name == name) found = r;
    for (int32_t r = 0; r < Legend->Count() && found < 0; ++r)
        if (const TLineInfo* line = LineOf(Legend->Items(r)); line && line->Name.size() > name.size() + 1 &&
                                                              line->Name.compare(0, name.size() + 1, name + ":") == 0)
            found = r;
    if (found >= 0) {
        // Set before the row is selected: LegendSelectItem then sees the current line and returns,
        // which keeps ShowSelectedLines on and an unchecked measurement visible.
        CurrentLine = found;
        ShowSelectedLines = true;
        TListItem* row = Legend->Items(found);
        for (int32_t r = 0; r < Legend->Count(); ++r)
            if (r != found) Legend->Items(r)->SetSelected(false);
        row->SetSelected(true);
        Legend->SetItemFocused(row);
        row->MakeVisible();
    }
    ApplyAll();
}

// Selects by series rather than by name. Lines for a whole series match any value, while pie rows
// need the exact one; without a match nothing stays selected.
void TLegendForm::SelectLine(int32_t seriesInfo, int32_t series, int32_t value) {
    TListItem* first = nullptr;
    for (int32_t r = 0; r < Legend->Count(); ++r) {
        TListItem* row = Legend->Items(r);
        const TLineInfo* line = LineOf(row);
        const bool match = line && line->SeriesInfoIndex == seriesInfo && line->SeriesIndex == series &&
                           (line->ValueIndex == -1 || line->ValueIndex == value);
        row->SetSelected(match);
        if (match && !first) first = row;
    }
    if (first) {
        CurrentLine = first->Index();
        Legend->SetItemFocused(first);
        first->MakeVisible();
    }
    // Unlike SetSelectedMeasurement, this does not bring an unchecked series into view. It is set
    // last because selecting rows may run LegendSelectItem.
    ShowSelectedLines = false;
    ApplyAll();
}

// Checks the listed range only; the bounds are tested because the range and the series infos can
// change apart from each other.
bool TLegendForm::HasDescriptions() {
    TSba_ChartData* data = ChartData();
    if (!data || data->NotReady) return false;
    for (int32_t i = FirstInfo; i <= LastInfo && i < static_cast<int32_t>(SeriesInfos.size()); ++i)
        if (i >= 0 && SeriesInfos[static_cast<size_t>(i)] && SeriesInfos[static_cast<size_t>(i)]->HasDescriptions())
            return true;
    return false;
}

void TLegendForm::SetOnInfoTip(TLegendInfoTipHandler handler) {
    infoTipHandler_ = std::move(handler);
    // Hints are on just while there is a handler to supply their text.
    Legend->ShowHint = static_cast<bool>(infoTipHandler_);
}

void TLegendForm::LegendInfoTip(TObject*, TListItem* item, std::string& tip) {
    const TLineInfo* line = LineOf(item);
    if (infoTipHandler_ && line) infoTipHandler_(line->Name, tip);
}

// Notes the new current row and leaves the rest to the next paint. Deselections, the form's own
// updates and a repeat of the current row are ignored.
void TLegendForm::LegendSelectItem(TObject*, TListItem* item, bool selected) {
    if (!selected || Updating || !item) return;
    TSba_ChartData* data = ChartData();
    if (!data || data->NotReady) return;
    if (item->Index() == CurrentLine) return;
    CurrentLine = item->Index();
    ShowSelectedLines = false;
}

}  // namespace sba
