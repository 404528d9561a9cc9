/*
 * Decides which breakdowns a selected graph, series or point can go down into or back up from,
 * carries out the chosen one, and prepares measurement trees for a selection. The constructor
 * indexes the manager's definitions; GetBreakdowns tests them and hands out pointers into that
 * index, which stay valid only while it is unchanged. ApplyBreakdown and RemoveBreakdown then edit
 * the window's own chart or a new one from a definition file, and both end in FinishChange.
 * GetMsrsTreeBuilds and CreateMsrsTreeCfg split the work for measurement trees in the same way,
 * into offering and preparing.
 */
#include "BreakdownMgrTool.h"

#include <cmath>
#include <unordered_map>

#include "AppWindows.h"
#include "BreakdownMgr.h"
#include "BreakdownMgrDataModule.h"
#include "ChartDataForTree.h"
#include "MainWindowServices.h"
#include "MsrBDs.h"
#include "MsrInfosCfg.h"
#include "MsrsTree.h"
#include "MsrsTreeProps.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaBreakdownData.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaData.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMsrsGroups.h"
#include "SbaMultiDispData.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaTimeConv.h"
#include "SysUtils.h"
#include "WaitDialog.h"

namespace sba {

namespace {

// The order matters: FamilyOf returns the first group that holds a template, so group 4 wins over
// group 5 when both do.
constexpr int32_t FamilyGroupIds[] = {4, 5};

// A null group contains nothing, so a definition without a source or target group simply fails the
// membership test.
bool InGroup(const TTemplateGroup* group, const std::string& name) { return group && group->IndexOfGraph(name) >= 0; }

std::string GraphName(const TTemplateGroup& group, int32_t i) {
    const TTemplateGraph* graph = group.GetItem(i);
    return graph ? graph->Name : std::string();
}

// The text after the first "=" of a "dimension=value" entry, and the text before it.
std::string ValuePart(const std::string& entry) {
    // Later "=" signs belong to the value: "Name=a=b" gives "a=b". An entry without "=" has an
    // empty value, while NamePart returns it whole.
    const size_t eq = entry.find('=');
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}
std::string NamePart(const std::string& entry) { return entry.substr(0, entry.find('=')); }

bool HasRealValues(const TSba_Dimension* dimension) { return dimension && !dimension->HasNoRealValues(); }

TSba_DimensionMetaDataInfo* GlobalMetadata() {
    // The accessor itself may be unset, so callers have to expect null here.
    const TSessionMetadataAccessor accessor = GetSessionMetadataAccessor();
    return accessor ? accessor() : nullptr;
}

TSba_ChartData* WindowChartData(TSba_ChartForm& window) {
    TSba_Chart* chart = window.GetChart();
    return chart ? chart->GetChartData() : nullptr;
}

// The raw measurement name of the selection: the series' name, or the label of point Index.
std::string MeasurementName(const TSba_Series* series, int32_t index) {
    if (!series) return {};
    // A negative index means the series as a whole. An index past the last label gives an empty
    // name rather than the series' own.
    if (index >= 0) return index < series->Labels.Count() ? series->Labels[index] : std::string();
    return series->Name;
}

TArrayOfVars RawNameParts(const TSba_Series* series, int32_t index) {
    if (!series) return {};
    // Follows the same index rule as MeasurementName, so that the raw values and the split text
    // describe the same selection.
    return index >= 0 ? series->GetNameParts(index) : series->NameParts;
}

bool IsOrdinal(const Variant& value) {
    // Guards the AsInt call in DownTest: a raw value of another type is not taken as an id.
    return value.Type() == VarType::Int32 || value.Type() == VarType::Int64 || value.Type() == VarType::Bool;
}

bool InGroupBy(TSba_SingleChartData& data, const std::string& name) {
    TSba_Data* source = data.GetData();
    // Both lists count, so a dimension the template already groups by is not added a second time.
    return source && (source->GroupBy.Basic.Contains(name) || source->GroupBy.Additional.Contains(name));
}

// The data directory's Name + ".def"; empty for a name that is not one plain path component.
std::string DefinitionFile(const std::string& name) {
    // Callers take the empty result as "no graph": OpenNewChart fails and CreateMsrsTreeCfg skips
    // the group.
    if (name.empty() || !IsPlainFileName(name)) return {};
    return GetDataPath() + name + ".def";
}

// The first graph of Group that Pick accepts, with its position in Group; empty when none.
template <class Pick>
std::string FirstGraphOf(const TTemplateGroup* group, Pick pick) {
    // Pick may also record something: several callers store an index inside it and ignore the
    // returned name. The search stops at the first acceptance, so the stored index belongs to the
    // accepted graph, or stays negative when none was accepted.
    if (!group) return {};
    for (int32_t i = 0; i < group->Count(); ++i) {
        const std::string name = GraphName(*group, i);
        if (!name.empty() && pick(name)) return name;
    }
    return {};
}

// Disables the application's windows and shows the wait dialog for the scope. While messages are
// hidden it does neither, and a wait dialog the caller opened stays as it is.
class TBusyScope {
public:
    explicit TBusyScope(const std::string& text) : shown_(!HideMessages) {
        if (!shown_) return;
        DisableAppWindows(windows_);
        ShowWaitDialog(text, "", "");
    }
    ~TBusyScope() {
        if (!shown_) return;
        // Undoes the constructor's steps in reverse order. Since this runs on scope exit, the
        // early returns of the callers also close the dialog and enable the windows.
        CloseWaitDialog();
        EnableAppWindows(windows_);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    // Fixed at construction, so the destructor undoes exactly what was done even if HideMessages
    // changes in between.
    const bool shown_;
    TAppWindowsState windows_;
};

// The chart to change: the window's own, or a new one from a definition file.
struct TTargetChart {
    TSba_Chart* Chart = nullptr;
    // Filled only for a new chart; FinishChange uses it to tell a new tab from an in-place change.
    // Chart points to the same object then.
    std::unique_ptr<TSba_Chart> Owned;
    TStringList TemplateNames;
};

bool OpenNewChart(const std::string& graph, TTargetChart& target) {
    const std::string file = DefinitionFile(graph);
    TSba_ChartViewFactory* factory = GetChartViewFactory();
    // Also ends the case where FirstGraphOf found no graph and returned an empty name.
    if (file.empty() || !factory) return false;
    target.Owned = factory->ChartFactory().CreateChartFromFile(file, GetCurrentResults());
    if (!target.Owned || !target.Owned->GetChartData()) return false;
    // Set only once the chart and its data exist. Until FinishChange the target owns the chart, so
    // a caller that returns early drops it without a tab having appeared.
    target.Chart = target.Owned.get();
    target.Chart->GetChartData()->GetTemplateNames(target.TemplateNames);
    return true;
}

// Graph TargetIndex of the target chart when that is a single graph or an overlay.
TSba_SingleChartData* TargetBase(TTargetChart& target, int32_t targetIndex) {
    TSba_ChartData* data = target.Chart->GetChartData();
    // A single graph is the target whatever the index says; the index counts only for an overlay.
    if (auto* single = dynamic_cast<TSba_SingleChartData*>(data)) return single;
    auto* overlay = dynamic_cast<TSba_OverlayData*>(data);
    if (!overlay || targetIndex < 0 || targetIndex >= overlay->GetGraphCount()) return nullptr;
    return dynamic_cast<TSba_SingleChartData*>(overlay->GetGraph(targetIndex));
}

// A new graph becomes a new tab, shown and selected, at the end; the window's own is rebuilt.
void FinishChange(TSba_ChartForm& window, TTargetChart& target) {
    if (target.Owned) {
        TSba_ChartViewFactory* factory = GetChartViewFactory();
        // Ownership of the chart moves into the view, and release() gives up the view for the tab,
        // so the target's chart must not be used afterwards.
        TComponentPtr<TSba_ChartView> view = factory->CreateViewForChart(std::move(target.Owned));
        AddGraphTab(view.release(), true, true, -1);
        return;
    }
    // The chart is rebuilt before the window redraws, so that Refresh shows the new grouping and
    // filter.
    target.Chart->Build();
    window.Refresh();
    window.AfterDataChange(2);
}

}  // namespace

TSba_SingleChartData* BaseChartData(TSba_ChartData* data, int32_t graphIndex, bool anyOverlay) {
    if (auto* single = dynamic_cast<TSba_SingleChartData*>(data)) return single;
    auto* overlay = dynamic_cast<TSba_OverlayData*>(data);
    if (!overlay) return nullptr;
    // Breakdown and multi-display graphs are refused unless the caller accepts any overlay.
    // GetBreakdowns and RemoveBreakdown do not, while the two tree methods do. A single graph was
    // already returned above, whatever the index.
    if (!anyOverlay && (dynamic_cast<TSba_BreakdownData*>(data) || dynamic_cast<TSba_MultiDispData*>(data)))
        return nullptr;
    if (graphIndex < 0 || graphIndex >= overlay->GetGraphCount()) return nullptr;
    return dynamic_cast<TSba_SingleChartData*>(overlay->GetGraph(graphIndex));
}

// What the down and up tests read of a selection.
struct TBreakdownMgrTool::TSelection {
    TSba_SingleChartData* Base = nullptr;
    std::string TemplateName;
    const TSba_GroupByData* BasicGroupBy = nullptr;
    TSba_SeriesInfo* Info = nullptr;
    bool HasSeries = false;
    // Entries of the form "dimension=value". DownTest reads NameParts and RawParts at the position
    // the dimension has in Info, so the three have to keep the same order.
    TStringList NameParts;
    TArrayOfVars RawParts;

