/*
 * Chooses the graph templates that may be correlated with a chart and passes requests for a
 * correlation matrix on to an installed hook. Candidates are first collected without duplicates,
 * from the direct list and then from the groups, and afterwards filtered by the chart's own
 * templates, by the definition file and by its settings. Their order matters, because the
 * unchecked ones are recognised by their position.
 */
#include "SbaCorrelationMonitors.h"

#include "ChartTextCap.h"
#include "FileSystem.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "SbaChartData.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SmartAnalysisHook.h"
#include "SysUtils.h"

namespace sba {
namespace {

void AddCandidate(TStringList& candidates, const std::string& name) {
    if (!name.empty() && candidates.IndexOf(name) < 0) candidates.Add(name);
}

// A monitor without an event type fits every session; one that names a type is refused when there
// is no result or no metadata to check it against.
bool SessionHasEventType(TSba_ChartData& chartData, const std::string& eventType) {
    if (eventType.empty()) return true;
    TSba_Result* result = chartData.GetResult();
    TSba_MetadataInfo* metadata = result ? result->GetMetadataInfo() : nullptr;
    return metadata && metadata->HasEventType(eventType, "");
}

// The monitor's own definition lets it be offered; Title receives its title.
bool AcceptMonitor(TSba_ChartData& chartData, const std::string& fileName, std::string& title) {
    TMemIniFile def(fileName);
    // The title is read before the checks because an empty one is itself a reason to refuse. The
    // flags below default to true, so a definition that omits them is accepted.
    title = TChartTextCap(fileName).Read(def, "BasicInfo", "Title", "");
    return SessionHasEventType(chartData, def.ReadString("BasicInfo", "EventType", "")) &&
           def.ReadBool("Graph Definitions", "IncludeInAutoCorr", true) &&
           def.ReadBool("Graph Definitions", "TimeBasedXAxis", true) &&
           def.ReadBool("Graph Definitions", "HasGranularity", true) && !title.empty();
}

}  // namespace

bool LoadCorrelationMonitors(TSba_ChartData& chartData, int32_t& uncheckedCount, TStringList& names,
                             TStringList& titles) {
    const std::string dataPath = GetDataPath();
    if (!FileExists(dataPath + "CorrMons.txt")) return false;
    TMemIniFile mons(dataPath + "CorrMons.txt");
    const int32_t numGraphs = mons.ReadInteger("Correlation Monitors", "NumOfGraphs", 0);
    const int32_t numUnchecked = mons.ReadInteger("Correlation Monitors", "NumUnCheckedGraphs", 0);
    const int32_t numGroups = mons.ReadInteger("Correlation Groups", "NumOfGroups", 0);
    uncheckedCount = 0;
    if (numGraphs <= 0 && numGroups <= 0) return false;

    TStringList candidates;
    for (int32_t i = 0; i < numGraphs; ++i)
        AddCandidate(candidates, mons.ReadString("Correlation Monitors", "Graph" + IntToStr(i), ""));
    TMemIniFile* settings = GetGeneralSettingsIni();
    for (int32_t g = 0; g < numGroups; ++g) {
        const std::string group = mons.ReadString("Correlation Groups", "Group" + IntToStr(g), "");
        // Without general settings a group cannot be resolved, so it is skipped while the direct
        // candidates remain.
        if (group.empty() || !settings) continue;
        const int32_t n = settings->ReadInteger(group, "NumGraphs", 0);
        for (int32_t j = 0; j < n; ++j) AddCandidate(candidates, settings->ReadString(group, "Graph" + IntToStr(j), ""));
    }
    if (candidates.Count() == 0) return false;

    TStringList own;
    chartData.GetTemplateNames(own);
    for (int32_t i = 0; i < candidates.Count(); ++i) {
        const std::string name = candidates[i];
        // Templates the chart already shows are not offered for correlation with itself.
        if (own.IndexOf(name) >= 0) continue;
        // A name that is no plain file name cannot be a template of the data directory.
        if (!IsPlainFileName(name) || !FileExists(dataPath + name + ".def")) continue;
        std::string title;
        if (!AcceptMonitor(chartData, dataPath + name + ".def", title)) continue;
        names.Add(name);
        titles.Add(title);
        // The limit applies to candidate positions, the result to accepted names. With a limit of
        // 3 and candidates A, B, C, D of which B is refused, A gives 1, C gives 2 and D no longer
        // counts, so starting from empty lists the result is 2.
        if (i < numUnchecked) uncheckedCount = names.Count();
    }
    // True means that candidates were listed; all of them may still have been refused.
    return true;
}

void GetSmartAnalysisValues(TSba_ChartData& chartData, bool littleData, TSba_CorrMat& matrix) {
    TStringList names;
    matrix.clear();
    // The local list only signals that the names are wanted; they are dropped on return. Callers
    // that need them use the other overload.
    if (const TSmartAnalysisMatrixFunction compute = SmartAnalysisMatrixFunction())
        compute(chartData, littleData ? &names : nullptr, matrix);
}

void GetSmartAnalysisValues(TSba_ChartData& chartData, TStringList& littleData, TSba_CorrMat& matrix) {
    littleData.Clear();
    matrix.clear();
    if (const TSmartAnalysisMatrixFunction compute = SmartAnalysisMatrixFunction()) compute(chartData, &littleData, matrix);
}

}  // namespace sba
