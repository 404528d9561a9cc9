#pragma once
// The modal "Merge Graphs" dialog: the graph to merge the current one with, the kind of merge
// (overlay, tile or correlate) with its explanation, and the merged graph's title. The caller sets
// ChartTitleLabel and the items of OverlayCombo, shows it modally and on OK reads RadioOverlay,
// RadioTile (Correlate when neither is checked), the chosen item and NewTitleEdit.
#include <string>

#include "Buttons.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace sba {

inline constexpr char kOverlayExplanation[] = "View contents of 2 charts that share a common X Axis";
inline constexpr char kTileExplanation[] =
    "View the contents of 2 charts that share a common X Axis, one above the other";
inline constexpr char kCorrelateExplanation[] = "Plot Y axes of two charts against each other";
inline constexpr char kSelectGraphToMerge[] = "Select a graph for displaying with";

class TOverlayDlg : public TForm {
public:
    explicit TOverlayDlg(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TOverlayDlg"; }

    // ---- Handlers
    void FormCreate(TObject* sender);
    void RadioOverlayClick(TObject* sender);
    void RadioTileClick(TObject* sender);
    void RadioCorrelateClick(TObject* sender);
    // The title becomes the current title + " - " + the chosen graph, cut to 77 characters and
    // "..." when longer than 80.
    void OverlayComboChange(TObject* sender);
    // Without a chosen graph the message, and the dialog stays open; else OK.
    void BtnOk1Click(TObject* sender);
    void HelpClick(TObject* sender);

    TLabel* Label1 = nullptr;
    TLabel* ChartTitleLabel = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TComboBox* OverlayCombo = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* RadioOverlay = nullptr;
    TRadioButton* RadioTile = nullptr;
    TRadioButton* RadioCorrelate = nullptr;
    TMemo* MemoExplanation = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TEdit* NewTitleEdit = nullptr;
    TBitBtn* BitBtn3 = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnHelp = nullptr;

private:
    void Explain(const char* text);
};

}  // namespace sba