    // False without series info, so such a selection never counts as already broken down and has
    // nothing to go up from.
    bool InfoHas(const std::string& dimension) const { return Info && Info->IndexOfDimension(dimension) >= 0; }
};

TBreakdownMgrTool::TBreakdownMgrTool(TBreakdownMgr& mgr) : Mgr(mgr) {
    for (int32_t id : FamilyGroupIds)
        if (TTemplateGroup* group = Mgr.Definitions().TemplateGroups.Find(id)) FamilyGroups.push_back(group);
    IndexBreakdownDefs();
}

TBreakdownMgrTool::~TBreakdownMgrTool() = default;

// Rebuilds the entries and their id index together. Pointers handed out earlier by GetBreakdowns
// point into Defs and do not survive this.
void TBreakdownMgrTool::IndexBreakdownDefs() {
    Defs.clear();
    DefIndex.Clear();
    const TIdToMsrBDsBase<TMsrBD>& defs = Mgr.Definitions().MsrBDs;
    for (TBucketPos pos = defs.FirstPos(); !defs.IsEndPos(pos); pos = defs.NextPos(pos)) {
        TMsrBD* msrBD = defs.GetAt(pos);
        // UIItem1 captions the way down and UIItem2 the way up; a definition lacking either is not
        // indexed, so it is neither offered nor reached as a parent.
        if (!msrBD || !msrBD->UIItem1 || !msrBD->UIItem2) continue;
        // The size before push_back is the position the entry is about to get, 0 for the first
        // one.
        DefIndex.SetIndex(msrBD->Id, static_cast<int32_t>(Defs.size()));
        Defs.push_back(TBDDirToData{msrBD});
    }
}

TImageList* TBreakdownMgrTool::GetImages() { return &Mgr.MsrBDs->Images; }

TBDDirToData* TBreakdownMgrTool::ParentEntry(const TMsrBD& msrBD) {
    if (!msrBD.Parent) return nullptr;
    const int32_t i = DefIndex.GetIndex(msrBD.Parent->Id);
    // A parent that was not indexed gives null, which ends the walk up the chain.
    return i >= 0 && static_cast<size_t>(i) < Defs.size() ? &Defs[static_cast<size_t>(i)] : nullptr;
}

void TBreakdownMgrTool::GetBreakdowns(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                                      TSba_Series* series, int32_t index, TBDDirToDataPtrs& down,
                                      TBDDirToDataPtrs& up) {
    TSelection s;
    s.Base = BaseChartData(WindowChartData(window), graphIndex, false);
    // Returns with both lists as they were passed; results are appended to them, never cleared
    // first.
    if (!s.Base || !s.Base->GetData()) return;
    s.TemplateName = s.Base->TemplateName;
    s.BasicGroupBy = &s.Base->GetData()->GroupBy.Basic;
    s.Info = seriesInfo;
    s.HasSeries = series != nullptr;
    if (series) {
        // Without a series the name parts stay empty, and the tests work from the series info
        // alone.
        s.Base->SplitMeasurementName(MeasurementName(series, index), s.NameParts, false, true);
        s.RawParts = RawNameParts(series, index);
    }
    // Going up takes two passes, because an entry tested late can block a dimension that an
    // earlier entry was found for. Suppose one definition breaks down by A, and a second, keyed on
    // A, breaks down by B. While B is in place the second blocks A, so the user is offered the
    // removal of B before that of A.
    TBDDirToDataPtrs found;
    TStringList blocked;
    for (TBDDirToData& entry : Defs) {
        if (!entry.MsrBD->Enabled) continue;
        DownTest(entry, s, down, 0);
        UpTest(entry, s, found, blocked, 0);
    }
    for (TBDDirToData* entry : found)
        if (blocked.IndexOf(entry->MsrBD->BreakdownDimension) < 0) up.push_back(entry);
}

// Offers the entry itself if it fits the selection, else tries its parent in the same way. A
// selection already broken down by the entry's dimension ends the search without an offer, parent
// included.
void TBreakdownMgrTool::DownTest(TBDDirToData& entry, const TSelection& s, TBDDirToDataPtrs& down, size_t depth) {
    const TMsrBD& d = *entry.MsrBD;
    bool found = false;
    std::string value;
    int32_t k = -1;
    if (InGroup(d.SourceGroup, s.TemplateName)) {
        // k is the key dimension's position in the series info and doubles as the index into the
        // split name and the raw parts.
        k = s.Info ? s.Info->IndexOfDimension(d.KeyDimension) : -1;
        if (k >= 0) {
            value = s.HasSeries && k < s.NameParts.Count() ? ValuePart(s.NameParts[k]) : std::string();
            // An empty KeyValues list accepts every value; otherwise the selected value has to be
            // one of those listed.
            found = d.KeyValues.Count() == 0 || d.KeyValues.IndexOf(value) >= 0;
        }
        // A definition without a key applies to the whole graph, so the result of the key search
        // above is replaced and no value is carried on.
        if (d.KeyDimension.empty()) {
            found = true;
            value.clear();
            k = -1;
        }
    }
    bool broken = s.InfoHas(d.BreakdownDimension);
    // When key and breakdown dimension are the same but the groups differ, the step leads to
    // another graph instead of adding a dimension, so having the dimension already is no obstacle.
    if (d.BreakdownDimension == d.KeyDimension && d.SourceGroup != d.TargetGroup) broken = false;
    if (found && !broken) {
        const TSba_DimensionMetaDataInfo* global = GlobalMetadata();
        if (!global) {
            found = false;
        } else {
            // Leaving the current template means the selected value must also exist in the
            // target's dimension, or the new graph would be filtered to nothing. Within the target
            // group this check is not needed.
            if (!InGroup(d.TargetGroup, s.TemplateName) && !d.ValueDimension.empty()) {
                TSba_Dimension* target = global->FindAnyDimension(d.ValueDimension);
                if (!s.HasSeries) {
                    // With no series there is no value to look up, so it is enough that the
                    // dimension has real values.
                    found = HasRealValues(target);
                } else if (auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(target)) {
                    found = discrete->ContainsValue(value);
                } else if (auto* ids = dynamic_cast<TSba_IdsDimension*>(target)) {
                    const bool inRange = k >= 0 && static_cast<size_t>(k) < s.RawParts.size();
                    // Ids dimensions are matched by the raw number, not by the text. The range
                    // test comes first because k is -1 for a definition without a key, and the
                    // type test guards AsInt.
                    found = inRange && IsOrdinal(s.RawParts[static_cast<size_t>(k)]) &&
                            ids->ContainsId(s.RawParts[static_cast<size_t>(k)].AsInt());
                } else {
                    found = false;
                }
            }
            // Whatever the path so far, breaking down by a dimension without real values is not
            // offered.
            if (found) found = HasRealValues(global->FindAnyDimension(d.BreakdownDimension));
        }
    }
    if (broken) return;
    if (found) {
        down.push_back(&entry);
    } else if (TBDDirToData* parent = ParentEntry(d); parent && depth < Defs.size()) {
        DownTest(*parent, s, down, depth + 1);
    }
}

// Offers the removal of a breakdown that was added to the selected graph, and collects the
// dimensions whose own removal has to wait.
void TBreakdownMgrTool::UpTest(TBDDirToData& entry, const TSelection& s, TBDDirToDataPtrs& up, TStringList& blocked,
                               size_t depth) {
    const TMsrBD& d = *entry.MsrBD;
    bool removable = false, inBoth = false, single = false;
    if (s.InfoHas(d.BreakdownDimension)) {
        // A dimension in the basic grouping belongs to the graph itself and was not added by a
        // breakdown, so it cannot be taken away.
        const bool added = !s.BasicGroupBy->Contains(d.BreakdownDimension);
        // The template lies in both groups, so the breakdown was made within one graph, and
        // dropping the dimension is enough to undo it.
        inBoth = (s.InfoHas(d.KeyDimension) || d.KeyDimension.empty()) && InGroup(d.SourceGroup, s.TemplateName) &&
                 InGroup(d.TargetGroup, s.TemplateName);
        removable = added && inBoth;
        if (!inBoth && s.Info->DimensionCount() == 1) single = !InGroup(d.SourceGroup, s.TemplateName);
    }
    if (removable) up.push_back(&entry);
    // The key carries this breakdown, so removal of the key dimension is held back while this one
    // is in place. That holds even if this entry is not removable itself. A definition with a Name
    // blocks nothing.
    if (inBoth && !single && !d.KeyDimension.empty() && d.Name.empty()) blocked.Add(d.KeyDimension);
    // The parent is looked at only when this entry does not describe the present state of the
    // graph.
    if (!inBoth)
        if (TBDDirToData* parent = ParentEntry(d); parent && depth < Defs.size())
            UpTest(*parent, s, up, blocked, depth + 1);
}

void TBreakdownMgrTool::GetMsrsTreeBuilds(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series,
                                          int32_t index, TSba_MsrsTreeBuildArray& builds) {
    TBreakdownMgrDataModule* module = BreakdownMgrDataModule();
    TSba_SingleChartData* base = BaseChartData(WindowChartData(window), graphIndex, true);
    // Without the process-wide module no build is offered, and the list stays as passed.
    if (!module || !base || !base->GetData()) return;
    TStringList names;
    if (series) {
        TStringList parts;
        base->SplitMeasurementName(MeasurementName(series, index), parts, false, true);
        // Only the dimension names matter here: the selected name has to mention the transaction
        // dimension, whatever its value. Without a series the graph's grouping list takes that
        // part.
        for (int32_t i = 0; i < parts.Count(); ++i) names.Add(NamePart(parts[i]));
    } else {
        names.Assign(*base->GetGroupByList(true));
    }
    for (TSba_MsrsTreeBuild* build : module->TreeBuilds()) {
        const TSba_GroupOfTemplates* templates = build->ForTemplates();
        // A build needs both matches, the base graph's template in its template group and its
        // transaction dimension among the names.
        if (!templates || templates->TemplateNames.IndexOf(base->TemplateName) < 0) continue;
        if (names.IndexOf(build->TrxDimName) >= 0) builds.push_back(build);
    }
}

TTemplateGroup* TBreakdownMgrTool::FamilyOf(const std::string& templateName) const {
    for (TTemplateGroup* group : FamilyGroups)
        if (InGroup(group, templateName)) return group;
    return nullptr;
}

// Goes down one level: finds the graph to change, carries the selected values over as filters,
// then adds the breakdown dimension to its grouping.
void TBreakdownMgrTool::ApplyBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series,
                                       int32_t index, const TMsrBD& msrBD, bool inPlace) {
    if (!GetMainWindow()) return;
    // Copied before the chart is touched; the filters below are built from this text.
    const std::string name = MeasurementName(series, index);
    const TBusyScope busy(msrBD.UIItem1 ? msrBD.UIItem1->Caption : std::string());
    TSba_ChartData* data = WindowChartData(window);
    TSba_SingleChartData* source = dynamic_cast<TSba_SingleChartData*>(data);
    // Unlike BaseChartData, this accepts a graph inside any multi-graph chart.
    if (!source)
        if (auto* multi = dynamic_cast<TSba_MultiChartData*>(data); multi && graphIndex >= 0 &&
                                                                    graphIndex < multi->GetGraphCount())
            source = dynamic_cast<TSba_SingleChartData*>(multi->GetGraph(graphIndex));
    if (!source) return;
    TTargetChart target;
    if (!inPlace) {
        // A target group can hold graphs of several families. The new tab opens the first one in
        // the family of the source graph: with family {A, B} and targets {C, B}, that is B.
        const TTemplateGroup* family = FamilyOf(source->TemplateName);
        if (!family) return;
        const std::string graph = FirstGraphOf(msrBD.TargetGroup, [&](const std::string& g) { return InGroup(family, g); });
        if (!OpenNewChart(graph, target)) return;
    } else {
        target.Chart = window.GetChart();
        data->GetTemplateNames(target.TemplateNames);
        window.BeforeDataChange();
    }
    int32_t targetIndex = -1;
    // Finds the first graph of the target group that the chart really has and keeps its position.
    // With chart graphs {P, Q} and targets {R, Q}, R gives -1 and Q gives 1, so the index is 1.
    FirstGraphOf(msrBD.TargetGroup, [&](const std::string& g) {
        targetIndex = target.TemplateNames.IndexOf(g);
        return targetIndex >= 0;
    });
    if (targetIndex < 0) return;
    TSba_SingleChartData* base = TargetBase(target, targetIndex);
    if (!base || !base->GetData()) return;
    TSba_GraphMetaDataInfo& metadata = base->GetData()->Metadata;
    TStringList pairs;
    if (series) source->SplitMeasurementName(name, pairs, false, true);
    // A definition without a key carries no selected values over; the target only gets the new
    // grouping.
    if (!msrBD.KeyDimension.empty()) {
        for (int32_t i = 0; i < pairs.Count(); ++i) {
            std::string dimension = NamePart(pairs[i]);
            // The target may hold the key's values under another dimension, so the key is renamed
            // before it is looked up there. The other pairs keep their names.
            if (dimension == msrBD.KeyDimension) dimension = msrBD.ValueDimension;
            TSba_Dimension* known = metadata.FindDimension(dimension);
            // Dimensions the target graph does not know are dropped, and the remaining pairs still
            // apply.
            if (!known) continue;
            if (!InGroupBy(*base, dimension)) {
                base->GetAdditionalGroupBy()->Add(dimension);
                base->SetModified(true);
            }
            const std::string value = ValuePart(pairs[i]);
            if (auto* ids = dynamic_cast<TSba_IdsDimension*>(known)) {
                // A tree dimension has been added to the grouping by now but gets no filter, since
                // its text is not turned into an id here.
                if (ids->IsTree()) continue;
                ids->CheckVals();
                int32_t id = 0;
                // The filter of an ids dimension holds numbers, so the text is translated first; a
                // text without an id adds no filter value.
                if (ids->ValueToId(value, id)) base->AddFilterValue(dimension, Variant(id), false, true);
            } else {
                // For other dimensions the text itself is the filter value: the pair "Name=Login"
                // filters Name to "Login".
                base->AddFilterValue(dimension, Variant(value), false, true);
            }
        }
    }
    // If the target does not know the breakdown dimension, the grouping stays as it is and the
    // filters set above still take effect.
    if (metadata.FindAnyDimension(msrBD.BreakdownDimension) && !InGroupBy(*base, msrBD.BreakdownDimension)) {
        base->GetAdditionalGroupBy()->Add(msrBD.BreakdownDimension);
        base->SetModified(true);
    }
    FinishChange(window, target);
}

void TBreakdownMgrTool::RemoveBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series,
                                        int32_t index, const TMsrBD& msrBD, bool inPlace) {
    (void)series, (void)index;
    if (!GetMainWindow()) return;
    TSba_ChartData* data = WindowChartData(window);
    TSba_SingleChartData* base = BaseChartData(data, graphIndex, false);
    if (!base) return;
    const TBusyScope busy(msrBD.UIItem2 ? msrBD.UIItem2->Caption : std::string());
    TStringList names;
    data->GetTemplateNames(names);
    int32_t targetIndex = -1;
    if (inPlace) {
        // Three cases in order: the graph itself belongs to the source group and is changed where
        // it is; another graph of the window does and is changed instead; or none does.
        if (InGroup(msrBD.SourceGroup, base->TemplateName)) {
            targetIndex = graphIndex;
        } else {
            FirstGraphOf(msrBD.SourceGroup, [&](const std::string& g) {
                targetIndex = names.IndexOf(g);
                return targetIndex >= 0;
            });
        }
        // With no fitting graph in the window the request turns into opening a new tab, even
        // though the caller asked for a change in place.
        inPlace = targetIndex >= 0;
    }
    TTargetChart target;
    if (!inPlace) {
        if (graphIndex < 0 || graphIndex >= names.Count()) return;
        // The family comes from the template name at the selected position, which is why the index
        // is checked against the name list first.
        const TTemplateGroup* family = FamilyOf(names[graphIndex]);
        if (!family) return;
        const std::string graph = FirstGraphOf(msrBD.SourceGroup, [&](const std::string& g) { return InGroup(family, g); });
        if (!OpenNewChart(graph, target)) return;
        // The index so far referred to the window's graphs; from here it has to be a position in
        // the new chart.
        targetIndex = -1;
        FirstGraphOf(msrBD.SourceGroup, [&](const std::string& g) {
            targetIndex = target.TemplateNames.IndexOf(g);
            return targetIndex >= 0;
        });
        if (targetIndex < 0) return;
    } else {
        target.Chart = window.GetChart();
        window.BeforeDataChange();
    }
    TSba_SingleChartData* changed = TargetBase(target, targetIndex);
    if (!changed || !changed->GetData()) return;
    TSba_FilterData* filter = changed->GetFilter();
    // The key filter goes as well, because it narrowed the graph to the one value chosen on the
    // way down. The key dimension stays in the grouping, so the graph shows all its values side by
    // side again.
    filter->RemoveDimension(msrBD.BreakdownDimension);
    filter->RemoveDimension(msrBD.KeyDimension);
    changed->GetAdditionalGroupBy()->Remove(msrBD.BreakdownDimension);
    changed->SetModified(true);
    FinishChange(window, target);
}

