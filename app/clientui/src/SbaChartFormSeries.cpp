// Series building: charting series from the series infos with their tags, axes and display-settings
// entries, appearance copied between the charting series and the series objects, and the legend
// layout after each draw.
#include <cmath>

#include "ChartFormUIRules.h"
#include "DateTime.h"
#include "MainWindowServices.h"
#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaFilter.h"
#include "SbaResult.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SbaTimeConv.h"
#include "SysUtils.h"

namespace sba {

// The two dimension lists are compared by their text. Two empty lists would compare equal, so the
// count test keeps them from passing as measurements.
bool PointsAreMeasurements(const TSba_SeriesInfo& info) {
    return info.SeriesDimensions.Count() > 0 && info.SeriesDimensions.Text() == info.PointDimensions.Text();
}

namespace {

// Yields null when the part has rules of another class or none, which is why SetSkip tests its
// argument.
TChartFormUIRules* RulesOf(TMultiUIInfos& infos, int32_t part) {
    return dynamic_cast<TChartFormUIRules*>(infos.GetItem(part)->Rules());
}

void SetSkip(TChartFormUIRules* rules, uint8_t skip) {
    if (rules) rules->SkipSet = skip;
}

// Automatic with both ends automatic, as switching an axis to automatic does.
void SetAutomatic(TChartAxis& axis) { axis.Automatic = axis.AutomaticMinimum = axis.AutomaticMaximum = true; }

bool IsLineKind(const TChartSeries& s) { return s.Kind() == TSeriesKind::Line || s.Kind() == TSeriesKind::FastLine; }

}  // namespace

// Empties the chart but carries the visibility of the pie marks over in PieMarksVisible, from
// which SetupPieSeries restores it. The value has to be read before the series are freed.
void TSba_ChartForm::ClearChart() {
    for (int i = MainChart->SeriesCount() - 1; i >= 0; --i)
        if (MainChart->Series(i)->Kind() == TSeriesKind::Pie) {
            PieMarksVisible = MainChart->Series(i)->Marks.Visible;
            break;
        }
    // The series go before their tag records, because each Tag set by AddSeriesToChart is the raw
    // address of a record owned by SeriesTags.
    MainChart->FreeAllSeries();
    SeriesTags.clear();
    MainChart->Title.Text.clear();
    if (MainChart->Zoomed()) MainChart->UndoZoom();
    MainChart->AllowPanning = TPanningMode::pmNone;
    // The empty captions also matter to AddSeriesToChart, which takes an empty caption to mean
    // that the axis has not been set up yet.
    MainChart->BottomAxis.Title.Caption.clear();
    MainChart->LeftAxis.Title.Caption.clear();
    MainChart->RightAxis.Title.Caption.clear();
    // The hint indices pointed into the series just freed; -1 stands for none.
    HintSeries = -1;
    HintPoint = -1;
}

void TSba_ChartForm::PrepareRebuild() {
    ClearChart();
    ActionUndoZoom->Enabled = true;
    if (TSba_Chart* chart = GetChart()) MainChart->Title.Text = {chart->Title};
    // Undoes the fixed ends that a time axis or an area series of the previous build may have left
    // on these axes.
    SetAutomatic(MainChart->LeftAxis);
    SetAutomatic(MainChart->BottomAxis);
    MainChart->MarginTop = 0;
    MainChart->Align = alClient;
}

// Turns each series of one info into a charting series with its own tag record. It may run several
// times for one chart: the first call to find an axis without a caption sets that axis up, while
// walls, axis visibility and legend follow the latest call. An info without series changes
// nothing.
void TSba_ChartForm::AddSeriesToChart(int32_t sourceIndex, TSba_SeriesInfo& seriesInfo, uint8_t horizAxis,
                                      bool onRightAxis) {
    const int32_t count = seriesInfo.SeriesCount();
    if (count == 0) return;
    TSba_ChartData* data = ChartData();
    // Both stay 0 unless the data uses absolute time and has a result, so a start above 0 later
    // tells that real scenario times are known.
    int32_t start = 0, end = 0;
    if (data && data->IsAbsoluteTime())
        if (const TSba_Result* result = data->GetResult()) {
            start = result->ScenarioStartTime;
            end = result->ScenarioEndTime;
        }
    TChartAxis& h = horizAxis == 1 ? MainChart->BottomAxis : MainChart->TopAxis;
    TChartAxis& v = onRightAxis ? MainChart->RightAxis : MainChart->LeftAxis;

    if (h.Title.Caption.empty()) {
        h.LabelsFont.Charset = DEFAULT_CHARSET;
        h.Title.Caption = seriesInfo.GetAxisTitle(0);
        if (seriesInfo.HasTimeAxis && data) {
            double value = 0;
            int32_t unit = 0;
            data->GetGranularity(value, unit);
            if (TimeBasedXAxis) {
                // The granularity is brought to seconds: a value of 5 with unit 3 gives 300, and
                // with unit 4 gives 18000. Other units are taken as seconds already. The fraction
                // is cut off below, so 1500 with unit 1 becomes 1.5 and then 1.
                double seconds = value;
                if (unit == 1)
                    seconds = value / 1000;
                else if (unit == 3)
                    seconds = value * 60;
                else if (unit == 4)
                    seconds = value * 3600;
                h.Increment = ScenarioSecondsToDateTime(0, false, static_cast<float>(std::trunc(seconds)));
                auto* single = dynamic_cast<TSba_SingleChartData*>(data);
                TSba_FilterData* filter = single ? single->GetFilter() : nullptr;
                // A granularity that names a dimension of the filter leaves the axis wholly
                // automatic; only without one are the ends fixed below.
                const TSba_Dimension* dimension = filter ? filter->FindDimension(data->GetGranularityName()) : nullptr;
                HorizAxisAutomatic = true;
                SetAutomatic(h);
                if (!dimension && single) {
                    // A fixed end makes the axis no longer wholly automatic.
                    h.AutomaticMinimum = false;
                    h.Automatic = false;
                    if (start > 0) h.Maximum = UnixToDateTime(end);
                    // Without a known start the axis begins at 0 and its maximum is left
                    // untouched.
                    h.Minimum = start > 0 ? UnixToDateTime(start) : 0;
                }
            } else if (data->ClassName() != "TSba_CorrelateData") {
                h.Increment = data->GetGranularityValue();
            }
        }
        ActionGranularity->Enabled = seriesInfo.HasTimeAxis;
    }
    h.LabelsFont.Charset = DEFAULT_CHARSET;
    if (v.Title.Caption.empty()) {
        v.Title.Caption = seriesInfo.GetAxisTitle(1);
        v.LabelsSize = 40;
    }

    bool axesVisible = true;
    const TDisplayType displayType = seriesInfo.DisplayOptions.DisplayType;
    for (int32_t j = 0; j < count; ++j) {
        TSba_Series* series = seriesInfo.GetSeries(j);
        series->VertAxis = onRightAxis ? 1 : 0;
        std::unique_ptr<TChartSeries> made = CreateChartSeries(&seriesInfo, series->DisplayKind);
        // A skipped series gets no tag record. If the middle one of three is skipped, the last has
        // SeriesIndex 2 but, in an empty list, ListIndex 1, so the two must not be interchanged.
        if (!made) continue;
        auto tag = std::make_unique<TChartSeriesTag>();
        tag->SeriesInfoIndex = sourceIndex;
        tag->SeriesIndex = j;
        // The same -1 is passed to GetSeriesName to name the series as a whole instead of one of
        // its points.
        tag->SubIndex = -1;
        // Read before AddSeries, so the count equals the index the new series is about to get.
        tag->ChartIndex = MainChart->SeriesCount();
        tag->ListIndex = static_cast<int32_t>(SeriesTags.size());
        // The address stays valid while SeriesTags grows, because the vector moves only the owning
        // pointers and not the records.
        made->Tag = reinterpret_cast<intptr_t>(tag.get());
        SeriesTags.push_back(std::move(tag));
        series->ApplyToChartSeries(seriesInfo, *made);
        made->HorizAxis = static_cast<THorizAxis>(horizAxis);
        TChartSeries* chartSeries = MainChart->AddSeries(std::move(made));
        switch (displayType) {
        case sbLine:
        case sbNoPoints:
            SetupLineSeries(*chartSeries);
            break;
        case sbBar:
            SetupBarSeries(*chartSeries);
            // From four points on the labels stand upright. Each bar series sets this anew, so the
            // last one added decides.
            if (chartSeries->Count() >= 4) {
                MainChart->BottomAxis.LabelsAngle = 90;
                MainChart->MarginBottom = 1;
            } else {
                MainChart->BottomAxis.LabelsAngle = 0;
                MainChart->MarginBottom = 4;
            }
            break;
        case sbPie:
            // The series is already in the chart at this point, so a count of 1 means it is alone;
            // a pie beside any other series throws.
            if (MainChart->SeriesCount() != 1) throw EAssertionFailed(kPieSeriesAssertion, __FILE__, __LINE__);
            SetupPieSeries(*chartSeries);
            // Must follow SetupPieSeries, which sets the label-and-value style that this replaces.
            if (data && data->GetSetPieToPercent()) chartSeries->Marks.Style = TSeriesMarksStyle::smsPercent;
            axesVisible = false;
            break;
        case sbArea: {
            SetupAreaSeries(*chartSeries);
            TChartAxis& axis =
                chartSeries->VertAxis == TVertAxis::aRightAxis ? MainChart->RightAxis : MainChart->LeftAxis;
            // The value axis of an area chart starts at 0 while its upper end still follows the
            // data. Automatic has to be off as well, since it stands for both ends being
            // automatic.
            axis.Automatic = false;
            axis.AutomaticMinimum = false;
            axis.Minimum = 0;
            axis.AutomaticMaximum = true;
            break;
        }
        case sbGantt:
            SetupPointSeries(*chartSeries);
            break;
        default:
            break;
        }
    }
    MainChart->BackWall.Visible = axesVisible;
    MainChart->LeftWall.Visible = axesVisible;
    MainChart->BottomWall.Visible = axesVisible;
    MainChart->LeftAxis.Visible = axesVisible;
    MainChart->BottomAxis.Visible = axesVisible;
    SetupLegend(displayType);
    if (TimeBasedXAxis && data) {
        const std::string format = data->GetTimeAxisFormat();
        MainChart->BottomAxis.DateTimeFormat = format;
        MainChart->LeftAxis.DateTimeFormat = format;
    }
    MainChart->InvalidateLayout();
}

void TSba_ChartForm::SetupPieSeries(TChartSeries& series) {
    series.Marks.Visible = PieMarksVisible;
    series.Marks.Style = TSeriesMarksStyle::smsLabelValue;
    if (auto* pie = dynamic_cast<TPieSeries*>(&series)) {
        pie->ExplodeBiggest = 15;
        pie->RotationAngle = 50;
    }
}

void TSba_ChartForm::SetupBarSeries(TChartSeries& series) {
    auto* bar = dynamic_cast<TCustomBarSeries*>(&series);
    if (!bar) return;
    bar->BarStyle = TBarStyle::bsRectangle;
    bar->MultiBar = TMultiBar::mbSide;
    // On a time axis the bars become thin strips without marks or outline; otherwise each bar
    // shows its value.
    if (TimeBasedXAxis) {
        bar->BarWidthPercent = 2;
        bar->Dark3D = false;
        bar->Marks.Visible = false;
        bar->BarPen.Visible = false;
    } else {
        bar->Marks.Visible = true;
        bar->Marks.Style = TSeriesMarksStyle::smsValue;
    }
    // Comes last because stacking overrides both the side-by-side layout and the marks chosen
    // above, whichever kind of axis is in use.
    if (TSba_ChartData* data = ChartData(); data && data->Stacked) {
        bar->Marks.Visible = false;
        bar->MultiBar = TMultiBar::mbStacked;
    }
}

void TSba_ChartForm::SetupLineSeries(TChartSeries& series) {
    if (auto* line = dynamic_cast<TCustomSeries*>(&series)) line->Pointer.Visible = true;
    MainChart->BottomAxis.MinorTickCount = 4;
}

void TSba_ChartForm::SetupAreaSeries(TChartSeries& series) {
    if (auto* area = dynamic_cast<TAreaSeries*>(&series)) area->MultiArea = TMultiArea::maStacked;
}

void TSba_ChartForm::SetupPointSeries(TChartSeries& series) {
    series.ColorEachPoint = false;
    series.Marks.Visible = true;
    series.Marks.BackColor = MainChart->BackColor();
    series.Marks.ArrowLength = 20;
    series.Marks.Arrow.Visible = false;
    if (auto* points = dynamic_cast<TCustomSeries*>(&series)) points->Pointer.Style = TSeriesPointerStyle::psRectangle;
}

void TSba_ChartForm::SetupLegend(TDisplayType displayType) {
    MainChart->Legend.LegendStyle = TLegendStyle::lsSeries;
    MainChart->Legend.SymbolWidth = displayType == sbPie ? 0 : 15;
}

// Infos that already have rules are passed over, so repeated calls keep the existing rules and
// equip only new parts.
void TSba_ChartForm::InstallUIRules() {
    for (int32_t i = 0; i < UIInfos.Count(); ++i) {
        TUIInfos* infos = UIInfos.GetItem(i);
        if (infos->Rules()) continue;
        auto rules = std::make_unique<TChartFormUIRules>();
        // The rules borrow the form's colour table without owning it, so the table must outlive
        // them.
        rules->ColorTable = ColorTable.get();
        infos->SetRules(std::move(rules));
    }
}

// Finds or creates the display entry of each series, and of each point when the points are
// measurements. The same walk runs twice with different skip settings, and only the second run
// stores entries for points. The part index must name an existing item of UIInfos.
void TSba_ChartForm::AssignSeriesUIInfos(int32_t partIndex, TSba_SeriesInfo& seriesInfo) {
    TChartFormUIRules* rules = RulesOf(UIInfos, partIndex);
    const bool pointMeasurements = PointsAreMeasurements(seriesInfo);
    const auto linkPoints = [&](TSba_Series& series, bool storeEntries) {
        if (!pointMeasurements) return;
        for (int32_t i = 0; i < series.Count(); ++i) {
            bool added = false;
            TUIInfo* entry = UIInfos.FindOrAdd(partIndex, seriesInfo.GetSeriesName(series, i), added);
            // Stamps the entry with the current data generation, the same value SaveMoreUiInfos
            // hands over when the entries are saved.
            entry->Generation = DataGeneration;
            // The colour list may be shorter than the point list; points beyond its end take no
            // colour from their entry.
            if (i < static_cast<int32_t>(series.Colors.size())) series.Colors[static_cast<size_t>(i)] = entry->Color;
            if (series.HasValueFlags) series.SetValueActive(i, entry->Active);
            if (storeEntries) series.SetUIInfoAt(i, entry);
        }
    };
    const auto linkAll = [&](bool storeEntries) {
        for (int32_t j = 0; j < seriesInfo.SeriesCount(); ++j) {
            TSba_Series& series = *seriesInfo.GetSeries(j);
            bool added = false;
            TUIInfo* entry = UIInfos.FindOrAdd(partIndex, seriesInfo.GetSeriesName(series, -1), added);
            entry->Generation = DataGeneration;
            series.SetUIInfo(entry);
            linkPoints(series, storeEntries);
        }
    };
    // Found entries only reserve their colours first, so that the new ones get other colours.
    SetSkip(rules, SkipNew);
    linkAll(false);
    SetSkip(rules, SkipInitialised);
    linkAll(true);
    // The rules object lives on after this call, so the skip setting must not stay behind for
    // later lookups.
    SetSkip(rules, SkipNone);
}

// Copies the appearance one way: from the charting series into the series objects when fromChart
// is set, otherwise back again together with the points. Charting series that lead to no series
// object are left alone. The graph window is activated only for a copy from the chart with notify
// set and messages not hidden.
void TSba_ChartForm::SyncSeriesAppearance(bool fromChart, bool notify) {
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || data->SeriesInfoCount() == 0) return;
    for (int i = 0; i < MainChart->SeriesCount(); ++i) {
        TChartSeries& chartSeries = *MainChart->Series(i);
        const TChartSeriesTag* tag = GetChartSeriesTag(chartSeries);
        TSba_Series* series = tag ? SeriesOfTag(*tag) : nullptr;
        if (!series) continue;
        auto* line = IsLineKind(chartSeries) ? dynamic_cast<TCustomSeries*>(&chartSeries) : nullptr;
        auto* area = dynamic_cast<TAreaSeries*>(&chartSeries);
        if (fromChart) {
            series->VertAxis = static_cast<uint8_t>(chartSeries.VertAxis);
            series->SetActive(chartSeries.Active);
            series->SetColor(chartSeries.SeriesColor);
            if (line) series->PenWidth = line->LinePen.Width;
            if (area) series->AreaLinesVisible = area->AreaLinesPen.Visible;
        } else {
            // The stored axis is a plain byte; values above 2 fall back to 0, the left axis,
            // before the cast.
            chartSeries.VertAxis = static_cast<TVertAxis>(series->VertAxis <= 2 ? series->VertAxis : 0);
            chartSeries.Active = series->Active();
            chartSeries.SeriesColor = series->Color();
            if (line) line->LinePen.Width = series->PenWidth;
            if (area) area->AreaLinesPen.Visible = series->AreaLinesVisible;
            // The tag cannot be null here, since the series object was found through it.
            series->FillChartSeries(*data->GetSeriesInfo(tag->SeriesInfoIndex), chartSeries);
        }
    }
    MainChart->InvalidateLayout();
    if (!HideMessages && fromChart && notify) ActivateGraphWindow(this);
}

