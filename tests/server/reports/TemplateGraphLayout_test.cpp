// The graphs of the shipped templates over a generated run, laid out at the sizes the road draws
// them: every point and marker inside the plot, the marks of bars below the title, each value axis
// beginning on a labelled step, whole steps for whole values, and no axis label over the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Chart.h"
#include "ChartRanges.h"
#include "ChartSeries.h"
#include "ChartText.h"
#include "ReportsFixture.h"
#include "SbaChartForm.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

bool AutomaticLow(const TChartAxis& a) { return a.Automatic || a.AutomaticMinimum; }
bool AutomaticHigh(const TChartAxis& a) { return a.Automatic || a.AutomaticMaximum; }

// The faults of one graph's layout at one size, each naming what it is about.
std::vector<std::string> LayoutFaults(const TChart& c, int width, int height) {
    std::vector<std::string> faults;
    const TChartLayout l = c.LayOut(width, height);
    const TRect& p = l.ChartRect;
    std::vector<bool> wholeOn(l.Axes.size(), true);
    for (const auto& owned : c.SeriesList()) {
        const TChartSeries& s = *owned;
        if (!s.Active || s.Kind() == TSeriesKind::Pie || s.Kind() == TSeriesKind::Shape || s.Kind() == TSeriesKind::Gantt)
            continue;
        const bool horizBar = s.Kind() == TSeriesKind::HorizBar;
        const int hid = HorizAxisId(s), vid = VertAxisId(c, s);
        const TAxisLayout &h = l.Axes[hid], &v = l.Axes[vid];
        const TChartAxis &ha = *c.AxisById(hid), &va = *c.AxisById(vid);
        const std::vector<double> base = StackBases(c, s);
        const auto* line = dynamic_cast<const TCustomSeries*>(&s);
        const bool pointer = line && line->Pointer.Visible && s.Kind() != TSeriesKind::FastLine;
        const int hs = pointer ? line->Pointer.HorizSize : 0, vs = pointer ? line->Pointer.VertSize : 0;
        for (size_t i = 0; i < s.Count(); ++i) {
            if (s.IsNull(i)) continue;
            const double value = s.YValues[i] + base[i];
            if (value != std::trunc(value)) wholeOn[horizBar ? hid : vid] = false;
            if (horizBar) continue;
            const int x = h.ValueToPixel(s.XValues[i]), y = v.ValueToPixel(value);
            const std::string point = "'" + s.Title + "' point " + std::to_string(i) + " (" +
                                      FloatToStr(s.XValues[i]) + ", " + FloatToStr(value) + ")";
            if (x < p.Left || x > p.Right || y < p.Top || y > p.Bottom) {
                faults.push_back(point + " lies outside the plot");
                continue;
            }
            // A marker stands whole inside the plot; at a fixed end of an axis it is drawn over the frame.
            const bool cutLeft = x - hs < p.Left && !(x == p.Left && !AutomaticLow(ha) && !ha.Inverted);
            const bool cutRight = x + hs > p.Right && AutomaticHigh(ha);
            const bool cutTop = y - vs < p.Top && !(y == p.Top && !AutomaticHigh(va));
            const bool cutBottom = y + vs > p.Bottom && !(y == p.Bottom && !AutomaticLow(va));
            if (cutLeft || cutRight || cutTop || cutBottom) faults.push_back(point + ": its marker is cut by the plot's edge");
            if (s.Marks.Visible) {
                const int markTop = y - s.Marks.ArrowLength - ChartTextExtent("0", s.Marks.Font).Height - 2;
                if (markTop < p.Top) faults.push_back(point + ": its mark reaches above the plot");
                if (l.TitleShown && markTop < l.TitleRect.Bottom) faults.push_back(point + ": its mark lies over the title");
            }
        }
    }
    for (int id : {aidLeft, aidRight}) {
        const TAxisLayout& a = l.Axes[id];
        if (!a.Shown || !a.Used || a.Flat || a.LabelValues.empty()) continue;
        const std::string axis = id == aidLeft ? "left axis" : "right axis";
        const double first = a.LabelValues.front();
        const bool zeroFirst = first == 0 && a.Min < 0 && a.RangeMin >= 0;
        if (first != a.Min && !zeroFirst)
            faults.push_back(axis + " begins at " + FloatToStr(a.Min) + " and labels " + FloatToStr(first) + " first");
        if (wholeOn[id] && a.Increment != std::trunc(a.Increment))
            faults.push_back(axis + " steps by " + FloatToStr(a.Increment) + " over whole values");
        if (!l.TitleShown) continue;
        for (size_t i = 0; i < a.LabelValues.size(); ++i) {
            const int top =
                a.ValueToPixel(a.LabelValues[i]) - ChartTextExtent(a.LabelTexts[i], c.AxisById(id)->LabelsFont).Height / 2;
            if (top < l.TitleRect.Bottom) faults.push_back(axis + " label " + a.LabelTexts[i] + " lies over the title");
        }
    }
    return faults;
}

class TemplateGraphLayout : public test::ReportsTest {};

TEST_F(TemplateGraphLayout, EveryShippedTemplatesGraphShowsEveryPointWholeAndItsAxesLabelled) {
    std::vector<std::string> templates;
    for (const auto& e : fs::directory_iterator(session_->DataDir()))
        if (e.path().extension() == ".def") templates.push_back(e.path().stem().string());
    std::sort(templates.begin(), templates.end());
    std::set<std::string> laidOut;
    for (const std::string& name : templates) {
        TComPtr<ISba_Report> report;
        if (FAILED(TryCreate(name, report)) || !report) {
            TakeErrorInfoTexts();
            continue;  // no data in this run, or a template of another kind of graph
        }
        TSba_ChartView* view = Impl(report.Get()).GetView();
        if (!view || !view->HasTeeChart() || !view->GetTeeChart()) continue;
        TChart& chart = *view->GetTeeChart();
        if (chart.SeriesCount() == 0) continue;
        laidOut.insert(name);
        const bool legend = chart.Legend.Visible;
        // The report's image size (shipped), the main job's second graph, a small one.
        for (auto [w, h] : {std::pair{780, 480}, std::pair{640, 400}, std::pair{400, 250}})
            for (bool shown : {true, false}) {
                chart.Legend.Visible = shown;
                for (const std::string& fault : LayoutFaults(chart, w, h))
                    ADD_FAILURE() << name << " at " << w << "x" << h << (shown ? " with" : " without")
                                  << " legend: " << fault;
            }
        chart.Legend.Visible = legend;
    }
    for (const char* name : {"VuserStateGraph", "ResponseTime", "TransactionsPerSecond", "TransactionSummary"})
        EXPECT_TRUE(laidOut.count(name)) << name << " has no graph over the run";
}

}  // namespace
}  // namespace sba
