#pragma once
// The common form of the system's windows. Its one rule: on a Japanese system (language 1041) the
// first show gives every control on the form the character set of the default GUI font.
#include <cstdint>

#include "Forms.h"

namespace sba {

class TAForm : public TForm {
public:
    explicit TAForm(TComponent* owner = nullptr) : TForm(owner) {}
    std::string ClassName() const override { return "TAForm"; }

    // The font rule has run for this form.
    uint8_t FontsAdjusted = 0;

protected:
    void DoShow() override;

private:
    // Every control below Parent, descending into controls that hold controls.
    static void AdjustFonts(TWinControl& parent, uint8_t charset);
};

}  // namespace sba