namespace {

// The dimension Name of the global metadata when it is discrete.
TSba_DiscreteDimension* GlobalDiscrete(const std::string& name) {
    // Null covers three cases alike: no global metadata, an unknown name, and a dimension that is
    // not discrete.
    TSba_DimensionMetaDataInfo* global = GlobalMetadata();
    return global ? dynamic_cast<TSba_DiscreteDimension*>(global->FindAnyDimension(name)) : nullptr;
}

std::string PairValue(const TStringList& pairs, const std::string& dimension, bool& present) {
    for (int32_t i = 0; i < pairs.Count(); ++i) {
        // The first pair with the name wins. "present" tells a dimension with an empty value from
        // one that is missing.
        if (NamePart(pairs[i]) != dimension) continue;
        present = true;
        return ValuePart(pairs[i]);
    }
    present = false;
    return {};
}

// The value of Dimension from the pairs into F, else the base filter's discrete dimension of that
// name with its values; Values gets the value texts of what was added. False without either.
bool TakeDimension(const std::string& dimension, const TStringList& pairs, const TSba_FilterData* baseFilter,
                   TSba_FilterData& filter, TStringList& values) {
    TSba_DiscreteDimension* known = GlobalDiscrete(dimension);
    // This is the only false result, so false means the global metadata has no such discrete
    // dimension. When neither the pairs nor the base filter supply a value the result is still
    // true, and "values" stays as passed.
    if (!known) return false;
    bool present = false;
    const std::string value = PairValue(pairs, dimension, present);
    TSba_Dimension* added = nullptr;
    if (present) {
        added = filter.AddDimension(*known, false);
        if (added) added->AddValue(value);
    } else if (auto* held = baseFilter ? dynamic_cast<TSba_DiscreteDimension*>(baseFilter->FindDimension(dimension))
                                       : nullptr) {
        added = filter.AddDimension(*held, true);
    }
    if (!added) return true;
    values.Clear();
    // The texts are read back from the added dimension, so the list matches what the filter now
    // holds.
    for (int32_t i = 0; i < added->GetCount(); ++i) {
        std::string text;
        added->GetValueText(i, text);
        values.Add(text);
    }
    return true;
}

}  // namespace

