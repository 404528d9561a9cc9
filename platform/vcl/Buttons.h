#pragma once
// Speed buttons: flat buttons that may stay down, alone or in a group.
#include <string>

#include "Controls.h"
#include "Graphics.h"

namespace sba {

class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* AOwner = nullptr) : TControl(AOwner) {}
    std::string ClassName() const override { return "TSpeedButton"; }
    // Buttons of one parent with the same GroupIndex (not 0) are down one at a time; with
    // AllowAllUp the down one comes up again when clicked.
    int GroupIndex = 0;
    bool AllowAllUp = false;
    bool Flat = false;
    TBitmap Glyph;
    int NumGlyphs = 1;
    bool Down() const { return down_; }
    void SetDown(bool down);

protected:
    void DoClick() override;

private:
    bool down_ = false;
};

}  // namespace sba
