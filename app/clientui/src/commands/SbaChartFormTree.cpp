// The tree command of a graph window: a measurement tree window for the selected transaction and
// the granularity interval nearest to the x-selection line, and the line's time in scenario seconds.
#include <cmath>

#include "MainWindowServices.h"
#include "Rounding.h"
#include "SbaActiveSession.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaMsrsGroups.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaTimeConv.h"
#include "TreeProps.h"

namespace sba {

namespace {

// The scenario start the bottom axis counts from: the first result's with absolute time, else 0.
int32_t AxisStart(TSba_ChartForm& form, TSba_ChartData* data) {
    TDisplayOptions options;
    form.GetDisplayOptions(options);
    const TSba_Result* result = data ? data->GetResult() : nullptr;
    return options.AbsoluteTime && result ? result->ScenarioStartTime : 0;
}

}  // namespace

int32_t TSba_ChartForm::GetSelectedTime() {
    const int32_t start = AxisStart(*this, ChartData());
    // Halves go to the even second: 2.5 gives 2 and 3.5 gives 4. The start must come from
    // AxisStart, as in TimeToAxisValue, or the two conversions would no longer be each other's
    // inverse.
    return static_cast<int32_t>(RoundHalfEven(DateTimeToScenarioSecondsCached(start, false, XSelectLineColor->Value)));
}

double TSba_ChartForm::TimeToAxisValue(int32_t seconds) {
    return ScenarioSecondsToDateTime(AxisStart(*this, ChartData()), false, static_cast<float>(seconds));
}

// The line's place is kept in scenario seconds, not as an axis value, so MainChartBeforeDrawChart
// can put it back at the same time before each drawing.
void TSba_ChartForm::XSelectLineColorEndDragLine(TColorLineTool&) { XSelectScnTimeOrig = GetSelectedTime(); }

void TSba_ChartForm::MainChartClickBackground(TChart*, TMouseButton button, TShiftState, int, int) {
    MainChart->CancelMouse = false;
    // A right click leaves the legend selection alone; other buttons clear it.
    if (button != mbRight) SelectLegendPoint(-1, -1, -1);
}

// Picks the interval start nearest to the selected second. With a granularity of 10 and an aligned
// start of 20, 27 moves on to 30 because 7 > 5, while 25 stays at 20. Without data the start is
// the selected second and the duration 0.
void TSba_ChartForm::GetTreeInterval(int32_t selected, int32_t& startTime, int32_t& duration) {
    TSba_ChartData* data = ChartData();
    duration = data ? static_cast<int32_t>(std::trunc(data->GetGranularityValue())) : 0;
    startTime = selected;
    if (data) data->AlignToGranularity(startTime);
    // Dividing by 2.0 keeps the half of an odd duration: 5 gives 2.5, not 2.
    if (selected - startTime > duration / 2.0) startTime += duration;
}

void TSba_ChartForm::ShowMeasurementsTree(TObject* sender) {
    // The count is raised while the command runs, and the scope object lowers it on each return
    // and on an exception.
    ++commandHandlers_;
    struct TScope {
        int32_t& count;
        ~TScope() { --count; }
    } scope{commandHandlers_};
    auto* action = dynamic_cast<TAction*>(sender);
    // The action's Tag carries a pointer to its tree build as an integer. A sender that is not an
    // action, or one with a zero Tag, ends the command.
    auto* build = action ? reinterpret_cast<TSba_MsrsTreeBuild*>(action->Tag) : nullptr;
    IBreakdownServices* services = BreakdownServices();
    if (!build || !services) return;
    EnsureBreakdownTool();
    const TSelectedObjects s = SelectedObjects();
    TTreeProps props;
    props.RootBased = false;
    props.RootId = -1;
    GetTreeInterval(GetSelectedTime(), props.TimePoint, props.Interval);
    TComPtr<IMsrInfosCfg> cfg;
    if (breakdownTool_) breakdownTool_->CreateMsrsTreeCfg(*this, s.GraphIndex, s.SeriesInfo, s.Series, s.Point, *build, props,
                                                         cfg);
    TMainWindowParts* main = HideMessages ? nullptr : GetMainWindow();
    // The tree window is owned by the main form when there is one. In silent mode, or without a
    // main form, this window owns it and the parent handle is 0.
    TComponent* owner = main && main->Form ? static_cast<TComponent*>(main->Form) : this;
    const uintptr_t parent = main && main->Form ? main->Form->Handle() : 0;
    TComponent* window = services->ShowMsrsTreeWindow(owner, parent, cfg);
    // A window is registered with the session only if one was created and a session is active.
    if (window)
        if (ISba_ActiveSession* session = ActiveSession()) session->RegisterSessionWindow(window);
}

}  // namespace sba
