/*
 * Fills a chart supplied by the caller with fixed data, so that tests can rely on exact extremes,
 * labels and gaps. One helper builds a date-time chart, the other builds a chart for a requested
 * series kind, and the array of kinds lets a test loop over the second helper. Series are added to
 * whatever the chart already holds.
 */
#pragma once
// Small charts shared by the chart tests.
#include <memory>

#include "Chart.h"
#include "DateTime.h"

namespace sba::test {

// Two line series on a date-time axis, y from -3.5 to 120.
inline void AddTwoDateTimeLines(TChart& c) {
    const double t0 = EncodeDate(2026, 3, 1);
    for (int s = 0; s < 2; ++s) {
        auto* line = c.AddSeries<TLineSeries>();
        line->Title = s == 0 ? "first" : "second";
        line->XValues.DateTime = true;
        // One minute is 1/1440 of a day, so the points span 29 minutes. The first line climbs from
        // -3.5 to 25.5 and the second falls from 120 to 62; layout tests depend on the outer two
        // values.
        for (int i = 0; i < 30; ++i) line->AddXY(t0 + i / 1440.0, s == 0 ? -3.5 + i : 120 - i * 2.0);
    }
}


// A chart holding the series of one kind, as the graph windows set them up.
inline void AddSeriesOfKind(TChart& c, TSeriesKind kind) {
    // There is no default branch, so a kind without a case would leave the chart empty. A new kind
    // needs a case here and an entry in kAllKinds.
    switch (kind) {
    case TSeriesKind::Line:
    case TSeriesKind::FastLine:
    case TSeriesKind::Point: {
        TChartSeries* s = c.AddSeries(NewSeries(kind));
        // Only Line gets visible point markers; the other two kinds keep what NewSeries gave them.
        if (auto* line = dynamic_cast<TCustomSeries*>(s); line && kind == TSeriesKind::Line) line->Pointer.Visible = true;
        // The heights repeat 1, 3, 5, 2, 4, which gives rises and falls without random data.
        for (int i = 0; i < 10; ++i) s->AddXY(i, (i * 7) % 5 + 1);
        break;
    }
    case TSeriesKind::Bar: {
        auto* b = c.AddSeries<TBarSeries>();
        const char* labels[] = {"alpha", "beta", "gamma", "delta"};
        for (int i = 0; i < 4; ++i) b->Add(10 + i * 5, labels[i]);
        // Vertical labels take more height below the plot, which a layout test measures by turning
        // them back to 0.
        c.BottomAxis.LabelsAngle = 90;
        break;
    }
    case TSeriesKind::HorizBar: {
        auto* b = c.AddSeries<THorizBarSeries>();
        for (int i = 0; i < 3; ++i) b->Add(3 + i, "h" + std::to_string(i));
        break;
    }
    case TSeriesKind::Area:
        for (int s = 0; s < 2; ++s) {
            auto* a = c.AddSeries<TAreaSeries>();
            a->MultiArea = TMultiArea::maStacked;
            for (int i = 0; i < 8; ++i) {
                // The upper area has a null point at x 4, so stacking has to cope with a gap in
                // one series only.
                if (s == 1 && i == 4) a->AddNullXY(i, 0);
                else a->AddXY(i, 1 + s + i % 3);
            }
        }
        break;
    case TSeriesKind::Pie: {
        auto* p = c.AddSeries<TPieSeries>();
        p->ExplodeBiggest = 15;
        p->RotationAngle = 50;
        p->Add(50, "one");
        p->Add(30, "two");
        p->Add(20, "three");
        break;
    }
    case TSeriesKind::Gantt: {
        auto* g = c.AddSeries<TGanttSeries>();
        g->AddGantt(1, 3, 9, "run");
        g->AddGantt(4, 6, 10, "walk");
        break;
    }
    case TSeriesKind::Shape: {
        auto* s = c.AddSeries<TChartShape>();
        s->Text = {"No data available for current settings"};
        s->Font.Size = 14;
        // The corners are in axis units; with both axes fixed at 0 to 100 below, the shape spans
        // the middle 60 percent each way.
        s->X0 = 20, s->Y0 = 20, s->X1 = 80, s->Y1 = 80;
        c.BottomAxis.SetMinMax(0, 100);
        c.LeftAxis.SetMinMax(0, 100);
        break;
    }
    }
}

constexpr TSeriesKind kAllKinds[] = {TSeriesKind::Line, TSeriesKind::FastLine, TSeriesKind::Point,
                                     TSeriesKind::Bar,  TSeriesKind::HorizBar, TSeriesKind::Area,
                                     TSeriesKind::Pie,  TSeriesKind::Gantt,    TSeriesKind::Shape};

}  // namespace sba::test
