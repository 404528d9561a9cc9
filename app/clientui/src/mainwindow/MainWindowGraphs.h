#pragma once
// The main window's operations that make graph tabs: merging the active graph with another open
// graph (overlay, tile or correlate), the WAN-emulation overlay, a graph from a template,
// selecting or opening a graph by its template name, a graph from a summary-page link, and
// switching the breakdown window to a breakdown. Failures end in an information box; nothing
// raises out of them.
#include <cstdint>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace sba {

class TMainWindowParts;
class TSba_ChartTemplate;
class TSba_Result;

// The active graph cannot be the base of a merge; its message is shown.
class EOverlayException : public Exception {
    using Exception::Exception;
};

// Chart types that can be the base of a merge: Simple, Overlay, Breakdown, MultiDisp, ExtDepend.
bool IsMergeableBase(uint8_t chartType);

void MergeGraphs(TMainWindowParts* mainForm);
void CreateWanOverlay(TMainWindowParts* mainForm);
void AddGraphFromTemplate(TMainWindowParts* mainForm, const TSba_ChartTemplate& tmpl,
                          const std::vector<TSba_Result*>& results);
// True when the graph of Name is the active one or was found and selected; opening it from its
// definition file answers false. A name that is not one plain path component is missing (logged).
bool SelectGraphByTemplate(TMainWindowParts* mainForm, const std::string& name);
bool NewGraphFromSummaryLink(TMainWindowParts* mainForm, const std::string& templateName,
                             const std::string& groupByDimension, const std::string& filterDimension,
                             const std::string& value);
// Always true.
bool ShowBreakdownGraph(TMainWindowParts* mainForm, int32_t id);

}  // namespace sba
