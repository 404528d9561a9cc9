/*
 * Shows one graph's filter and group-by names and carries edits between the controls and the
 * graph. Rebuild reads the chart data's current graph into the two list boxes and the embedded
 * filter grid, and copies the graph's settings on the first fill. The list buttons change just the
 * list boxes; the graph's group-by follows when ApplyGroupBy runs. RestoreCopies puts the copies
 * back, and ResetToTemplate resets the graph and fills the page again. Applying and restoring do
 * nothing until Rebuild has found a graph.
 */
#include "SbaGraphSettings.h"

#include "FilterGridForm.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaGroupBy.h"
#include "SbaResult.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr int kGraphSettingsHelpContext = 524;

// Chart types whose page works on the chart data's current graph: correlate, overlay, tile,
// breakdown and multi-display.
bool WorksOnCurrentGraph(uint8_t chartType) {
    return chartType == 1 || chartType == 2 || chartType == 3 || chartType == 5 || chartType == 6;
}

}  // namespace

// Splits at the last comma to build the sentence: "A" gives the singular text, "A,B,C" gives "The
// A,B and C graph properties were aggregated".
std::string AggregatedFieldsMessage(const std::string& list) {
    const size_t comma = list.rfind(',');
    if (comma == std::string::npos)
        return "The " + list +
               " graph property was aggregated.  Note that the drill down for this property will be incomplete.";
    return "The " + list.substr(0, comma) + " and " + list.substr(comma + 1) +
           " graph properties were aggregated. Note that the drill down on each of these properties will be "
           "incomplete.";
}

TSba_GraphSettingsDlg::TSba_GraphSettingsDlg(TComponent* owner) : TSba_ChartView(owner) {
    Caption = "Graph Settings";
    BorderStyle = TFormBorderStyle::bsNone;
    HelpContext = kGraphSettingsHelpContext;
    Label4 = Create<TLabel>(this);
    Label4->Caption = "Graph:";
    Label4->SetParent(this);
    TitleLabel = Create<TLabel>(this);
    TitleLabel->Font.Style = fsBold;
    TitleLabel->SetParent(this);
    FilterPanel = Create<TPanel>(this);
    FilterPanel->Width = 537;
    FilterPanel->Height = 209;
    FilterPanel->SetParent(this);
    Panel1 = Create<TPanel>(this);
    Panel1->Caption = "Group By:";
    Panel1->SetParent(this);
    Label2 = Create<TLabel>(this);
    Label2->Caption = "Available groups:";
    Label2->SetParent(Panel1);
    DimensionListBox = Create<TListBox>(this);
    // Just the available names are sorted. GroupByListBox keeps its own order, because
    // ApplyGroupBy writes the names to the graph in that order.
    DimensionListBox->SetSorted(true);
    DimensionListBox->SetParent(Panel1);
    DimensionListBox->OnClick = [this](TObject* s) { DimensionListBoxClick(s); };
    DimensionListBox->OnDblClick = [this](TObject* s) { AddGroupByItem(s); };
    Label3 = Create<TLabel>(this);
    Label3->Caption = "Selected groups:";
    Label3->SetParent(Panel1);
    GroupByListBox = Create<TListBox>(this);
    GroupByListBox->SetParent(Panel1);
    GroupByListBox->OnClick = [this](TObject* s) { GroupByListBoxClick(s); };
    GroupByListBox->OnDblClick = [this](TObject* s) { RemoveGroupByItem(s); };
    // The member pointer is captured by value, since the lambda's parameter is gone by the time
    // the button is clicked.
    const auto bitButton = [this](int width, void (TSba_GraphSettingsDlg::*handler)(TObject*)) {
        auto* b = Create<TBitBtn>(this);
        b->SetBounds(0, 0, width, 20);
        b->SetParent(Panel1);
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return b;
    };
    btnAdd = bitButton(28, &TSba_GraphSettingsDlg::AddGroupByItem);
    btnRemove = bitButton(28, &TSba_GraphSettingsDlg::RemoveGroupByItem);
    btnRemove->Enabled = false;
    btnGroupUp = bitButton(20, &TSba_GraphSettingsDlg::btnGroupUpClick);
    btnGroupUp->Enabled = false;
    btnGroupDown = bitButton(20, &TSba_GraphSettingsDlg::btnGroupDownClick);
    btnGroupDown->Enabled = false;
    // These buttons are invisible and get no click handler here; the visible ones with the same
    // captions belong to TGraphsSetting.
    const auto hidden = [this](const char* caption) {
        auto* b = Create<TButton>(this);
        b->Caption = caption;
        b->Visible = false;
        b->SetParent(this);
        return b;
    };
    BtnOk = hidden("&OK");
    BtnCancel = hidden("&Cancel");
    btnHelp = hidden("&Help");
    BtnDefault = hidden("&Set Default");
    for (TControl* c : std::initializer_list<TControl*>{Label4, TitleLabel, FilterPanel, Panel1, DimensionListBox,
                                                          GroupByListBox, btnAdd, btnRemove, btnGroupUp,
                                                          btnGroupDown})
        c->HelpContext = kGraphSettingsHelpContext;
}

