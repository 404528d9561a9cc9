#pragma once
// What the automatic-correlation dialog needs of the chart window it was opened from: the
// window's chart component and a copy of the window over the graph's whole time range.
#include <memory>

#include "SbaSeries.h"

namespace sba {

class TChart;

class ISmartCorrWindow {
public:
    virtual ~ISmartCorrWindow() = default;
    // The window's chart component; nil when it has none.
    virtual TChart* SmartCorrChart() = 0;
    // A new, unshown window of the same kind over the graph's whole time range (owned by the
    // caller), with the scale record of each of its series in Scales; nil when building fails.
    virtual std::unique_ptr<ISmartCorrWindow> CreateFullRangeView(TScaleArray& scales) = 0;
};

}  // namespace sba
