#pragma once
// The display options dialog as the graph window's command opens it: given the options each
// display type offers and the window; result 6 asks for the chart editor instead. Its pages
// belong to the display options dialog's work; until then it reports no change.
#include <string>

#include "Forms.h"
#include "SBTypes.h"

namespace sba {

class TSba_ChartForm;

class TDisplayOptionsForm : public TForm {
public:
    explicit TDisplayOptionsForm(TComponent* owner = nullptr) : TForm(owner) {}
    std::string ClassName() const override { return "TDisplayOptionsForm"; }
    void Init(const TDisplayOptionsByType& available, TSba_ChartForm* window) {
        Available = available;
        Window = window;
    }
    virtual bool HasChanges() const { return false; }

    TDisplayOptionsByType Available{};
    TSba_ChartForm* Window = nullptr;
};

}  // namespace sba
