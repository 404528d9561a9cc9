/*
 * Exports a string grid to a spreadsheet file, choosing among three routes and holding the last of
 * them, the record writer. ExportGrid tries the route that the settings and the installation
 * allow, and an exception there leads to ExportAsBiff. That method gathers the complete record
 * sequence in bytes_, through WriteBytes, and only then passes it to the output file in one write
 * followed by Commit. The Write methods only append, so their call order is the order in the file.
 */
#include "SbaGridToExcel.h"

#include "AnsiCodePage.h"
#include "Dispatch.h"
#include "Grids.h"
#include "InprocServer.h"
#include "OutputFile.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

const char* const kExcelColumnsQuestion =
    "Cannot export more than 256 columns of data to Excel. Do you want to export the first 256 columns of Analysis data?";
const char* const kExcelFileInUse = "This file is currently open in another application and cannot be deleted.";

namespace {

// A label stores its text length in a single byte.
constexpr size_t kMaxLabelBytes = 255;
// Row and column are stored as 16-bit words.
constexpr int kMaxBiffIndex = 65535;

// The text in the ANSI code page, at most 255 bytes, cut between characters.
std::string LabelBytes(const std::string& text) {
    std::string encoded = EncodeToAnsi(text);
    if (encoded.size() <= kMaxLabelBytes) return encoded;
    std::string cut;
    size_t i = 0;
    // Walks the text as UTF-8, where bytes of the form 10xxxxxx continue a character, and encodes
    // one whole character at a time. With 254 bytes collected, a character of two encoded bytes no
    // longer fits and the cut stays at 254.
    while (i < text.size()) {
        size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        const std::string one = EncodeToAnsi(text.substr(i, next - i));
        if (cut.size() + one.size() > kMaxLabelBytes) break;
        cut += one;
        i = next;
    }
    return cut;
}

}  // namespace

TSba_GridToExcel::TSba_GridToExcel(TStringGrid* grid, bool skipFirstColumn)
    : Grid(grid), SkipFirstColumn(skipFirstColumn) {}

// Tries to create the object for real; a failure code, an empty pointer and an exception all count
// as not installed.
bool TSba_GridToExcel::IsExcelInstalled() {
    try {
        TComPtr<IDispatch> object;
        const HRESULT hr = CreateComObject("Excel.Application", IID_IDispatch, object.PutOutVoid());
        return SUCCEEDED(hr) && object;
    } catch (...) {
        return false;
    }
}

void TSba_GridToExcel::ExportGrid(const std::string& fileName, bool openAfter) {
    const bool viaGridControl = GetGeneralSettingsIni()->ReadBool("General", "ExportExcelUsingDevExp", false);
    try {
        if (viaGridControl) {
            ExportViaGridControl(fileName);
            if (openAfter) ShellOpenDocument(fileName);
        } else if (IsExcelInstalled()) {
            ExportViaExcel(fileName, openAfter);
        } else {
            ExportAsBiff(fileName, openAfter);
        }
        return;
    } catch (const std::exception& e) {
        WriteLogLine(std::string("TSba_GridToExcel.ExportGrid ") + e.what(), 4);
    } catch (...) {
    }
    // Reached only after an exception above. Nothing catches errors here, so they go to the
    // caller.
    ExportAsBiff(fileName, openAfter);
}

void TSba_GridToExcel::ExportAsBiff(const std::string& fileName, bool openAfter) {
    if (!Grid) throw Exception("No grid to export");
    TOutputFile out(fileName);
    // An earlier attempt that threw may have left records behind.
    bytes_.clear();
    WriteBof();
    WriteDimensions(0, 0);
    bool leftOut = false;
    for (int r = 0; r < Grid->RowCount(); ++r)
        for (int c = 0; c < Grid->ColCount(); ++c) {
            const std::string text = Grid->Cells(c, r);
            if (text.empty()) continue;
            if (r > kMaxBiffIndex || c > kMaxBiffIndex) {
                leftOut = true;
                continue;
            }
            // The check above keeps both casts exact; without it row 65536 would wrap to row 0.
            WriteLabel(static_cast<uint16_t>(r), static_cast<uint16_t>(c), text);
        }
    WriteEof();
    out.Write(bytes_);
    bytes_.clear();
    bytes_.shrink_to_fit();
    out.Commit();
    if (leftOut)
        WriteLogLine("TSba_GridToExcel.ExportAsBiff: cells beyond row or column 65535 left out of " + fileName, 3);
    if (openAfter) ShellOpenDocument(fileName);
}

void TSba_GridToExcel::WriteBytes(const void* data, size_t size) { bytes_.append(static_cast<const char*>(data), size); }

// Puts the low byte first on every machine: 0x0200 becomes 00 02.
void TSba_GridToExcel::WriteWord(uint16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
    WriteBytes(bytes, 2);
}

void TSba_GridToExcel::WriteBof() {
    static const unsigned char bof[] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    WriteBytes(bof, sizeof bof);
}

void TSba_GridToExcel::WriteDimensions(uint16_t endRow, uint16_t endCol) {
    WriteWord(0x0200);
    // The length of the body: five words of two bytes, 10 in all.
    WriteWord(0x000A);
    WriteWord(0);
    WriteWord(endRow);
    WriteWord(0);
    WriteWord(endCol);
    WriteWord(0);
}

void TSba_GridToExcel::WriteLabel(uint16_t row, uint16_t col, const std::string& text) {
    const std::string bytes = LabelBytes(text);
    WriteWord(0x0004);
    // The 8 covers row and column (4 bytes), the attributes (3) and the length byte (1), so "abc"
    // gives 11.
    WriteWord(static_cast<uint16_t>(8 + bytes.size()));
    WriteWord(row);
    WriteWord(col);
    static const unsigned char attributes[3] = {0, 0, 0};
    WriteBytes(attributes, 3);
    // Fits in one byte because LabelBytes returns at most 255.
    const unsigned char length = static_cast<unsigned char>(bytes.size());
    WriteBytes(&length, 1);
    WriteBytes(bytes.data(), bytes.size());
}

void TSba_GridToExcel::WriteEof() {
    static const unsigned char eof[] = {0x0A, 0x00, 0x00, 0x00};
    WriteBytes(eof, sizeof eof);
}

}  // namespace sba