// Returns true when series were added, removed, replaced or reordered, in which case the chart is
// rebuilt and edits to the series are not copied. Otherwise the edited appearance goes into the
// series objects.
bool TSba_ChartForm::CheckSeriesAfterEdit(TChart& chart, const std::vector<TChartSeries*>& seriesBefore) {
    bool changed = chart.SeriesCount() != static_cast<int>(seriesBefore.size());
    // The pointers are only compared, never followed, so entries for series freed by the editor do
    // no harm. A differing count ends the loop at once, which keeps the index within seriesBefore.
    for (int i = 0; !changed && i < chart.SeriesCount(); ++i) changed = chart.Series(i) != seriesBefore[i];
    if (changed) {
        Rebuild();
        return true;
    }
    for (int i = 0; i < chart.SeriesCount(); ++i) chart.Series(i)->YValues.DateTime = false;
    SyncSeriesAppearance(true, true);
    return false;
}

// Works on the ranges of the existing layout, so it belongs after a draw. The result tells the
// caller that an increment changed and the chart has to be painted again.
bool TSba_ChartForm::FixAxisIncrements(TChart& chart) {
    const TChartLayout& layout = chart.OwnLayout();
    const auto range = [&](int id, double& min, double& max) {
        // An axis missing from the layout counts as the empty range 0 to 0.
        min = max = 0;
        if (id >= static_cast<int>(layout.Axes.size())) return;
        min = layout.Axes[static_cast<size_t>(id)].RangeMin;
        max = layout.Axes[static_cast<size_t>(id)].RangeMax;
    };
    // A minimum of -5 gives 5, and 0 gives 1, so the increment is never zero.
    const auto magnitude = [](double min) { return std::fabs(min) > 0 ? std::fabs(min) : 1.0; };
    bool changed = false;
    const auto fixFlat = [&](TChartAxis& axis, int id) {
        double min = 0, max = 0;
        range(id, min, max);
        // A flat axis at 7 gets the increment 7. Since that is no longer 0, the next draw leaves
        // this axis alone.
        if (min == max && axis.Increment == 0) {
            axis.Increment = magnitude(min);
            changed = true;
        }
    };
    fixFlat(chart.LeftAxis, aidLeft);
    // The right axis is looked at only when the last series uses it.
    if (chart.SeriesCount() > 0 && chart.Series(chart.SeriesCount() - 1)->VertAxis == TVertAxis::aRightAxis)
        fixFlat(chart.RightAxis, aidRight);
    double min = 0, max = 0;
    range(aidBottom, min, max);
    // An increment wider than the range is replaced: for 0 to 10 with an increment of 60 it
    // becomes 1.
    if (max - min < chart.BottomAxis.Increment) {
        chart.BottomAxis.Increment = magnitude(min);
        changed = true;
    }
    return changed;
}

