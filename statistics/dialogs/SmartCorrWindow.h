#pragma once
// What the automatic-correlation dialog needs of the chart window it was opened from: the
// window's chart component and a copy of the window over the graph's whole time range.
#include <memory>

#include "SbaSeries.h"

namespace sba {

class TChart;
class ISmartCorrWindow;

// Frees a window the way its kind is freed (a form through Free).
struct TSmartCorrWindowFree {
    void operator()(ISmartCorrWindow* window) const;
};
using TSmartCorrWindowPtr = std::unique_ptr<ISmartCorrWindow, TSmartCorrWindowFree>;

class ISmartCorrWindow {
public:
    // The window's chart component; nil when it has none.
    virtual TChart* SmartCorrChart() = 0;
    // A new, unshown window of the same kind over the graph's whole time range (owned by the
    // caller), with the scale record of each of its series in Scales; nil when building fails.
    virtual TSmartCorrWindowPtr CreateFullRangeView(TScaleArray& scales) = 0;
    // Frees this window.
    virtual void FreeSmartCorrWindow() = 0;

protected:
    ~ISmartCorrWindow() = default;
};

inline void TSmartCorrWindowFree::operator()(ISmartCorrWindow* window) const {
    if (window) window->FreeSmartCorrWindow();
}

}  // namespace sba
