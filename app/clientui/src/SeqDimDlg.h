#pragma once
// The Vuser dialog: Vuser ids of a sequential dimension entered as a comma list or as a from/to
// range, checked against the ids that exist in the session. The caller reads rbVlaues, edValue,
// edFrom and edTo back after OK.
#include <cstdint>
#include <string>
#include <vector>

#include "Forms.h"
#include "MemoMsg.h"

namespace sba {

// The most ids a range may hold: the filter takes one value per id.
constexpr int64_t MaxVuserRangeIds = 100000;
// The most digits of one id.
constexpr size_t MaxVuserIdDigits = 9;

enum class TVuserCheck { Pass, Format, None, Some };

class TSequentialDimDlg : public TForm {
public:
    explicit TSequentialDimDlg(TComponent* owner = nullptr);
    ~TSequentialDimDlg() override;
    std::string ClassName() const override { return "TSequentialDimDlg"; }

    TVuserCheck CheckValues();
    TVuserCheck CheckRange();

    // ---- Handlers
    void rbVlauesClick(TObject* sender);
    void rbRangeClick(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnExistVuClick(TObject* sender);
    void btnHelpClick(TObject* sender);

    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* rbVlaues = nullptr;
    TLabel* lbExplain1 = nullptr;
    TLabel* lbExplain2 = nullptr;
    TLabel* lbExplain3 = nullptr;
    TEdit* edValue = nullptr;
    TRadioButton* rbRange = nullptr;
    TLabel* lbFrom = nullptr;
    TEdit* edFrom = nullptr;
    TLabel* lbTo = nullptr;
    TEdit* edTo = nullptr;
    TButton* btnExistVu = nullptr;
    TButton* btnHelp = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;

    // Index: the id; true where it exists. Empty: every well-formed entry passes.
    std::vector<bool> ExistingIds;
    // The ids that exist, separated by ",", for the list window.
    std::string ExistingIdsText;
    // The open list window, nil when none.
    TMemoMsgForm* ListWindow = nullptr;

private:
    void SetMode(bool values);
    bool Exists(int64_t id, int64_t lowest) const;
    TVuserCheck CountExisting(int64_t existing, int64_t total) const;
};

}  // namespace sba
