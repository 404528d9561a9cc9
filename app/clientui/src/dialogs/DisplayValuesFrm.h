#pragma once
// The value types a graph shows (a check box per value type) and whether bars are arranged by
// value types or by measurement, within what the display type allows; every change is reported.
#include <string>

#include "ExtCtrls.h"
#include "SBTypes.h"
#include "StdCtrls.h"
#include "TreeList.h"

namespace sba {

class TDisplayValuesFrm : public TFrame {
public:
    explicit TDisplayValuesFrm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TDisplayValuesFrm"; }

    // Shows Options for their display type (Available must be set).
    void Init(const TDisplayOptions& options);
    const TDisplayOptions& Options() const { return options_; }

    void ValTreeListEdited(TObject* sender, TcxTreeListNode* node, TcxTreeListColumn* column);
    void ValTreeListKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    void RadioGroupMsrIsValClick(TObject* sender);

    TLabel* Label1 = nullptr;
    TcxTreeList* ValTreeList = nullptr;
    TcxTreeListColumn* ValTreeListColumnCheck = nullptr;
    TcxTreeListColumn* ValTreeListColumnValName = nullptr;
    TRadioGroup* RadioGroupMsrIsVal = nullptr;

    TDisplayAvailable* Available = nullptr;  // not owned
    TNotifyEvent OnChanged;

private:
    void Changed();
    static TValueType TypeOf(const TcxTreeListNode& node);

    bool loading_ = false;
    TDisplayOptions options_;
};

}  // namespace sba
