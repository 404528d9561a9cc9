// The single chart window's components, its rebuild from the first series info, the display types
// it offers, the saved scales and the state of its commands.
#include "SbaSingleChartFrm.h"

#include "AppSightBridge.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaGranularity.h"
#include "SbaRawData.h"
#include "SbaResult.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"
#include "SbaUIInfo.h"

namespace sba {

namespace {

// The values of GetChartType that this window treats differently from one another.
constexpr uint8_t kSimpleChart = 0;
constexpr uint8_t kCorrelateChart = 1;
constexpr uint8_t kOverlayChart = 2;
constexpr uint8_t kExtDependChart = 7;

constexpr char kShowTreeCaption[] = "Show Transaction Breakdown Tree";
constexpr char kHideTreeCaption[] = "Hide Transaction Breakdown Tree";

// The display types that can replace one another on a graph. A graph that starts with any other
// type offers only that one.
bool IsLineDisplay(TDisplayType t) { return t == sbLine || t == sbScatter || t == sbArea || t == sbNoPoints; }

// Compares the class name itself, so a derived class that reports another name does not count as a
// correlation.
bool IsCorrelate(const TSba_ChartData& data) { return data.ClassName() == "TSba_CorrelateData"; }

}  // namespace

// The base constructor runs first, and it has to: CreateOwnComponents adds to menus and an action
// list that it does not make itself.
TSba_SingleChartForm::TSba_SingleChartForm(TComponent* owner) : TSba_ChartForm(owner) { CreateOwnComponents(); }

TSba_SingleChartForm::~TSba_SingleChartForm() = default;

void TSba_SingleChartForm::CreateOwnComponents() {
    const auto item = [this](const char* name, TMenuItem* parent, int index, TAction* action, const char* caption) {
        auto* made = Create<TMenuItem>(this);
        made->Name = name;
        // The action is linked before the caption is set, because linking brings the action's
        // caption along. A null caption therefore keeps the one from the action.
        if (action) made->SetAction(action);
        if (caption) made->Caption = caption;
        // A negative index appends; any other index pushes the items already there down.
        parent->Insert(index < 0 ? parent->Count() : index, made);
        return made;
    };
    const auto action = [this](const char* name, const char* caption, int imageIndex) {
        auto* made = Create<TAction>(this);
        made->Name = name;
        made->Caption = caption;
        made->ImageIndex = imageIndex;
        made->SetActionList(ActionList1);
        return made;
    };
    ActionShowTree = action("ActionShowTree", "&Show Transaction Breakdown Tree", 9);
    ActionShowTree->OnExecute = [this](TObject* sender) { ActionShowTreeExecute(sender); };
    ActionWebPagesBreakdown = action("ActionWebPagesBreakdown", "Web Pages Breakdown", -1);
    ActionWebPagesBreakdown->OnExecute = [this](TObject* sender) { ActionWebPagesBreakdownExecute(sender); };
    ActionBreakdownInformation = action("ActionBreakdownInformation", "Breakdown Information", -1);
    // This action is not created here; it only gets its handler.
    ActionRawData->OnExecute = [this](TObject* sender) { ActionRawDataExecute(sender); };

    // Both Drill Down items, in the popup and in the graph menu, share help, image, shortcut and
    // handler, so they act alike.
    const auto drillDown = [this](TMenuItem* made) {
        made->HelpContext = 1114;
        made->ImageIndex = 4;
        made->ShortCut = scCtrl | 'L';
        made->OnClick = [this](TObject* sender) { DrillDown1Click(sender); };
        return made;
    };
    TMenuItem* popup = &ChartPopupMenu->Items;
    // Indexes 0 to 3 put these items and their separator ahead of what the popup already holds.
    DrillDown1 = drillDown(item("DrillDown1", popup, 0, nullptr, "&Drill Down"));
    ShowTransactionBreakdownTree1 = item("ShowTransactionBreakdownTree1", popup, 1, ActionShowTree, nullptr);
    ShowTransactionBreakdownTree1->HelpContext = 1121;
    WebPagesBreakdown1 = item("WebPagesBreakdown1", popup, 2, ActionWebPagesBreakdown, nullptr);
    N40 = item("N40", popup, 3, nullptr, "-");
    DrillDown2 = drillDown(item("DrillDown2", Graph1, 0, nullptr, "&Drill Down"));
    ShowTree1 = item("ShowTree1", Graph1, 1, ActionShowTree, nullptr);
    ShowTree1->HelpContext = 1121;
    N8 = item("N8", Graph1, 2, nullptr, "-");
    ChartPopupMenu->OnPopup = [this](TObject* sender) { ChartPopupMenuPopup(sender); };
}

// Null when the window has no chart. Methods that have checked this result may therefore use
// GetChart() without checking it again.
TSba_ChartData* TSba_SingleChartForm::Data() {
    TSba_Chart* chart = GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

TSba_SeriesInfo* TSba_SingleChartForm::GetFirstSeriesInfo() {
    TSba_ChartData* data = Data();
    return data ? data->GetSeriesInfo(0) : nullptr;
}

// ---- Rebuild

uint8_t TSba_SingleChartForm::Rebuild() {
    // Redraws the window from the first series info: update the infos from the data, give the
    // series their appearance and scales, add them to the chart, then set subtitle, markers,
    // selection and special views. With no series it raises ESba_NoDataException, which
    // CreateChartWindow answers with the no-data display when it comes out of an attach.
    TSba_ChartData* data = Data();
    // Cleared at the start, or a flag left from an earlier empty rebuild would make
    // RestoreStandardizedView return at once.
    if (data) data->NoData = false;
    PrepareRebuild();
    if (!data) return 0;
    TDisplayOptions current;
    GetDisplayOptions(current);
    data->UpdateSeriesInfo(current);
    TSba_SeriesInfo* info = GetFirstSeriesInfo();
    if (!info || info->SeriesCount() == 0) throw ESba_NoDataException("No Data to display");

    auto* single = dynamic_cast<TSba_SingleChartData*>(data);
    if (single && single->RawData && single->RawData->IsAvailable()) ActionRawData->Enabled = true;
    TimeBasedXAxis = info->TimeBasedX;

    // One slot, for the only series info this window shows.
    UIInfos.SetCount(1);
    InstallUIRules();
    ColorTable->ResetUsage();
    // Comes before AddSeriesToChart so that the series already have their UI entries and scales
    // when they go onto the chart.
    AssignUIInfos();
    AddSeriesToChart(0, *info, 1, false);
    SeriesCount = MainChart->SeriesCount();

    TDisplayOptions defaults;
    data->GetDefaultDisplayOptions(defaults);
    // Read again because the series infos have been updated since the first call. The subtitle
    // compares the options in effect with the defaults.
    GetDisplayOptions(current);
    SetSubTitle(*MainChart, defaults, current);
    if (single && single->Percentile && single->Data) {
        if (const std::string note = single->Data->PercentileNote(); !note.empty()) {
            MainChart->SubTitle.Text.push_back(note);
            // The note is part of the subtitle, which takes on the title's font as a whole.
            MainChart->SubTitle.Font = MainChart->Title.Font;
            MainChart->InvalidateLayout();
        }
    }

    const TDisplayType type = info->DisplayOptions.DisplayType;
    const bool correlate = IsCorrelate(*data);
    for (int i = 0; i < MainChart->SeriesCount(); ++i) {
        TChartSeries& series = *MainChart->Series(i);
        auto* custom = dynamic_cast<TCustomSeries*>(&series);
        // Line and scatter series get round markers of size 3, while the no-points type hides
        // them. Series not derived from TCustomSeries have no marker to set.
        if (type == sbLine || type == sbScatter || type == sbNoPoints) {
            if (custom) {
                if (type == sbNoPoints) {
                    custom->Pointer.Visible = false;
                } else {
                    custom->Pointer.Style = TSeriesPointerStyle::psCircle;
                    custom->Pointer.HorizSize = custom->Pointer.VertSize = 3;
                }
            }
            // Correlation graphs keep the ordinary cursor.
            if (!correlate) series.Cursor = crHandPoint;
        }
        // An area with a single point has no width to fill, so a marker makes the point visible.
        if (type == sbArea && custom && series.Count() == 1) {
            custom->Pointer.Style = TSeriesPointerStyle::psCircle;
            custom->Pointer.HorizSize = custom->Pointer.VertSize = 3;
            custom->Pointer.Visible = true;
        }
    }
    Apply3D(type == sbBar || type == sbPie);
    if (data->Percentile) ActionGranularity->Enabled = false;
    if (single && single->GetMinimumGranularity() == 1) MainChart->BottomAxis.MinorTickCount = 0;
    // The old indexes refer to series that have just been replaced.
    SetSelection(-1, -1);
    if (data->IsSmartCorrelation()) RestoreCorrelationView();
    // Needs the charting series in place, since it moves them to the left axis.
    RestoreStandardizedView();
    UIInfos.Shrink();
    AfterRebuild();
    return 0;
}

void TSba_SingleChartForm::AssignUIInfos() {
    TSba_SeriesInfo* info = GetFirstSeriesInfo();
    if (!info) return;
    AssignSeriesUIInfos(0, *info);
    // Follows the assignment above because the fallback in RestoreSavedScales takes its scale from
    // each series' UI entry.
    RestoreSeriesScales();
}

void TSba_SingleChartForm::RestoreSeriesScales() {
    TSba_ChartData* data = Data();
    TSba_SeriesInfo* info = GetFirstSeriesInfo();
    if (!data || !info) return;
    TSba_ChartData* scalesOwner = data;
    // In a correlation chart with more than one graph, the saved scales are those of graph 1, not
    // of the chart data itself.
    if (GetChart()->GetChartType() == kCorrelateChart && data->GetGraphCount() > 1) scalesOwner = data->GetGraph(1);
    RestoreSavedScales(*scalesOwner, *info);
}

void RestoreSavedScales(TSba_ChartData& owner, TSba_SeriesInfo& info) {
    // Saved scales are used only if there is exactly one for each series. Otherwise each series
    // gets its scale by the state of the graph: standardized first, then automatic scaling, then
    // the scale in its UI entry.
    TScaleArray& scales = owner.Scales;
    const int32_t count = info.SeriesCount();
    if (static_cast<int32_t>(scales.size()) == count) {
        for (int32_t i = 0; i < count; ++i) info.GetSeries(i)->SetScaleInfo(scales[static_cast<size_t>(i)]);
    } else {
        const TDisplayType type = info.DisplayOptions.DisplayType;
        for (int32_t i = 0; i < count; ++i) {
            const TUIInfo* entry = info.GetSeries(i)->UIInfo();
            if (owner.IsStandardized()) {
                info.StandardizeSeries(i);
            } else if (owner.Scaling) {
                // States 0, 2 and 3 do not count as a scale to keep. On a line graph with
                // automatic scaling, an entry in state 1 with scale 10 keeps 10, while one in
                // state 2 is scaled anew. Bars and pies take the entry's scale in either state.
                const bool userScale =
                    entry && entry->ScaleState != 0 && entry->ScaleState != 2 && entry->ScaleState != 3;
                if (type != sbBar && type != sbPie && !userScale)
                    info.AutoScaleSeries(i);
                else if (entry)
                    info.SetSeriesScale(i, entry->Scale);
            } else if (entry) {
                info.SetSeriesScale(i, entry->Scale);
            }
        }
    }
    // Saved scales serve once. Later rebuilds take the fallback route unless new ones have been
    // stored.
    scales.clear();
}

// ---- Display types

TDisplayType TSba_SingleChartForm::GetDisplayType() {
    // The type on display comes first. Before there is a series info the graph's default stands
    // in, and without data the answer is sbNone.
    if (TSba_SeriesInfo* info = GetFirstSeriesInfo()) return info->DisplayOptions.DisplayType;
    TSba_ChartData* data = Data();
    if (!data) return sbNone;
    TDisplayOptions defaults;
    data->GetDefaultDisplayOptions(defaults);
    return defaults.DisplayType;
}

void TSba_SingleChartForm::GetAvailableDisplayOptions(TDisplayOptionsByType& options) {
    // The array is indexed by display type. An entry left in this reset state is a type the graph
    // does not offer.
    for (TDisplayOptions& entry : options) entry = TDisplayOptions{};
    TSba_ChartData* data = Data();
    if (!data) return;
    TDisplayOptions defaults;
    data->GetDefaultDisplayOptions(defaults);
    // A graph without a default type is treated as a line graph.
    const TDisplayType d = defaults.DisplayType == sbNone ? sbLine : defaults.DisplayType;
    options[d].DisplayType = d;
    if (!IsLineDisplay(d)) return;
    constexpr TDisplayType lineTypes[] = {sbLine, sbScatter, sbArea, sbNoPoints};
    for (TDisplayType t : lineTypes) options[t].DisplayType = t;
    // Correlation and percentile graphs can change between the line types but offer no choice of
    // values, and no bar or pie.
    if (IsCorrelate(*data) || data->Percentile) return;
    TValueTypeSet stats;
    data->GetAvailableRealStats(stats);
    for (TDisplayType t : lineTypes) options[t].Values = TValueTypeSet::FromBits(4);
    for (TDisplayType t : {sbBar, sbPie}) {
        options[t].Values = stats;
        // Bars and pies show statistics, so they are offered only if the data has some.
        if (!stats.Empty()) options[t].DisplayType = t;
    }
}

// ---- Commands

bool TSba_SingleChartForm::TreeCommandAvailable() {
    TSba_ChartData* data = Data();
    return data && GetChart()->GetChartType() == kSimpleChart && data->TransactionBreakdownGraph;
}

void TSba_SingleChartForm::SetTreeCaptions() {
    TSba_ChartData* data = Data();
    // The caption names what the next click does: "Hide" while the tree flag is set, "Show"
    // otherwise or without data.
    const char* caption = data && data->BreakdownTreeFlag ? kHideTreeCaption : kShowTreeCaption;
    ShowTree1->Caption = caption;
    ShowTransactionBreakdownTree1->Caption = caption;
}

void TSba_SingleChartForm::UpdateCommands() {
    TSba_SeriesInfo* info = GetFirstSeriesInfo();
    // Without a series info the commands stay as they are, and the base class is not called
    // either.
    if (!info) return;
    // The base goes first, so the settings below have the last word.
    TSba_ChartForm::UpdateCommands();
    TSba_ChartData* data = Data();
    auto* single = dynamic_cast<TSba_SingleChartData*>(data);
    bool drill = false;
    if (single) drill = single->GetAvailableGroupBy()->Count() > 0;
    DrillDown1->Enabled = drill;
    DrillDown2->Enabled = drill;
    const TSba_Result* result = data->GetResult();
    ActionShowTree->Enabled = !(result && result->ResInSD);
    GraphToolBar->Enabled = true;

    const uint8_t type = GetChart()->GetChartType();
    bool granularity = true;
    // Merging can be started from three controls, which have to go off together.
    const auto disableMerging = [this] {
        actionOverlay->Enabled = false;
        mnuOverlay->Enabled = false;
        mnuMergeGraphs->Enabled = false;
    };
    if (type != kSimpleChart && type != kOverlayChart && type != kExtDependChart) {
        disableMerging();
        ActionShowTree->Visible = false;
    } else {
        // Turned on first, as the checks below may turn it off again through disableMerging.
        mnuOverlay->Enabled = true;
        if (type != kOverlayChart) {
            TSba_GranularityData* list = data->GetGranularityList();
            // With no granularities to choose from, the graph can neither be merged nor have its
            // granularity changed, so the two menu items found by name go off as well. Overlay
            // charts skip this test.
            if (!list || list->Count() == 0) {
                disableMerging();
                for (const char* name : {"Granularity1", "PopGranularity"})
                    if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(name))) item->Enabled = false;
                granularity = false;
            }
            // Only graphs shown as one of the line types can be merged.
            if (!IsLineDisplay(GetDisplayType())) disableMerging();
        }
        ActionShowTree->Visible = TreeCommandAvailable();
        SetTreeCaptions();
        // Both must hold: a list with entries and a graph that lets the user set the granularity.
        if (single) granularity = granularity && single->UserGranularity;
    }
    ActionGranularity->Enabled = granularity;
    ActionStandardize->Checked = data->IsStandardized();
    ActionStandardize->Enabled = data->CanStandardize();
    ActionFindCorr->Enabled = data->CanFindCorrelation();

