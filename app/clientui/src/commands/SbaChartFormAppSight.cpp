// The AppSight bridge command: the transaction of the selected series and a time range the user
// picks go to the outside bridge library's "SBSendMessage". The library is the configured file in
// the host executable's folder, loaded by exactly that path and unloaded after the call.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AppSightBridge.h"
#include "DynLib.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "MainWindowServices.h"
#include "RangeDlg.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaOverlayData.h"
#include "SbaResult.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"
#include "SbaTimeConv.h"
#include "SilentMessages.h"

namespace sba {

namespace {

using TSendMessage = void (*)(const char* transaction, const char* group, int32_t start, int32_t end);

void ShowError(const std::string& text) { SilentMessageDlg(text, mtError, MsgDlgButtons({mbOK}), 0); }

// The single graph a series info of Data comes from: Data itself, or that graph of an overlay.
TSba_SingleChartData* BaseGraph(TSba_ChartData* data, int32_t graphIndex) {
    if (auto* single = dynamic_cast<TSba_SingleChartData*>(data)) return single;
    auto* overlay = dynamic_cast<TSba_OverlayData*>(data);
    if (!overlay || graphIndex < 0 || graphIndex >= overlay->GetGraphCount()) return nullptr;
    return dynamic_cast<TSba_SingleChartData*>(overlay->GetGraph(graphIndex));
}

// Absolute seconds of an edit's elapsed-time text.
int32_t AbsoluteSeconds(const std::string& text, const TSba_Result& result) {
    std::string time;
    for (char c : text)
        if (c != ' ') time += c;
    const auto elapsed = static_cast<int64_t>(std::trunc(TimeTextToSeconds(time)));
    return static_cast<int32_t>(elapsed + result.ScenarioStartTime + result.ScenarioTimeZone -
                                result.DaylightSavingSecsAddition);
}

// Asks for the range; false unless answered with OK.
bool AskTimeRange(TSba_ChartForm& owner, TSba_SingleChartData& graph, int32_t& start, int32_t& end) {
    auto dialog = MakeComponent<TRangeDialog>(&owner);
    dialog->SetHelpContextAll(562);
    dialog->Caption = "Time Range";
    double from = 0, to = 0;
    graph.GetTimeFilterRange(from, to);
    const TSba_Result* result = graph.GetResult();
    if (result && !graph.IsVuserEventMeter()) {
        const TSba_TimeFilter filter = result->GetTimeFilter();
        if (filter.FilterEdge) {
            if (filter.From > from) from = filter.From;
            if (filter.To < to) to = filter.To;
        }
    }
    dialog->SetRange(true, static_cast<float>(from), static_cast<float>(to));
    dialog->ShowTimes();
    ++ModalDialogCount;
    struct TCountScope {
        ~TCountScope() { --ModalDialogCount; }
    } count;
    if (dialog->ShowModal() != mrOk || !result) return false;
    start = AbsoluteSeconds(dialog->FromEdit->Text, *result);
    end = AbsoluteSeconds(dialog->ToEdit->Text, *result);
    return true;
}

}  // namespace

void TSba_ChartForm::ActionAppSightExecute(TObject*) {
    const TDisplayType type = GetDisplayType();
    const int32_t chartIndex = Selection().SeriesIndex;
    if (!ActionAppSight->Visible || type == sbBar || type == sbPie) return;
    if (chartIndex < 0 || chartIndex >= MainChart->SeriesCount()) return;
    const std::string fileName = GetAppSightBridgePath();
    if (fileName.empty()) return;
    const std::string path = GetExePath() + fileName;
    if (!FileExists(path)) {
        ShowError("File " + path + " does not exist");
        return;
    }
    int32_t graphIndex, seriesIndex, subIndex;
    TSba_Series* series = nullptr;
    TSba_SeriesInfo* info = nullptr;
    GetSelection(graphIndex, seriesIndex, subIndex, series, info);
    TSba_SingleChartData* graph = series ? BaseGraph(ChartData(), graphIndex) : nullptr;
    if (!graph) return;
    std::string transaction, group;
    graph->GetDimensionValue(series->Name, "Transaction Name", transaction, true);
    if (transaction.empty()) return;
    graph->GetDimensionValue(series->Name, "Group Name", group, true);
    int32_t start = 0, end = 0;
    if (!AskTimeRange(*this, *graph, start, end)) return;

    TDynLib library;
    if (!library.Load(path)) {
        ShowError(library.Error());
        return;
    }
    const auto send = library.Proc<TSendMessage>("SBSendMessage");
    if (!send) {
        ShowError("Unable to find the function SBSendMessage in the file " + path);
        return;
    }
    try {
        send(transaction.c_str(), group.c_str(), std::abs(start), std::abs(end));
    } catch (...) {
        // The library's own failure ends the command.
    }
}

}  // namespace sba
