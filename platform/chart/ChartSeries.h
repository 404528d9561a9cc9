#pragma once
// The series of the chart: the base class with its points and the settings every kind shares,
// and the nine kinds (line, fast line, point, bar, horizontal bar, area, pie, Gantt, shape).
// A point is x, y, a label and a colour; the colour clNone marks a null point, which is not drawn
// and breaks lines and areas. A series belongs to at most one chart (ParentChart), which it tells
// of changes of its points.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChartFields.h"

namespace sba {

class TChart;

enum class TVertAxis : uint8_t { aLeftAxis = 0, aRightAxis = 1, aBothVertAxis = 2, aCustomVertAxis = 3 };
enum class THorizAxis : uint8_t { aTopAxis = 0, aBottomAxis = 1, aBothHorizAxis = 2 };

enum class TSeriesMarksStyle : uint8_t { smsValue = 0, smsPercent = 1, smsLabel = 2, smsLabelPercent = 3, smsLabelValue = 4 };

enum class TSeriesPointerStyle : uint8_t {
    psRectangle = 0, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, psDiamond, psSmallDot, psNothing
};

enum class TBarStyle : uint8_t { bsRectangle = 0, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow };
enum class TMultiBar : uint8_t { mbNone = 0, mbSide, mbStacked, mbStacked100 };
enum class TMultiArea : uint8_t { maNone = 0, maStacked, maStacked100 };

// The kinds, as the store names them.
enum class TSeriesKind : uint8_t { Line, FastLine, Point, Bar, HorizBar, Area, Pie, Gantt, Shape };

struct TChartValueList {
    std::vector<double> Value;
    bool DateTime = false;
    size_t Count() const { return Value.size(); }
    double operator[](size_t i) const { return Value[i]; }
    bool operator==(const TChartValueList&) const = default;
};

struct TSeriesPointer {
    bool Visible = false;
    TSeriesPointerStyle Style = TSeriesPointerStyle::psRectangle;
    int HorizSize = 4, VertSize = 4;  // half sizes in pixels
    bool operator==(const TSeriesPointer&) const = default;
};

struct TSeriesMarks {
    bool Visible = false;
    TSeriesMarksStyle Style = TSeriesMarksStyle::smsLabel;
    TColor BackColor = 0x80FFFF;  // light yellow
    TFont Font;
    int ArrowLength = 8;
    TChartPen Arrow{clWhite};
    bool operator==(const TSeriesMarks&) const = default;
};

class TChartSeries {
public:
    virtual ~TChartSeries() = default;
    virtual TSeriesKind Kind() const = 0;
    // A copy of the settings and points, in no chart.
    virtual std::unique_ptr<TChartSeries> Clone() const = 0;
    // Same kind, settings and points.
    virtual bool Equals(const TChartSeries& other) const = 0;
    virtual void Fields(TChartFields& f);

    std::string Title;
    intptr_t Tag = 0;
    bool Active = true;
    TColor SeriesColor = clAutoColor;
    bool ColorEachPoint = false;
    int Cursor = 0;  // the mouse cursor over the series (the platform's cursor numbers; 0 the default)
    TVertAxis VertAxis = TVertAxis::aLeftAxis;
    THorizAxis HorizAxis = THorizAxis::aBottomAxis;
    int CustomVertAxis = -1;  // index into the chart's custom axes with aCustomVertAxis
    TSeriesMarks Marks;
    TChartValueList XValues, YValues;
    std::vector<std::string> Labels;
    std::vector<TColor> Colors;  // per point; clAutoColor: the series colour; clNone: a null point

    size_t Count() const { return YValues.Count(); }
    // Adds a point and returns its index.
    int AddXY(double x, double y, const std::string& label = "", TColor color = clAutoColor);
    // Adds a point at x = its index.
    int Add(double y, const std::string& label = "", TColor color = clAutoColor);
    // Adds a null point (not drawn, breaks lines and areas).
    int AddNullXY(double x, double y, const std::string& label = "");
    virtual void Delete(int index);
    virtual void Clear();
    bool IsNull(size_t index) const { return index < Colors.size() && Colors[index] == clNone; }
    // The colour a point is drawn with (the series colour for clAutoColor).
    TColor ValueColor(size_t index) const;
    // The series colour, or while it is automatic the palette colour of the series' position.
    TColor DrawColor() const;
    // Drawing waits until the outermost EndUpdate.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    TChart* ParentChart() const { return parent_.chart; }
    // Index of the point under pixel (X, Y) of the parent chart's layout at its own size; -1 for none.
    int Clicked(int x, int y) const;
    // Pixel position of a point at the parent chart's own size.
    int CalcXPos(int index) const;
    int CalcYPos(int index) const;

