// A graph's data as a spreadsheet: the grid view's table of the graph exported as it stands.
#include "GridViewFrm.h"
#include "SbaChart.h"
#include "SbaChartView.h"
#include "SbaGridToExcel.h"
#include "SbaReportGenObj.h"

namespace sba {

void TSba_ReportGenObj::ExportGraphToExcel(const std::string& fileName) {
    if (!View || !View->HasChart()) return;
    TGridViewForm* grid = TGridViewForm::CreateWithChart(nullptr, View->GetChart());
    if (!grid) return;
    struct TFree {
        TGridViewForm* form;
        ~TFree() { form->Free(); }
    } freeGrid{grid};
    TSba_GridToExcel exporter(grid->StringGridView, false);
    exporter.ExportGrid(fileName, false);
}

}  // namespace sba
