#pragma once
// The raw-data view: the rows of a single graph's last raw-data load as a table of texts, with
// copy, copy-all (confirmed for large grids) and Save As a spreadsheet. A tab of the graph window.
#include <string>
#include <vector>

#include "Grids.h"
#include "Menus.h"
#include "SbaChartView.h"

namespace sba {

inline constexpr char kLargeCopyQuestion[] =
    "You chose to copy a large amount of data to the clipboard. This action might be time-consuming.  Do you want to "
    "continue?";

class TRawDataForm : public TSba_ChartView {
public:
    explicit TRawDataForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TRawDataForm"; }

    // Column 0 stays empty (the fixed column), column C + 1 is raw-data column C; a column whose
    // first row is a number shows its numbers trimmed. Empty without a single graph or raw data.
    uint8_t Rebuild() override;
    // The whole grid to the clipboard, processing messages every 200 rows; the main window is told
    // of the long operation unless messages are hidden.
    void CopyToClipboard() override;

    // ---- Handlers
    void pmnuCopyClick(TObject* sender);
    // Above 10000 rows only after OK to the question.
    void Copy1Click(TObject* sender);
    void CheckIfHasDoc(TObject* sender);
    void mnuSaveAsClick(TObject* sender);

    // ---- Components
    TStringGrid* RawDataGrid = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* pmnuCopy = nullptr;
    TMenuItem* Copy1 = nullptr;
    TMenuItem* mnuSaveAs = nullptr;

    // Per raw-data column while rebuilding: its first row converts to a number.
    std::vector<bool> NumericColumns;
};

}  // namespace sba
