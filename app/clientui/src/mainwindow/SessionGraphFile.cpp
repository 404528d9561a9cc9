/*
 * Writes one graph of a session to its own numbered file. Files left from an earlier save of that
 * number go first, then tab state, settings and chart are gathered in a memory ini file.
 * UpdateFile stores them, so it has to stay last.
 */
#include "SessionGraphFile.h"

#include "FileUtils.h"
#include "IniFiles.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaTabView.h"
#include "SysUtils.h"

namespace sba {

std::string SessionGraphFileName(const std::string& folder, int32_t j) {
    return folder + "Result0_Graph" + IntToStr(j) + ".def";
}

void WriteSessionGraphFile(const std::string& folder, int32_t j, TSba_TabView* view, bool visible, bool active,
                           bool withUiInfos) {
    DeleteResultGraphFiles(folder, j, j);
    const std::string def = SessionGraphFileName(folder, j);
    TMemIniFile graph(def);
    graph.WriteBool("TabSheet", "Visible", visible);
    graph.WriteBool("TabSheet", "ActivePage", active);
    if (auto* form = dynamic_cast<TSba_ChartForm*>(view)) {
        form->SaveDisplaySettings(def, false);
        if (withUiInfos) form->SaveMoreUiInfos(graph);
    }
    // A null view still produces a file, holding just the TabSheet section.
    if (view && view->HasChart()) view->GetChart()->SaveToIni(graph, true);
    graph.UpdateFile();
}

}  // namespace sba
