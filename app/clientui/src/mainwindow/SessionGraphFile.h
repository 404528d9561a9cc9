#pragma once
// One graph of a saved session: "Result0_Graph" + J + ".def" in the session folder, with section
// TabSheet (Visible, ActivePage), the chart document and, for a chart window, its chart
// settings beside it (".cfg") and, when asked, its display-settings lists. The old files of
// graph J are removed first. The main window's save and the automation server's save share it.
#include <cstdint>
#include <string>

namespace sba {

class TSba_TabView;

// The definition file of graph J in Folder (which ends with a separator).
std::string SessionGraphFileName(const std::string& folder, int32_t j);
void WriteSessionGraphFile(const std::string& folder, int32_t j, TSba_TabView* view, bool visible, bool active,
                           bool withUiInfos);

}  // namespace sba
