#pragma once
// A chart window made in memory for the automatic-correlation dialog: a chart of line series with
// date-time x values, and the full-range copy it hands out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Chart.h"
#include "SmartCorrWindow.h"

namespace sba::test {

class TFakeSmartCorrWindow : public ISmartCorrWindow {
public:
    explicit TFakeSmartCorrWindow(int* freed = nullptr) : freed_(freed) {}
    virtual ~TFakeSmartCorrWindow() {
        if (freed_) ++*freed_;
    }
    TChart* SmartCorrChart() override { return &Chart; }
    TSmartCorrWindowPtr CreateFullRangeView(TScaleArray& scales) override {
        ++FullRangeAsks;
        scales = FullRangeScales;
        return TSmartCorrWindowPtr(FullRange.release());
    }
    void FreeSmartCorrWindow() override { delete this; }

    // A line series of N points at Seconds(i) (as days plus Shift) with values Y(i).
    TLineSeries* AddLine(const std::string& title, int n, const std::function<double(int)>& seconds,
                         const std::function<double(int)>& y, double shift = 0) {
        auto* s = Chart.AddSeries<TLineSeries>();
        s->Title = title;
        s->XValues.DateTime = true;
        for (int i = 0; i < n; ++i) s->AddXY(shift + seconds(i) / 86400, y(i));
        return s;
    }

    TChart Chart;
    std::unique_ptr<TFakeSmartCorrWindow> FullRange;
    TScaleArray FullRangeScales;
    int FullRangeAsks = 0;

private:
    int* freed_;
};

// Plain scale records, one per series.
inline TScaleArray PlainScales(int n) { return TScaleArray(static_cast<size_t>(n)); }

// The time of the i-th minute, in seconds.
inline double Minute(int i) { return i * 60.0; }

}  // namespace sba::test
