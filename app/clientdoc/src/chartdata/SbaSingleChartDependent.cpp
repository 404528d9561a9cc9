// A single graph's dependent graph: the count graph named by a per-count function (or the
// external-dependency graph's companion), kept on the graph's slice and merged into its group-by.
#include "FileSystem.h"
#include "PathNames.h"
#include "SbaConstants.h"
#include "SbaData.h"
#include "SbaDimeFunc.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGroupBy.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"

namespace sba {

// Keeps the dependent graph in step with the per-count function: loads it from a definition file
// or drops it, copies the owner's slice into it, then merges its basic group-by names into the
// owner. Only option 0 is read, and a dependent graph whose template name differs from that option
// is freed before the new one is loaded. The order matters: the merge rewrites the owner's basic
// group-by, so the select string is regenerated last. A graph that is itself an external
// dependency is left untouched.
void TSba_SingleChartData::ApplyPerCountFunction(const TSba_DimFuncPerCount* perCount) {
    if (IsExtDependency) return;
    if (!perCount || perCount->GetOptionCount() == 0) {
        FreeDependentGraph();
        return;
    }
    TSba_DimFuncPerCountOption option;
    perCount->GetOption(0, option);
    const std::string& name = option.Value;
    if (DependentGraph && DependentGraph->TemplateName != name) FreeDependentGraph();
    if (!DependentGraph) {
        // The value comes from a definition file: it must not reach outside the data directory.
        const std::string file = GetDataPath() + name + ".def";
        if (!IsPlainFileName(name) || !FileExists(file))
            throw EIniFileException("Missing graph definition file " + name);
        DependentGraph = CreateFromFile(Result, file, false);
    }
    SyncDependentGraph();
    MergeDependentGroupBy();
    KeepCounts = true;
    RegenerateSelectString();
}

// Both additional lists are rebuilt from empty, so a dimension removed from the owner also
// disappears here. Names the dependent graph's metadata does not know are skipped.
void TSba_SingleChartData::SyncDependentGraph() {
    if (!DependentGraph) return;
    TSba_Data& own = DataSource();
    TSba_Data& dependent = DependentGraph->DataSource();
    TSba_FilterData& filter = dependent.Filter.Additional;
    filter.Clear();
    for (int32_t i = 0; i < own.Filter.Additional.GetDimensionCount(); ++i) {
        const TSba_Dimension* d = own.Filter.Additional.GetDimension(i);
        if (d && dependent.Metadata.FindDimension(d->Dimension)) filter.AddDimension(*d, true);
    }
    TSba_GroupByData& groupBy = dependent.GroupBy.Additional;
    groupBy.Clear();
    for (int i = 0; i < own.GroupBy.Additional.Count(); ++i) {
        std::string name;
        own.GroupBy.Additional.GetItem(i, name);
        if (dependent.Metadata.FindDimension(name)) groupBy.Add(name);
    }
    dependent.Granularity.Data.Assign(own.Granularity.Data);
    DependentGraph->SetAbsoluteTime(AbsoluteTime);
    DependentGraph->SetModified(Modified);
}

// With own basic names A, B and dependent names C, A, the result is C, A, B: added names lead and
// the own order is kept. Names in the owner's additional group-by count as present too.
void TSba_SingleChartData::MergeDependentGroupBy() {
    if (!DependentGraph) return;
    const std::unique_ptr<TStringList> own = GetGroupByList(true);
    TSba_GroupByData& basic = DataSource().GroupBy.Basic;
    // A real copy is needed, because the list is cleared next and refilled from this at the end.
    const TSba_GroupByData saved(basic);
    basic.Clear();
    const TSba_GroupByData& dependent = DependentGraph->DataSource().GroupBy.Basic;
    for (int i = 0; i < dependent.Count(); ++i) {
        std::string name;
        dependent.GetItem(i, name);
        if (own->IndexOf(name) >= 0 || basic.Contains(name)) continue;
        // The graph's own names must all fit after the added ones.
        if (basic.Count() + saved.Count() >= MaxGroupByEntries) break;
        basic.Add(name);
        SetModified(true);
    }
    for (int i = 0; i < saved.Count(); ++i) {
        std::string name;
        saved.GetItem(i, name);
        basic.Add(name);
    }
}

}  // namespace sba