// Defined here, where the filter and group-by types are complete: the header just declares them,
// and the unique_ptr members need the full types to delete their objects.
TSba_GraphSettingsDlg::~TSba_GraphSettingsDlg() = default;

TSba_ChartData* TSba_GraphSettingsDlg::ChartData() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

uint8_t TSba_GraphSettingsDlg::Rebuild() {
    DimensionListBox->Clear();
    GroupByListBox->Clear();
    TSba_ChartData* data = ChartData();
    // Without a graph both lists stay empty, and the null graph_ turns ApplyGroupBy and
    // RestoreCopies into no-ops.
    graph_ = data ? data->GetCurrentGraph() : nullptr;
    if (!graph_) return 0;
    metadata_ = graph_->GetMetaData();
    filter_ = graph_->GetFilter();
    TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy();
    // The copies hold the settings the page was first filled with, so that Cancel gives them
    // back even after Set Default has filled the page again.
    if (!filterCopy_) {
        filterCopy_ = std::make_unique<TSba_FilterData>();
        if (filter_) filterCopy_->Assign(*filter_);
    }
    if (!groupByCopy_) {
        groupByCopy_ = std::make_unique<TSba_GroupByData>();
        if (groupBy) groupByCopy_->Assign(*groupBy);
    }
    std::string name;
    for (int i = 0; groupBy && i < groupBy->Count(); ++i) {
        groupBy->GetItem(i, name);
        GroupByListBox->Items.Add(name);
    }
    // A name already selected is left out, so that it stands in one list at a time: with A, B and
    // C available and B selected, this list shows A and C.
    if (std::unique_ptr<TStringList> available = graph_->GetAvailableGroupBy())
        for (const std::string& n : *available)
            if (GroupByListBox->Items.IndexOf(n) < 0) DimensionListBox->Items.Add(n);
    // The grid is made once and kept; later fills just load it again. The time limits therefore
    // come from the result of the graph found when the grid was made.
    if (!grid_) {
        grid_ = Create<TFilterGridFrm>(this);
        grid_->SetParent(FilterPanel);
        if (TSba_Result* result = graph_->GetResult()) {
            const TSba_TimeFilter limits = result->GetTimeFilter();
            grid_->LimitsApply = limits.FilterEdge;
            grid_->LimitStart = limits.From;
            grid_->LimitEnd = limits.To;
        }
        // Comes after the result's limits on purpose: it overrules their FilterEdge for this kind
        // of graph.
        if (graph_->IsVuserEventMeter()) grid_->LimitsApply = false;
        grid_->SetHelpContextAll(kGraphSettingsHelpContext);
        grid_->Align = alClient;
        grid_->Visible = true;
    }
    // False loads the values the filter holds; the grid's own ResetFilter passes true to leave the
    // rows empty.
    grid_->LoadFilter(metadata_, filter_, false);
    std::string title;
    GetTitle(title);
    TitleLabel->Caption = title;
    return 0;
}

void TSba_GraphSettingsDlg::ApplyGroupBy() {
    if (!graph_ || !grid_) return;
    // The graph is cleared before the grid's rows and the selected names are written. In the other
    // order the clearing could wipe what was just stored.
    graph_->ClearAdditionalFilter(false);
    filter_ = grid_->GetFilter();
    if (graph_->IsAggregated())
        if (TSba_Result* result = graph_->GetResult()) {
            const std::string ignored = result->GetIgnoredUIFields();
            TStringList fields;
            SplitCommaList(ignored, fields, false);
            bool hit = false;
            // One match among the filter's dimensions or the selected groups is enough, and both
            // loops stop there. The message then names the whole ignored list, not just the match.
            // It informs and does not refuse: the group-by is written either way.
            for (int i = 0; filter_ && i < filter_->GetDimensionCount() && !hit; ++i)
                hit = fields.IndexOf(filter_->GetDimension(i)->Dimension) >= 0;
            for (int i = 0; i < GroupByListBox->Items.Count() && !hit; ++i)
                hit = fields.IndexOf(GroupByListBox->Items[i]) >= 0;
            if (hit)
                SilentMessageDlg(AggregatedFieldsMessage(ignored), mtInformation, MsgDlgButtons({mbOK}), kGraphSettingsHelpContext);
        }
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy()) {
        groupBy->Clear();
        for (const std::string& name : GroupByListBox->Items) groupBy->Add(name);
    }
}