// Fills props with the filter, the lists and the time point, then makes the configuration. An
// early return leaves cfg untouched while props may be partly filled, so the caller should go by
// cfg.
void TBreakdownMgrTool::CreateMsrsTreeCfg(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                                          TSba_Series* series, int32_t index, const TSba_MsrsTreeBuild& build,
                                          TTreeProps& props, TComPtr<IMsrInfosCfg>& cfg) {
    TSba_SingleChartData* base = BaseChartData(WindowChartData(window), graphIndex, true);
    if (!base || !base->GetData() || !series || !seriesInfo) return;
    // Tag becomes the tree kind below: 0 makes the J2EE configuration and 1 the SARM one.
    if (build.Tag != 0 && build.Tag != 1) return;
    TSba_FilterData& filter = props.Filter;
    TStringList pairs;
    base->SplitMeasurementName(MeasurementName(series, index), pairs, false, true);
    const TSba_FilterData* baseFilter = base->GetFilter();
    // The transaction: from the name, else a base filter value of its own.
    TSba_DiscreteDimension* transaction = GlobalDiscrete(build.TrxDimName);
    if (!transaction) return;
    bool present = false;
    std::string name = PairValue(pairs, build.TrxDimName, present);
    if (!present) {
        auto* held = baseFilter ? dynamic_cast<TSba_DiscreteDimension*>(baseFilter->FindDimension(build.TrxDimName))
                                : nullptr;
        // The base filter can replace a missing name only if it holds exactly one value; with two
        // transactions there would be no telling which one the tree is for.
        if (!held || held->GetCount() != 1) return;
        held->GetValueText(0, name);
    }
    if (TSba_Dimension* added = filter.AddDimension(*transaction, false)) added->AddValue(name);
    props.Text = name;
    // The result name dimension has to be known, whereas the server dimension below is optional
    // and its result is ignored.
    if (!TakeDimension(kResultNameDimension, pairs, baseFilter, filter, props.List1)) return;
    TSba_DimensionMetaDataInfo* global = GlobalMetadata();
    if (!build.ServerDimName.empty() && global && global->FindAnyDimension(build.ServerDimName))
        TakeDimension(build.ServerDimName, pairs, baseFilter, filter, props.List2);
    // The start: the nearest point of the series, the first of equally near ones.
    TSba_Result* result = base->GetResult();
    // On an absolute time axis the x values include the scenario's start time; on a relative one
    // they count from 0. Both conversions below must use the same start.
    const int32_t start = seriesInfo->AbsoluteTime && result ? result->ScenarioStartTime : 0;
    const double wanted = ScenarioSecondsToDateTime(start, false, static_cast<float>(props.TimePoint));
    int32_t nearest = -1;
    double best = 0;
    for (int32_t i = 0; i < series->Count(); ++i) {
        const double distance = std::fabs(series->XValues()[i] - wanted);
        // The strict comparison keeps the earlier of two equal distances: with 10 wanted and
        // points at 8 and 12, 8 stays. An empty series leaves nearest at -1 and the time point
        // unchanged.
        if (nearest < 0 || distance < best) nearest = i, best = distance;
    }
    // Keeps the time the caller asked for before TimePoint moves to a real point of the series.
    props.RequestedTimePoint = props.TimePoint;
    // An exact hit skips the conversion back, so rounding cannot shift it. Otherwise the point is
    // turned into whole seconds, with halves going to the even number: 12.5 gives 12.
    if (nearest >= 0 && series->XValues()[nearest] != wanted)
        props.TimePoint = static_cast<int32_t>(
            RoundHalfEven(DateTimeToScenarioSecondsCached(start, false, series->XValues()[nearest])));
    TTreeChartDatas datas;
    TSba_Result* first = result && result->Owner() ? result->Owner()->GetFirstResult() : result;
    for (int i = 0; i < build.MsrsGroups.Count(); ++i) {
        const TSba_MsrsGroup* group = build.MsrsGroups.GetItem(i)->MsrGroup();
        const std::string file = group ? DefinitionFile(group->DefaultTreeTempalteName) : std::string();
        // A group that is missing or has no usable template name is left out, and the other groups
        // still get their graphs.
        if (file.empty()) continue;
        datas.push_back(std::make_unique<TChartDataForTree>(TSba_SingleChartData::CreateFromFile(first, file, false)));
    }
    props.TreeKind = static_cast<uint8_t>(build.Tag);
    // Declared this late so that a selection without a tree returns without the wait dialog
    // flashing up.
    const TBusyScope busy(Format("Showing %0:s", {GetTreeTitle(props.TreeKind, props.RootBased, true)}));
    cfg = props.TreeKind == 0 ? CreateJ2EEMsrInfosCfg(props, std::move(datas))
                              : CreateSARMMsrInfosCfg(props, std::move(datas));
}

