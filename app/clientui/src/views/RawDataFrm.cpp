/*
 * Fills a string grid with the raw data of a single graph and offers it for copying and saving.
 * Rebuild reads the chart's raw data column by column and writes it as texts; the copy handlers
 * and the Save As writer then work on the grid, not on the raw data, so they give the trimmed
 * numbers it shows. The constructor builds the menu and grid in code and routes each menu item to
 * its handler. Chart-dependent menu states are refreshed whenever the popup menu opens.
 */
#include "RawDataFrm.h"

#include "Dialogs.h"
#include "GridCopy.h"
#include "MainWindowServices.h"
#include "SbaChart.h"
#include "SbaGridToExcel.h"
#include "SbaRawData.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {
constexpr int kLargeCopyRows = 10000;
constexpr int kCopyMessageRows = 200;
}  // namespace

TRawDataForm::TRawDataForm(TComponent* owner) : TSba_ChartView(owner) {
    Name = "RawDataForm";
    BorderStyle = TFormBorderStyle::bsNone;
    HelpContext = 531;

    PopupMenu1 = Create<TPopupMenu>(this);
    PopupMenu1->Name = "PopupMenu1";
    PopupMenu1->OnPopup = [this](TObject* sender) { CheckIfHasDoc(sender); };
    const auto item = [this](const char* name, const char* caption, TNotifyEvent onClick) {
        auto* made = Create<TMenuItem>(this);
        made->Name = name;
        made->Caption = caption;
        made->OnClick = std::move(onClick);
        PopupMenu1->Items.Add(made);
        return made;
    };
    pmnuCopy = item("pmnuCopy", "&Copy", [this](TObject* sender) { pmnuCopyClick(sender); });
    pmnuCopy->ShortCut = scCtrl | 'C';
    Copy1 = item("Copy1", "Copy &All", [this](TObject* sender) { Copy1Click(sender); });
    mnuSaveAs = item("mnuSaveAs", "&Save As", [this](TObject* sender) { mnuSaveAsClick(sender); });

    RawDataGrid = Create<TStringGrid>(this);
    RawDataGrid->Name = "RawDataGrid";
    RawDataGrid->Align = alClient;
    RawDataGrid->SetColCount(4);
    RawDataGrid->SetRowCount(10);
    RawDataGrid->DefaultColWidth = 20;
    RawDataGrid->DefaultRowHeight = 15;
    RawDataGrid->Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing;
    RawDataGrid->PopupMenu = PopupMenu1;
    RawDataGrid->SetParent(this);
    // FormCreate
    RawDataGrid->SetFixedCols(1);
    RawDataGrid->SetFixedRows(0);
}

uint8_t TRawDataForm::Rebuild() {
    // Clearing comes before the early returns, so a view whose chart is gone or has no raw data
    // does not keep showing the previous graph's rows.
    ClearGridCells(*RawDataGrid);
    RawDataGrid->SetRowCount(0);
    NumericColumns.clear();

    TSba_Chart* chart = GetChart();
    auto* single = chart ? dynamic_cast<TSba_SingleChartData*>(chart->GetChartData()) : nullptr;
    if (!single || !single->RawData) return 0;
    const TRawDataRows& rows = single->RawData->GetRows();
    if (rows.empty()) return 0;

    // The outer index of rows is the column and the inner one the row. Entry 0 is treated as the
    // caption, so entry 1 decides: "Age", "34.50" makes a numeric column, while a column with only
    // a caption is not numeric.
    for (const auto& column : rows) {
        double v = 0;
        NumericColumns.push_back(column.size() > 1 && TryStrToFloat(column[1], v));
    }
    const int cols = static_cast<int>(rows.size()) + 1;
    const int rowCount = static_cast<int>(rows[0].size());
    RawDataGrid->SetColCount(cols);
    RawDataGrid->SetRowCount(rowCount);
    for (int c = 2; c < cols; ++c) RawDataGrid->SetColWidth(c, RawDataGrid->ColWidths(1));
    for (size_t c = 0; c < rows.size(); ++c) {
        const auto& column = rows[c];
        const int col = static_cast<int>(c) + 1;
        // The first column sets the row count: a longer column is cut there, a shorter one leaves
        // its last cells unset.
        for (size_t r = 0; r < column.size() && r < static_cast<size_t>(rowCount); ++r) {
            double v = 0;
            // A later text of a numeric column that is no number stays as it is.
            if (r > 0 && NumericColumns[c] && TryStrToFloat(column[r], v))
                RawDataGrid->SetCell(col, static_cast<int>(r), FormatFloatTrimmed(6, 3, v));
            else
                RawDataGrid->SetCell(col, static_cast<int>(r), column[r]);
        }
    }
    // Row 0 is fixed as a heading only when at least one data row follows it.
    if (RawDataGrid->RowCount() > 1) RawDataGrid->SetFixedRows(1);
    NumericColumns.clear();
    return 0;
}

void TRawDataForm::CopyToClipboard() {
    // Read once, so that notification 4 is always paired with a 5, even if HideMessages changes
    // during the copy.
    const bool notify = !HideMessages;
    if (notify) NotifyMainForm(4);
    try {
        Clipboard().SetAsText(GridAllText(*RawDataGrid, kCopyMessageRows));
    } catch (...) {
        // The main window must get its closing notification on failure too, before the exception
        // goes on to the caller.
        if (notify) NotifyMainForm(5);
        throw;
    }
    if (notify) NotifyMainForm(5);
}

void TRawDataForm::pmnuCopyClick(TObject*) {
    const TGridRect s = RawDataGrid->Selection();
    Clipboard().SetAsText(GridCellsText(*RawDataGrid, s.Left, s.Top, s.Bottom, s.Right));
}

void TRawDataForm::Copy1Click(TObject*) {
    // RowCount includes the caption row: 9999 data rows give 10000 and copy at once, 10000 give
    // 10001 and ask first.
    if (RawDataGrid->RowCount() > kLargeCopyRows &&
        SilentMessageDlg(kLargeCopyQuestion, mtConfirmation, mbOKCancel, 0) != mrOk)
        return;
    CopyToClipboard();
}

void TRawDataForm::CheckIfHasDoc(TObject*) {
    const bool has = HasChart();
    pmnuCopy->Enabled = has;
    Copy1->Enabled = has;
    mnuSaveAs->Enabled = has;
}

void TRawDataForm::mnuSaveAsClick(TObject*) {
    TSba_Chart* chart = GetChart();
    if (!chart) return;
    TSaveDialog dialog;
    dialog.DefaultExt = "xls";
    dialog.FileName = "Raw Data - " + ReplaceSpecialChars(chart->Title);
    dialog.Filter = "Excel files|*.xls";
    TSba_ChartData* data = chart->GetChartData();
    // Without a result the dialog keeps its default folder.
    if (data && data->GetResult()) dialog.InitialDir = data->GetResult()->GetSessionDir();
    dialog.Title = "Select Raw Data Filename and path";
    if (!dialog.Execute()) return;
    TSba_GridToExcel writer(RawDataGrid, true);
    writer.ShowProgress = true;
    writer.ExportGrid(dialog.FileNameWithDefaultExt(), true);
}

}  // namespace sba
