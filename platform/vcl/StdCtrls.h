#pragma once
// Standard controls: labels, buttons and (see the other headers) edits, lists and boxes.
#include <string>

#include "Controls.h"
#include "Dialogs.h"

namespace sba {

// A label; with AutoSize its size follows its caption and font.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner = nullptr) : TControl(AOwner) { Color = clNone; }
    std::string ClassName() const override { return "TLabel"; }
    bool AutoSize = true;
    bool Transparent = true;
    bool WordWrap = false;
    TControl* FocusControl = nullptr;
    void AdjustSize();

protected:
    void CaptionChanged() override;
};

// A push button. A click runs OnClick and, when ModalResult is set, sets the form's ModalResult.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner = nullptr) : TWinControl(AOwner) { TabStop = true; }
    std::string ClassName() const override { return "TButton"; }
    TModalResult ModalResult = mrNone;
    // Return runs the default button's click, Escape the cancel button's.
    bool Default = false;
    bool Cancel = false;

protected:
    void DoClick() override;
    void DoKeyDown(uint16_t& key, TShiftState shift) override;
};

// A button with a glyph (an image-list index or a bitmap).
class TBitBtn : public TButton {
public:
    using TButton::TButton;
    std::string ClassName() const override { return "TBitBtn"; }
    TBitmap Glyph;
    int NumGlyphs = 1;
};

// The top parent of control (the form), or nullptr.
TWinControl* TopParent(const TControl* control);

}  // namespace sba
