/*
 * Moves a form's controls to the default GUI character set once, before its first show, when the
 * regional language is Japanese; AdjustFonts walks the control tree by recursion.
 */
#include "AForm.h"

#include "RegionalSettings.h"
#include "SystemFonts.h"

namespace sba {

void TAForm::DoShow() {
    if (!FontsAdjusted) {
        FontsAdjusted = 1;
        if (RegionalSettings().LanguageId() == JapaneseLanguageId) AdjustFonts(*this, DefaultGuiFontCharset());
    }
    TForm::DoShow();
}

void TAForm::AdjustFonts(TWinControl& parent, uint8_t charset) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* control = parent.Controls(i);
        control->Font.Charset = charset;
        if (auto* holder = dynamic_cast<TWinControl*>(control)) AdjustFonts(*holder, charset);
    }
}

}  // namespace sba