    ActionAppSight->Visible = !GetAppSightBridgePath().empty() && data->HasAppSightLink();
    if (ActionAppSight->Visible) {
        const int32_t selected = Selection().SeriesIndex;
        // The command shows as soon as the graph has a link, but works only while the selected
        // series has one of its own.
        ActionAppSight->Enabled = selected >= 0 && selected < MainChart->SeriesCount() &&
                                  data->HasAppSightLinkForSeries(MainChart->Series(selected)->Title);
    }
}

// Also hides the tree command. UpdateCommands shows it again if the graph has a breakdown tree.
void TSba_SingleChartForm::DisableCommands() {
    TSba_ChartForm::DisableCommands();
    DrillDown1->Enabled = false;
    DrillDown2->Enabled = false;
    ActionShowTree->Enabled = false;
    ActionShowTree->Visible = false;
}

void TSba_SingleChartForm::BeginBusy() {
    // A second call would save the states already switched off here, and EndBusy would then leave
    // the commands disabled for good.
    if (IsBusy()) return;
    TSba_ChartForm::BeginBusy();
    // One saved value serves both Drill Down items, since UpdateCommands sets them alike.
    savedDrillDownEnabled_ = DrillDown1->Enabled;
    savedShowTreeEnabled_ = ActionShowTree->Enabled;
    DrillDown1->Enabled = false;
    DrillDown2->Enabled = false;
    ActionShowTree->Enabled = false;
    ActionShowTree->Visible = false;
}

void TSba_SingleChartForm::EndBusy() {
    if (!IsBusy()) return;
    TSba_ChartForm::EndBusy();
    DrillDown1->Enabled = savedDrillDownEnabled_;
    DrillDown2->Enabled = savedDrillDownEnabled_;
    // Visibility is worked out from the graph instead of being saved, so it fits data that changed
    // during the work.
    ActionShowTree->Visible = TreeCommandAvailable();
    ActionShowTree->Enabled = savedShowTreeEnabled_;
}

}  // namespace sba
