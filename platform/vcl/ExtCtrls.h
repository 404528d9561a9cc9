#pragma once
// Panels, images, bevels, gauges, shapes, frames, timers, splitters and scroll boxes.
#include <functional>
#include <string>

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

// A timer: no time passes headlessly. Fire() is the interval elapsing: it runs OnTimer only while
// the timer is enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    std::string ClassName() const override { return "TTimer"; }
    unsigned Interval = 1000;  // milliseconds
    bool Enabled = true;
    TNotifyEvent OnTimer;
    int FireCount = 0;  // how often OnTimer ran
    bool Fire();
};

// A splitter resizes the control it borders (the one aligned to the same side just before it).
// MoveBy is a person's drag: the neighbour's size changes by delta within MinSize (and the
// room left), then OnMoved runs.
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* AOwner = nullptr);
    std::string ClassName() const override { return "TSplitter"; }
    int MinSize = 30;
    TNotifyEvent OnMoved;
    TCanResizeEvent OnCanResize;
    // The control this splitter resizes, or nullptr.
    TControl* FindControl() const;
    bool MoveBy(int delta);
};

// A scroll box: children larger than its client area scroll.
struct TControlScrollBar {
    int Position = 0;
    int Range = 0;
    bool Visible = true;
    int Increment = 8;
};

class TScrollBox : public TCustomControl {
public:
    explicit TScrollBox(TComponent* AOwner = nullptr) : TCustomControl(AOwner) {}
    std::string ClassName() const override { return "TScrollBox"; }
    TControlScrollBar HorzScrollBar;
    TControlScrollBar VertScrollBar;
    // Scrolls so that the child's rectangle is inside the client area.
    void ScrollInView(const TControl* child);
    // Sets the scroll ranges from the children's extent and keeps the positions within them.
    void UpdateRanges();
};

}  // namespace sba
