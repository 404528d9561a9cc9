#pragma once
// The small value types of the chart model: a pen that can be hidden, the automatic and null
// colours, and event holders. An event holder belongs to its object: copies and assignments of
// a model start without handlers, and comparisons of models ignore them.
#include <cstdint>
#include <functional>

#include "Controls.h"

namespace sba {

// The chart's automatic colour: the series takes the next colour of the series palette, a point
// takes its series' colour.
constexpr TColor clAutoColor = 0x20000000;

// A pen with a visibility switch (axis lines, grids, ticks, frames, series lines).
using TChartPen = TPen;

template <class F>
class TChartEvent {
public:
    TChartEvent() = default;
    TChartEvent(const TChartEvent&) {}
    TChartEvent& operator=(const TChartEvent&) { return *this; }
    TChartEvent& operator=(std::function<F> f) { f_ = std::move(f); return *this; }
    TChartEvent& operator=(std::nullptr_t) { f_ = nullptr; return *this; }
    explicit operator bool() const { return static_cast<bool>(f_); }
    template <class... A>
    void operator()(A&&... a) const { if (f_) f_(std::forward<A>(a)...); }
    const std::function<F>& Handler() const { return f_; }
    bool operator==(const TChartEvent&) const { return true; }

private:
    std::function<F> f_;
};

}  // namespace sba
