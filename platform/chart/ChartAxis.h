#pragma once
// An axis of the chart: its settings, its range (automatic or fixed) and, after a layout at the
// chart's own size, the range and increment it was drawn with. Pixel and value conversions use
// the chart's layout at its own size.
#include <string>
#include <vector>

#include "ChartFields.h"

namespace sba {

class TChart;

// Axes are named by a number in the store and in tools: the four standard axes, then the custom
// vertical axes from 4 on.
enum TAxisId : int32_t { aidLeft = 0, aidTop = 1, aidRight = 2, aidBottom = 3, aidFirstCustom = 4 };

struct TChartAxisTitle {
    std::string Caption;  // may hold line breaks
    int Angle = 0;        // 0 or 90 (vertical axes: 90 reads bottom to top)
    TFont Font;
    bool Visible = true;
    bool operator==(const TChartAxisTitle&) const = default;
};

class TChartAxis {
public:
    TChartAxis() = default;
    TChartAxis(bool horizontal, bool otherSide);

    bool Visible = true;
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Minimum = 0;
    double Maximum = 0;
    // The smallest step between labels; 0 lets the layout choose it.
    double Increment = 0;
    std::string DateTimeFormat;  // empty: the short date or time that fits the range
    bool LabelsVisible = true;
    int LabelsAngle = 0;    // 0 or 90
    int LabelsSize = 0;     // pixels reserved for the labels; 0 fits the widest label
    bool LabelsMultiLine = false;  // labels break into lines at blanks
    TFont LabelsFont;
    TChartAxisTitle Title;
    TChartPen AxisPen{clBlack, 2};
    TChartPen Ticks{0x808080};
    TChartPen MinorTicks{0x808080};
    TChartPen Grid{0x808080};
    int MinorTickCount = 3;
    int TickLength = 4;
    double StartPosition = 0;  // percent of the plot's length
    double EndPosition = 100;
    double PositionPercent = 0;  // custom axes: offset from the plot edge, percent of the plot's width
    bool Horizontal = false;
    bool OtherSide = false;  // right or top
    bool Inverted = false;

    // Sets a fixed range (Automatic off).
    void SetMinMax(double min, double max);
    // Settings from another axis (range and look, not the link to its chart).
    void Assign(const TChartAxis& source);
    bool operator==(const TChartAxis& o) const;
    void Fields(TChartFields& f);

    // Read back after a layout at the chart's own size.
    double CalcIncrement() const { return calcIncrement_; }
    bool IsDateTime() const { return dateTime_; }
    // Position of a value in pixels and back, at the chart's own size.
    int CalcPosValue(double value) const;
    double CalcPosPoint(int pixel) const;
    // The first and last pixel of the axis at the chart's own size.
    int IStartPos() const;
    int IEndPos() const;

    TChart* ParentChart() const { return chart_.chart; }

private:
    friend class TChart;
    friend struct TChartLayout;
    struct TLink {
        TChart* chart = nullptr;
        int id = 0;
        bool operator==(const TLink&) const { return true; }
    } chart_;
    double calcIncrement_ = 0;
    bool dateTime_ = false;
};

}  // namespace sba
