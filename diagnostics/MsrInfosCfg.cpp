/*
 * Builds a private measurement tree from the points of one or more chart data objects and presents
 * it with its columns. Refresh is the centre: it sets each chart data to the wanted time range and
 * filter, builds it, copies the measured items with their ancestors from the global tree,
 * restructures the result around a chosen root and computes the percentages. The J2EE and SARM
 * classes supply the root kind and the object that Clone fills. Props and the chart data must be
 * set before Refresh, which reads both.
 */
#include "MsrInfosCfg.h"

#include <exception>
#include <utility>

#include "MsrTreeRestructure.h"
#include "MsrsTree.h"
#include "SbaDimension.h"
#include "SbaFilter.h"

namespace sba {

namespace {

const std::vector<int32_t> AllColumns = {MsrColumnName,   MsrColumnAvg,         MsrColumnCount,
                                         MsrColumnMin,    MsrColumnMax,         MsrColumnStd,
                                         MsrColumnPctOfCaller, MsrColumnTotal, MsrColumnPctOfRoot};
const std::vector<int32_t> DefaultColumns = {MsrColumnName, MsrColumnPctOfRoot, MsrColumnCount, MsrColumnAvg};

// A copy of Source below Parent in the private tree, keeping Source's id.
TMsrTreeItem* CopyPathItem(TMsrTreeItem* parent, const TMsrTreeItem& source) {
    TMsrTreeItem* item = parent->AddChild();
    item->SetId(source.Id);
    item->Fields.Assign(source.Fields);
    item->Kind = source.Kind;
    item->TypeName = source.TypeName;
    item->SubId = source.SubId;
    item->SourceId = source.Id;
    // Cloned, so that statistics set in the private tree do not reach the data object of the
    // global tree.
    if (source.Data) item->Data = source.Data->Clone();
    return item;
}

}  // namespace

// Infos takes over the tree passed to SetTree, here and in Refresh.
TMsrInfosCfg::TMsrInfosCfg() : Infos(NewComObject<TMsrInfosForMsrsTree>()) { Infos->SetTree(new TMsrsTree()); }

// Drops the result tables while the chart data still exists. The try stands inside the loop so
// that one failure does not keep the other tables from being dropped.
TMsrInfosCfg::~TMsrInfosCfg() {
    for (auto& chartData : ChartDatas) {
        try {
            chartData->DropResultTable();
        } catch (const std::exception&) {
            // A table that cannot be dropped stays; the configuration goes all the same.
        }
    }
    ChartDatas.clear();
    Infos = nullptr;
}

void TMsrInfosCfg::Refresh() {
    // Starts over each time, which also discards a tree that an earlier run restructured around a
    // root.
    Tree().Clear();
    for (auto& chartData : ChartDatas) {
        Prepare(*chartData);
        // A chart data object that cannot be built adds no points, while the others still fill the
        // tree.
        if (BuildSeries(*chartData)) AddPoints(*chartData);
    }
    // A negative RootId means no chosen root, and the tree stays as the points made it. Otherwise
    // RootBased selects the tree of the root's callers, and its absence the tree of its callees.
    if (Props.RootId >= 0) {
        std::unique_ptr<TMsrsTree> tree =
            Props.RootBased ? BuildCallersTree(Tree(), Props.RootId, RootKind(), Family())
                            : BuildCalleesTree(Tree(), Props.RootId, RootKind(), Family());
        Infos->SetTree(tree.release());
    }
    // Comes last because restructuring changes which item stands above which, and the percentages
    // relate to those items.
    ComputePercentages(Tree(), Family());
}

// Touches the chart data only where it differs from Props, so that unchanged data is not marked
// modified and BuildSeries can skip a costly build.
void TMsrInfosCfg::Prepare(ITreeChartData& chartData) {
    const double from = Props.TimePoint;
    // The start keeps the fraction of TimePoint but the end drops it: TimePoint 45000.75 with
    // Interval 7 gives the range 45000.75 to 45007.
    const double to = static_cast<double>(static_cast<int64_t>(Props.TimePoint) + Props.Interval);
    double currentFrom = 0, currentTo = 0;
    if (!chartData.GetTimeFilterRange(currentFrom, currentTo) || currentFrom != from || currentTo != to)
        chartData.SetTimeRange(from, to);
    TSba_FilterData& filter = chartData.GetFilter();
    bool changed = false;
    for (int32_t i = 0; i < Props.Filter.GetDimensionCount(); ++i) {
        const TSba_Dimension* wanted = Props.Filter.GetDimension(i);
        if (!wanted) continue;
        // Dimensions that only the chart data's own filter has are left as they are.
        TSba_Dimension* held = filter.FindDimension(wanted->Dimension);
        if (!held) {
            filter.AddDimension(*wanted, true);
            changed = true;
        } else if (!held->IsEqual(*wanted)) {
            held->Assign(*wanted);
            changed = true;
        }
    }
    if (changed) chartData.SetModified(true);
}

bool TMsrInfosCfg::BuildSeries(ITreeChartData& chartData) {
    try {
        if (chartData.NeedsBuild()) chartData.Build();
        // Needed even when no build was, since the points are read through the series info.
        chartData.UpdateSeriesInfo();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TMsrInfosCfg::AddPoints(const ITreeChartData& chartData) {
    for (int32_t s = 0; s < chartData.GetSeriesCount(); ++s) {
        for (int32_t j = 0; j < chartData.GetPointCount(s); ++j) {
            const TTreeChartPoint point = chartData.GetPoint(s, j);
            TMsrTreeItem* item = PrivateItem(point.Id);
            // Points whose id the global tree does not know, or cannot link to the root, are left
            // out.
            if (!item) continue;
            SetItemStatistics(*item, Family(),
                              PointStatistics(point.Value, point.Count, point.Min, point.Max, point.SumSquares));
        }
    }
}

// Finds the item in the private tree or copies it there with the ancestors still missing. Say the
// global path is 1, 4, 9 and the private tree holds only 1: the walk up collects 9 and 4, stops at
// 1, and the copies are made as 4 below 1, then 9 below 4. A later request for an item 12 below 4
// copies 12 alone.
TMsrTreeItem* TMsrInfosCfg::PrivateItem(int32_t id) {
    TMsrsTree& tree = Tree();
    if (TMsrTreeItem* item = tree.FindById(id)) return item;
    if (!GlobalMsrsTree) return nullptr;
    const TMsrTreeItem* source = GlobalMsrsTree->FindById(id);
    if (!source) return nullptr;
    std::vector<const TMsrTreeItem*> missing;
    TMsrTreeItem* anchor = nullptr;
    for (const TMsrTreeItem* p = source; p && !anchor; p = p->Parent) {
        anchor = tree.FindById(p->Id);
        if (!anchor) missing.push_back(p);
    }
    // An unlinked item never reaches the root (whose id every private tree holds).
    if (!anchor) return nullptr;
    // Runs from the topmost missing item downwards, because each copy becomes the parent of the
    // next.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) anchor = CopyPathItem(anchor, **it);
    return anchor;
}

// Copies the properties and chart data but not the tree; Refresh builds that anew from the copied
// chart data. An exception from CreateCopy passes on to the caller.
TComPtr<IMsrInfosCfg> TMsrInfosCfg::Clone() {
    TComPtr<TMsrInfosCfg> copy = NewOfSameClass();
    copy->Props.Assign(Props);
    TTreeChartDatas chartDatas;
    for (const auto& chartData : ChartDatas) chartDatas.push_back(chartData->CreateCopy());
    copy->SetChartDatas(std::move(chartDatas));
    copy->Refresh();
    return TComPtr<IMsrInfosCfg>(copy.Get());
}

TComPtr<IMsrInfos> TMsrInfosCfg::GetMsrInfos() { return TComPtr<IMsrInfos>(Infos.Get()); }

// Nil keeps the current properties and only refreshes.
void TMsrInfosCfg::SetTreeProps(TTreeProps* props) {
    if (props) Props.Assign(*props);
    Refresh();
}

// Captions follow the current Props, so a column list fetched before SetTreeProps keeps the old
// wording and has to be fetched again.
std::string TMsrInfosCfg::ColumnCaption(int32_t column) const {
    const bool callers = Props.RootBased;
    switch (column) {
        case MsrColumnName: return "Measurement";
        case MsrColumnAvg: return callers ? "Avg Time Spent in Root" : "Avg Response Time";
        case MsrColumnCount: return callers ? "No. of Calls to Root" : "No. of Calls";
        case MsrColumnMin: return callers ? "Min Time Spent in Root" : "Min Response Time";
        case MsrColumnMax: return callers ? "Max Time Spent in Root" : "Max Response Time";
        case MsrColumnStd: return callers ? "STD Time Spent in Root" : "STD Response Time";
        case MsrColumnPctOfCaller: return callers ? "% of Called" : "% of Caller";
        case MsrColumnTotal: return callers ? "Total Time Spent in Root" : "Total Time";
        case MsrColumnPctOfRoot: return Props.RootId < 0 ? "% of Transaction" : RootPercentCaption();
        default: return std::string();
    }
}

TComPtr<IMsrProps> TMsrInfosCfg::Columns(const std::vector<int32_t>& columns) const {
    auto list = NewComObject<TMsrProps>();
    for (int32_t column : columns) list->Add(column, ColumnCaption(column));
    return TComPtr<IMsrProps>(list.Get());
}

TComPtr<IMsrProps> TMsrInfosCfg::GetDefaultColumns() { return Columns(DefaultColumns); }

TComPtr<IMsrProps> TMsrInfosCfg::GetAllColumns() { return Columns(AllColumns); }

// Refresh passes this kind along with RootId when it restructures the tree.
uint8_t TJ2EEMsrInfosCfg::RootKind() const { return MsrKindJ2EEMethod; }

// Gives Clone an empty object of the derived class, so that the copy keeps its family and root
// kind.
TComPtr<TMsrInfosCfg> TJ2EEMsrInfosCfg::NewOfSameClass() const {
    return TComPtr<TMsrInfosCfg>(NewComObject<TJ2EEMsrInfosCfg>().Get());
}

uint8_t TSARMMsrInfosCfg::RootKind() const { return MsrKindSarmArea; }

TComPtr<TMsrInfosCfg> TSARMMsrInfosCfg::NewOfSameClass() const {
    return TComPtr<TMsrInfosCfg>(NewComObject<TSARMMsrInfosCfg>().Get());
}

namespace {

// Both factories come through here; the configuration is returned already refreshed, with its tree
// filled from the chart data it now owns.
template <class TCfg>
TComPtr<IMsrInfosCfg> CreateCfg(const TTreeProps& props, TTreeChartDatas chartDatas) {
    auto cfg = NewComObject<TCfg>();
    cfg->Props.Assign(props);
    cfg->SetChartDatas(std::move(chartDatas));
    cfg->Refresh();
    return TComPtr<IMsrInfosCfg>(cfg.Get());
}

}  // namespace

TComPtr<IMsrInfosCfg> CreateJ2EEMsrInfosCfg(const TTreeProps& props, TTreeChartDatas chartDatas) {
    return CreateCfg<TJ2EEMsrInfosCfg>(props, std::move(chartDatas));
}

TComPtr<IMsrInfosCfg> CreateSARMMsrInfosCfg(const TTreeProps& props, TTreeChartDatas chartDatas) {
    return CreateCfg<TSARMMsrInfosCfg>(props, std::move(chartDatas));
}

}  // namespace sba
