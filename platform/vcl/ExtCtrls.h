#pragma once
// Panels, images, bevels, gauges and shapes.
#include "Controls.h"

namespace sba {

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
    std::string ClassName() const override { return "TPanel"; }
    TBevelCut BevelInner = bvNone;
    TBevelCut BevelOuter = bvRaised;
    bool ParentBackground = true;
};

class TImage : public TControl {
public:
    using TControl::TControl;
    std::string ClassName() const override { return "TImage"; }
    bool ShowsApplicationIcon = false;
    TBitmap Picture;
    bool Stretch = false;
};

// A bar gauge from MinValue to MaxValue; the progress stays within them.
class TGauge : public TControl {
public:
    using TControl::TControl;
    std::string ClassName() const override { return "TGauge"; }
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    void SetProgress(int v);
    TColor ForeColor = clBlack;

private:
    int min_ = 0, max_ = 100, progress_ = 0;
};

enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
public:
    using TControl::TControl;
    std::string ClassName() const override { return "TShape"; }
    TShapeType Shape = stRectangle;
    TPen Pen;
    TBrush Brush;
};

class TBevel : public TControl {
public:
    using TControl::TControl;
    std::string ClassName() const override { return "TBevel"; }
};

// A frame: a reusable panel of controls placed on a form (or in a popup edit).
class TFrame : public TCustomControl {
public:
    explicit TFrame(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
    std::string ClassName() const override { return "TFrame"; }
};

}  // namespace sba