void TSba_ChartForm::MainChartAfterDraw(TObject*) {
    if (FixAxisIncrements(*MainChart)) {
        // The handler is taken off during this repaint so that a draw made inside it does not
        // enter this method again.
        TNotifyEvent handler = std::move(MainChart->OnAfterDraw);
        MainChart->OnAfterDraw = nullptr;
        MainChart->Repaint();
        MainChart->OnAfterDraw = std::move(handler);
    }
    const int32_t n = SeriesCount;
    TChartLegend& legend = MainChart->Legend;
    bool repaint = true;
    // The two flags remember the layout already applied, so only a crossing of a limit changes the
    // legend. With both unset, 45 series set both; going down to 30 moves the legend to the bottom
    // but keeps it narrow, and 10 widens it too. Exactly 20 or 40 series leave the matching flag
    // as it is.
    if (n > 20 && !LegendNarrow) {
        legend.ColorWidth = 10;
        LegendNarrow = true;
        if (n > 40 && !LegendRight) {
            legend.Alignment = TLegendAlignment::laRight;
            LegendRight = true;
        }
    } else if (n > 40 && !LegendRight) {
        legend.Alignment = TLegendAlignment::laRight;
        legend.ColorWidth = 10;
        LegendRight = true;
    } else if (n < 40 && LegendRight) {
        legend.Alignment = TLegendAlignment::laBottom;
        LegendRight = false;
        if (n < 20 && LegendNarrow) {
            legend.ColorWidth = 40;
            LegendNarrow = false;
        }
    } else if (n < 20 && LegendNarrow) {
        legend.Alignment = TLegendAlignment::laBottom;
        legend.ColorWidth = 40;
        LegendNarrow = false;
    } else {
        repaint = false;
    }
    // The handler is attached for this repaint. The following draw finds the flags updated, and
    // once they fit the count no further repaint is asked for.
    if (repaint) MainChart->Repaint();
}

// Spreads the legend width evenly over the series: 301 over 3 series gives 100.
void TSba_ChartForm::MainChartGetLegendRect(TChart*, TRect& rect) {
    // Without series the item width stays as it was.
    if (SeriesCount > 0)
        LegendItemWidth = static_cast<int32_t>(RoundHalfEven(static_cast<long double>(rect.Width()) / SeriesCount));
}

}  // namespace sba