    bool SameBase(const TChartSeries& o) const;

protected:
    TChartSeries() = default;
    TChartSeries(const TChartSeries& o);
    TChartSeries& operator=(const TChartSeries&) = delete;
    void Changed();

private:
    friend class TChart;
    // The chart link: never copied or compared with the settings.
    struct TParentLink {
        TChart* chart = nullptr;
        bool operator==(const TParentLink&) const { return true; }
    } parent_;
    int updating_ = 0;
};

// Clone and Equals of a kind from its copy constructor and its settings' operator==.
template <class Derived, class Base, TSeriesKind K>
class TSeriesOf : public Base {
public:
    TSeriesKind Kind() const override { return K; }
    std::unique_ptr<TChartSeries> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool Equals(const TChartSeries& other) const override {
        const auto* o = dynamic_cast<const Derived*>(&other);
        return o && static_cast<const Derived&>(*this).SameSettings(*o);
    }
};

// Lines, points and areas: pen, stairs and pointer.
class TCustomSeries : public TChartSeries {
public:
    TChartPen LinePen;
    bool Stairs = false;
    TSeriesPointer Pointer;
    void Fields(TChartFields& f) override;
    bool SameCustom(const TCustomSeries& o) const {
        return SameBase(o) && LinePen == o.LinePen && Stairs == o.Stairs && Pointer == o.Pointer;
    }
};

class TLineSeries : public TSeriesOf<TLineSeries, TCustomSeries, TSeriesKind::Line> {
public:
    bool SameSettings(const TLineSeries& o) const { return SameCustom(o); }
};

class TFastLineSeries : public TSeriesOf<TFastLineSeries, TCustomSeries, TSeriesKind::FastLine> {
public:
    bool SameSettings(const TFastLineSeries& o) const { return SameCustom(o); }
};

class TPointSeries : public TSeriesOf<TPointSeries, TCustomSeries, TSeriesKind::Point> {
public:
    TPointSeries() { Pointer.Visible = true; }
    bool SameSettings(const TPointSeries& o) const { return SameCustom(o); }
};

class TAreaSeries : public TSeriesOf<TAreaSeries, TCustomSeries, TSeriesKind::Area> {
public:
    TMultiArea MultiArea = TMultiArea::maNone;
    TChartPen AreaLinesPen;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TAreaSeries& o) const {
        return SameCustom(o) && MultiArea == o.MultiArea && AreaLinesPen == o.AreaLinesPen;
    }
};

// Bars: vertical (TBarSeries) or horizontal (THorizBarSeries, values along the horizontal axis).
class TCustomBarSeries : public TChartSeries {
public:
    TBarStyle BarStyle = TBarStyle::bsRectangle;
    TMultiBar MultiBar = TMultiBar::mbSide;
    int BarWidthPercent = 70;
    bool Dark3D = true;
    TChartPen BarPen;
    void Fields(TChartFields& f) override;
    bool SameBar(const TCustomBarSeries& o) const {
        return SameBase(o) && BarStyle == o.BarStyle && MultiBar == o.MultiBar &&
               BarWidthPercent == o.BarWidthPercent && Dark3D == o.Dark3D && BarPen == o.BarPen;
    }
};

class TBarSeries : public TSeriesOf<TBarSeries, TCustomBarSeries, TSeriesKind::Bar> {
public:
    TBarSeries() { Marks.Visible = true; }
    bool SameSettings(const TBarSeries& o) const { return SameBar(o); }
};

class THorizBarSeries : public TSeriesOf<THorizBarSeries, TCustomBarSeries, TSeriesKind::HorizBar> {
public:
    THorizBarSeries() { Marks.Visible = true; }
    bool SameSettings(const THorizBarSeries& o) const { return SameBar(o); }
};

// One slice per point; every slice takes its own colour.
class TPieSeries : public TSeriesOf<TPieSeries, TChartSeries, TSeriesKind::Pie> {
public:
    TPieSeries() { ColorEachPoint = true; Marks.Visible = true; }
    int ExplodeBiggest = 0;  // percent of the radius
    int RotationAngle = 0;   // degrees
    TChartPen PiePen;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TPieSeries& o) const {
        return SameBase(o) && ExplodeBiggest == o.ExplodeBiggest && RotationAngle == o.RotationAngle && PiePen == o.PiePen;
    }
};

// Bars from a start (XValues) to an end (EndValues) at a height (YValues).
class TGanttSeries : public TSeriesOf<TGanttSeries, TCustomSeries, TSeriesKind::Gantt> {
public:
    TGanttSeries() { Pointer.Visible = true; Pointer.VertSize = 5; }
    TChartValueList EndValues;
    int AddGantt(double start, double end, double y, const std::string& label = "", TColor color = clAutoColor);
    void Delete(int index) override;
    void Clear() override;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TGanttSeries& o) const { return SameCustom(o) && EndValues == o.EndValues; }
};

enum class TChartShapeStyle : uint8_t { chasRectangle = 0, chasCircle, chasVertLine, chasHorizLine };

// A box between two corners in axis values, with a text.
class TChartShape : public TSeriesOf<TChartShape, TChartSeries, TSeriesKind::Shape> {
public:
    TChartShape() { SeriesColor = clWhite; }
    std::vector<std::string> Text;
    TFont Font;
    TChartShapeStyle Style = TChartShapeStyle::chasRectangle;
    TChartPen Pen;
    bool Transparent = false;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    void Fields(TChartFields& f) override;
    bool SameSettings(const TChartShape& o) const {
        return SameBase(o) && Text == o.Text && Font == o.Font && Style == o.Style && Pen == o.Pen &&
               Transparent == o.Transparent && X0 == o.X0 && Y0 == o.Y0 && X1 == o.X1 && Y1 == o.Y1;
    }
};

// A new series of a kind.
std::unique_ptr<TChartSeries> NewSeries(TSeriesKind kind);
const char* SeriesKindName(TSeriesKind kind);
bool SeriesKindFromName(const std::string& name, TSeriesKind& kind);
// Line, fast line, point, area and Gantt series (the kinds with a line pen and a pointer).
inline bool IsLineKind(TSeriesKind k) {
    return k == TSeriesKind::Line || k == TSeriesKind::FastLine || k == TSeriesKind::Point || k == TSeriesKind::Area;
}

}  // namespace sba