// Copies the transactions and pages of the manager's tree into a new tree that the caller owns.
// Items of other kinds come along only where they lie above one of those.
std::unique_ptr<TMsrsTree> TBreakdownMgrTool::BuildTree() {
    auto tree = std::make_unique<TMsrsTree>();
    std::unordered_map<const TMsrTreeItem*, TMsrTreeItem*> copies;
    const TMsrsTree& source = Mgr.Tree();
    // The map leads from source items to their copies. Seeding it with the two roots lets every
    // climb from a connected item end at a known parent.
    copies[source.Root.get()] = tree->Root.get();
    for (const TMsrTreeItem* item = source.GetFirstItem(); item; item = item->GetNext()) {
        if (item->Kind != MsrKindTransaction && item->Kind != MsrKindPage) continue;
        std::vector<const TMsrTreeItem*> path;
        // Collects the item and its ancestors up to the first one already copied, lowest first.
        for (const TMsrTreeItem* up = item; up && !copies.count(up); up = up->Parent) path.push_back(up);
        // An empty path means the item was copied earlier as somebody's ancestor. A topmost item
        // without a parent is not connected to the root and is skipped.
        if (path.empty() || !path.back()->Parent) continue;
        TMsrTreeItem* parent = copies[path.back()->Parent];
        // Runs backwards, so a parent exists before its child is added. For page C under B, with
        // neither copied, the path is C, B: B is made first and C below it. A later sibling D then
        // has just itself in its path.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            TMsrTreeItem* copy = parent->AddChild();
            copy->SetId((*it)->Id);
            copy->Fields.Assign((*it)->Fields);
            copy->Kind = (*it)->Kind;
            copy->SubId = (*it)->SubId;
            // Keeps the way back from the copy to the item of the manager's tree.
            copy->SourceId = (*it)->Id;
            copy->Loaded = true;
            copies[*it] = copy;
            parent = copy;
        }
    }
    return tree;
}

}  // namespace sba
