#include "ExtCtrls.h"

#include <algorithm>

namespace sba {

void TGauge::SetMinValue(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    SetProgress(progress_);
}

void TGauge::SetMaxValue(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetProgress(progress_);
}

void TGauge::SetProgress(int v) { progress_ = std::clamp(v, min_, max_); }

}  // namespace sba
