// The automation route: the grid as a temporary CSV file that the spreadsheet program opens and
// saves as a workbook of its own format.
#include <fstream>

#include "Apartment.h"
#include "AnsiCodePage.h"
#include "SafeCall.h"
#include "FileUtils.h"
#include "Grids.h"
#include "InprocServer.h"
#include "LateBinding.h"
#include "OutputFile.h"
#include "RegionalSettings.h"
#include "Rounding.h"
#include "SbaGridToExcel.h"
#include "Screen.h"
#include "SilentMessages.h"
#include "SysUtils.h"
#include "UIProgress.h"
#include "WaitDialog.h"

namespace sba {

namespace {

constexpr int kMaxExcelColumns = 256;
constexpr int32_t kWorkbookFormat = 43;  // the format shared by the 97 and 5.0/95 versions

}  // namespace

// Prepares the target, the CSV file and the program first, then fills and converts the file under
// a clean-up guard. How it ends matters to ExportGrid: an exception makes it fall back to its own
// writer, whereas a plain return, as for a target in use or a declined question, leaves the export
// at that.
void TSba_GridToExcel::ExportViaExcel(const std::string& fileName, bool openAfter) {
    if (!Grid) throw Exception("No grid to export");
    if (IsFileInUse(fileName)) {
        SilentMessageBox(kExcelFileInUse, Application().Title(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    int cols = 0;
    std::string csv;
    std::ofstream out;
    TComPtr<IDispatch> excel;
    try {
        cols = std::min(Grid->ColCount(), kMaxExcelColumns);
        // The question is put only when the result is to be opened; otherwise the extra columns
        // are dropped silently. A grid of 300 columns gives cols = 256, and with SkipFirstColumn
        // columns 1 to 255 are written.
        if (Grid->ColCount() > kMaxExcelColumns && openAfter &&
            SilentMessageBox(kExcelColumnsQuestion, Application().Title(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        CheckOutputTarget(fileName);
        PrepareFileForWrite(fileName);
        csv = MakeUniqueFileName(GetTempDir(), "tmp") + ".csv";
        if (!IsFolderWritable(csv)) return;
        // Binary mode keeps the line ends exactly as written below.
        out.open(csv, std::ios::binary | std::ios::trunc);
        if (!out) throw EInOutError("Cannot create file \"" + csv + "\"");
        OleCheck(CreateComObject("Excel.Application", IID_IDispatch, excel.PutOutVoid()));
    } catch (...) {
        // The guard below does not exist yet, so this handler tidies up itself. Its exception
        // sends ExportGrid to the own writer.
        if (out.is_open()) out.close();
        if (!csv.empty()) PrepareFileForWrite(csv);
        throw Exception("Excel not insalled");
    }

    // Clean-up on every path from here on.
    struct TCleanup {
        // Holds references, so the guard must be declared after the objects it refers to: it is
        // then destroyed before them and finds them alive.
        TSba_GridToExcel& self;
        const std::string& csv;
        std::ofstream& out;
        TComPtr<IDispatch>& excel;
        bool openAfter;
        // The catch-all is needed because the destructor also runs while an exception is unwinding
        // the stack, where a second one escaping would end the program.
        ~TCleanup() {
            try {
                if (out.is_open()) out.close();
                PrepareFileForWrite(csv);
                if (self.ShowProgress) CloseProgress();
                if (!excel) return;
                if (self.ShowProgress) {
                    CloseWaitDialog();
                    SetProgressMode(0);
                }
                if (openAfter) {
                    OleSetProperty(excel.Get(), "Visible", OleVariant(true));
                } else {
                    // With alerts off, quit cannot stop at a question that nobody would answer.
                    OleSetProperty(excel.Get(), "DisplayAlerts", OleVariant(false));
                    OleCallMethod(excel.Get(), "quit");
                }
            } catch (...) {
            }
        }
    } cleanup{*this, csv, out, excel, openAfter};

    if (ShowProgress) ShowWaitDialog("Exporting to Excel", "", "");
    ProcessMessages();
    if (ShowProgress) SetProgressMode(1);
    const int firstCol = SkipFirstColumn ? 1 : 0;
    const char separator = RegionalSettings().ListSeparator();
    const int rows = Grid->RowCount();
    for (int r = 0; r < rows; ++r) {
        // Dividing by 100.0-scaled doubles keeps the fraction for the rounding: row 50 of 200
        // gives 25.
        if (ShowProgress) SetProgress(static_cast<int32_t>(RoundHalfEven(r * 100.0 / rows)));
        std::string line;
        for (int c = firstCol; c < cols; ++c) {
            if (c > firstCol) line += separator;
            // With ';' as separator, the cells a and b become "a";"b".
            line += '"' + Grid->Cells(c, r) + '"';
        }
        line = EncodeToAnsi(line) + "\r\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    if (ShowProgress) SetProgress(100);
    // Closing flushes the last buffered rows, so the program finds the file complete. The check
    // comes afterwards because fail() then covers the loop's writes and this flush alike.
    out.close();
    if (out.fail()) throw EInOutError("Cannot write file \"" + csv + "\"");

    // books and sheet are declared after the guard, so they are released before it tells the
    // program to quit.
    TComPtr<IDispatch> books = OleDispatchOf(OleGetProperty(excel.Get(), "WorkBooks"));
    OleCallMethod(books.Get(), "Open", {OleVariant(csv)});
    // The collection counts from 1, so this is the first sheet.
    TComPtr<IDispatch> sheet = OleDispatchOf(OleGetProperty(excel.Get(), "worksheets", {OleVariant(int32_t{1})}));
    OleCallMethod(sheet.Get(), "Activate");
    OleCallMethod(sheet.Get(), "SaveAs", {OleVariant(fileName), OleVariant(kWorkbookFormat)});
}

}  // namespace sba