void TSba_GraphSettingsDlg::ResetToTemplate() {
    // Empties the grid's rows without touching the graph's filter. The graph is reset below, and
    // Rebuild then loads the template's values into the emptied grid.
    if (grid_) grid_->ResetFilter();
    TSba_ChartData* data = ChartData();
    TSba_Chart* chart = GetChart();
    if (!data || !chart) return;
    // For the chart types listed in WorksOnCurrentGraph just the current graph is reset, for
    // others the chart data itself.
    TSba_ChartData* target = WorksOnCurrentGraph(chart->GetChartType()) ? data->GetCurrentGraph() : data;
    if (target) target->ResetFilterToTemplate(true);
    Rebuild();
}

// Writes to the graph alone; the lists and the grid go on showing the edited state until the next
// Rebuild. A graph that lacks a filter or group-by has that part skipped.
void TSba_GraphSettingsDlg::RestoreCopies() {
    if (!graph_) return;
    if (TSba_FilterData* filter = graph_->GetFilter(); filter && filterCopy_) filter->Assign(*filterCopy_);
    if (TSba_GroupByData* groupBy = graph_->GetAdditionalGroupBy(); groupBy && groupByCopy_)
        groupBy->Assign(*groupByCopy_);
}

void TSba_GraphSettingsDlg::CloseFilterDropDown() {
    // BtnDropClick toggles the list, so it may be called here just while the list is open; on a
    // closed list it would open it.
    if (grid_ && grid_->DropListOpen()) grid_->BtnDropClick(grid_->BtnDrop);
}

// ---- Group-by lists

bool TSba_GraphSettingsDlg::MoveItem(TListBox& from, TListBox& to) {
    const int i = from.ItemIndex();
    if (i < 0) return false;
    // Copied out before the delete, which removes the string from the source list.
    const std::string name = from.Items[i];
    from.Items.Delete(i);
    to.Items.Add(name);
    return true;
}

void TSba_GraphSettingsDlg::DimensionListBoxClick(TObject*) {
    // The list clicked last decides the direction: a click here allows adding, a click in the
    // selected list allows removing.
    btnAdd->Enabled = true;
    btnRemove->Enabled = false;
}

void TSba_GraphSettingsDlg::GroupByListBoxClick(TObject*) {
    btnAdd->Enabled = false;
    const int count = GroupByListBox->Items.Count();
    btnRemove->Enabled = count > 0;
    const int i = GroupByListBox->ItemIndex();
    // With three names the first can go down, the last can go up and the middle one both ways. A
    // single name or no selection turns both buttons off.
    if (count >= 2 && i >= 0) {
        btnGroupUp->Enabled = i != 0;
        btnGroupDown->Enabled = i != count - 1;
    } else {
        btnGroupUp->Enabled = false;
        btnGroupDown->Enabled = false;
    }
}

void TSba_GraphSettingsDlg::AddGroupByItem(TObject*) {
    if (!MoveItem(*DimensionListBox, *GroupByListBox)) return;
    if (DimensionListBox->Items.Count() == 0) btnAdd->Enabled = false;
}

void TSba_GraphSettingsDlg::RemoveGroupByItem(TObject*) {
    if (!MoveItem(*GroupByListBox, *DimensionListBox)) return;
    if (GroupByListBox->Items.Count() == 0) {
        btnRemove->Enabled = false;
        // Run by hand because emptying the list is no click: with a count of 0 the handler turns
        // the up and down buttons off as well.
        GroupByListBoxClick(GroupByListBox);
    }
}

// Offset -1 moves the selected name up and 1 moves it down; a step past either end does nothing.
// The selection goes along, so repeated clicks carry the same name further. From A, B, C with B
// selected, -1 gives B, A, C with index 0, and the up button goes off.
void TSba_GraphSettingsDlg::SwapSelected(int offset) {
    const int i = GroupByListBox->ItemIndex();
    const int j = i + offset;
    if (i < 0 || j < 0 || j >= GroupByListBox->Items.Count()) return;
    GroupByListBox->Items.Exchange(i, j);
    GroupByListBox->SetItemIndex(j);
    GroupByListBoxClick(GroupByListBox);
}

void TSba_GraphSettingsDlg::btnGroupUpClick(TObject*) { SwapSelected(-1); }
void TSba_GraphSettingsDlg::btnGroupDownClick(TObject*) { SwapSelected(1); }

}  // namespace sba
