/*
 * Lets COM clients read, change, filter and export one graph held in a chart window. Two objects
 * behind the window do the work: the drawn chart component, reached through TeeChart, and the
 * chart data, reached through ChartData; either can be absent, and the methods then give a neutral
 * answer or do nothing. Method bodies run inside Run, and many report their outcome separately in
 * an HRESULT out value, so a call can succeed while that value says E_FAIL. Changes to granularity
 * or filters go to the chart data first, which is rebuilt before the window is refreshed.
 */
#include "SbaCOM_Report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "Chart.h"
#include "ChartSeries.h"
#include "Collections.h"
#include "ImageEncoding.h"
#include "OleVariant.h"
#include "OutputFile.h"
#include "Rounding.h"
#include "SafeCall.h"
#include "SbaCOM_ReportManager.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartViewFactory.h"
#include "SbaDimension.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {

namespace {

// ApplyTimeFilter looks the dimension up under this name, so the text must match the one in the
// graph's metadata; otherwise the filter answers E_FAIL.
constexpr char kElapsedTimeDimension[] = "Scenario Elapsed Time";

// The first series decides for the whole chart, and a chart without series is no pie. In a pie the
// measurements are the slices of series 0, in other charts the series themselves, so the meaning
// of a client's index hangs on this test.
bool IsPie(const TChart& chart) { return chart.SeriesCount() > 0 && chart.Series(0)->Kind() == TSeriesKind::Pie; }

// The measurement list's index error outside 0 .. Count - 1.
void CheckIndex(int32_t index, size_t count) {
    // With a count of 3 the indexes 0 to 2 pass, while -1 and 3 throw.
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Name when it holds Extension anywhere (case-sensitive), else Name + Extension.
// The image's file name; what killed runs writing it left goes first.
std::string ImageFileName(const std::string& name, const std::string& extension) {
    // For ".png", "load" becomes "load.png" and "load.png" stays, but "load.PNG" becomes
    // "load.PNG.png" because the search is case-sensitive.
    std::string file = name.find(extension) != std::string::npos ? name : name + extension;
    const size_t slash = file.rfind('/');
    const std::string target = slash == std::string::npos ? file : file.substr(slash + 1);
    // For "/a.png" the slash is at 0, and taking one character keeps the root folder "/"; an empty
    // folder is what a name without a slash passes. The filter limits the removal to leftovers of
    // this very target.
    RemoveOutputLeftovers(slash == std::string::npos ? std::string() : file.substr(0, slash ? slash : 1),
                          [&target](const std::string& t) { return t == target; });
    return file;
}

// Called first in a body, before anything is read or changed, so a missing out pointer leaves the
// report as it was. It throws and must therefore stay inside Run.
void NeedOut(const void* out) {
    if (!out) throw EOleSysError("Invalid pointer", E_POINTER);
}

// The chart component's legend visibility set for an image and restored afterwards, also after an
// error.
class TLegendForImage {
public:
    // A null chart is allowed and turns the guard into a no-op, so the image methods need no test
    // of their own.
    TLegendForImage(TChart* chart, int32_t legendInGraph) : chart_(chart) {
        if (!chart_) return;
        visible_ = chart_->Legend.Visible;
        // Only the low byte counts: 1 and -1 show the legend, 0 and 256 hide it.
        chart_->Legend.Visible = (legendInGraph & 0xFF) != 0;
    }
    // The image methods declare the guard outside their try block, so the legend comes back at the
    // end of the body, after a failure has been logged and reported.
    ~TLegendForImage() {
        if (chart_) chart_->Legend.Visible = visible_;
    }
    // A copy would restore the legend a second time, possibly over a later change.
    TLegendForImage(const TLegendForImage&) = delete;
    TLegendForImage& operator=(const TLegendForImage&) = delete;

private:
    // Not owned; the chart must outlive the guard.
    TChart* chart_;
    bool visible_ = false;
};

}  // namespace

// Swaps the red and blue bytes and keeps green: 0x112233 gives 0x330000 | 0x2200 | 0x11 =
// 0x332211. Applying it twice gives the value back, so it serves both directions, from client to
// chart and from chart to client. Negative values and those above 0xFFFFFF become 0, which is
// black.
int32_t RgbToChartColor(int32_t value) {
    if (value < 0 || value > 0xFFFFFF) return 0;
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

TSbaCOM_Report::~TSbaCOM_Report() {
    WriteLogLine("TSbaCOM_Report.Destroy - begin", 3);
    // The manager is told while the report and its window are still whole; it may be null. Only
    // then is the window destroyed, explicitly, so that this happens between the two log lines.
    if (manager_) manager_->ForgetReport(this);
    window_.reset();
    WriteLogLine("TSbaCOM_Report.Destroy - end", 3);
}

// Answers null without a window or without a component in it, so callers test one pointer instead
// of three conditions. The pointer belongs to the window.
TChart* TSbaCOM_Report::TeeChart() const {
    return window_ && window_->HasTeeChart() ? window_->GetTeeChart() : nullptr;
}

// A non-null answer proves that the window and its chart exist. SetGranularity, ZoomX,
// GetStartEndTime and ApplyFilterToReport rely on this when they use window_ without a test of
// their own.
TSba_ChartData* TSbaCOM_Report::ChartData() const {
    TSba_Chart* chart = window_ && window_->HasChart() ? window_->GetChart() : nullptr;
    return chart ? chart->GetChartData() : nullptr;
}

// ---- Images

// The failed image's retval, with a log line and the reason in the error info (the call succeeds).
void TSbaCOM_Report::ImageFailed(const char* method, const std::exception& e, HRESULT* Value) {
    WriteLogLine(method + std::string(e.what()), 3);
    SetErrorInfoTexts(e.what(), ProgID(), ISba_Report::InterfaceID);
    *Value = E_FAIL;
}

HRESULT TSbaCOM_Report::GetGraphAsJPEG(BSTR FileName, int32_t Width, int32_t Height, int32_t LegendInGraph,
                                       HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = S_OK;
        // Without a window nothing is written and the retval stays S_OK.
        if (!window_) return;
        TLegendForImage legend(TeeChart(), LegendInGraph);
        try {
            // One zero is enough to give up both sizes: 800 by 0 asks the window for -1 by -1, not
            // for a width of 800.
            const bool own = Width == 0 || Height == 0;
            std::unique_ptr<TGraphic> image = window_->GetGraphJpeg(own ? -1 : Width, own ? -1 : Height);
            // Thrown so that a missing image takes the same path as a failed save: log line, error
            // info and E_FAIL.
            if (!image) throw Exception("No image");
            image->SaveToFile(ImageFileName(BstrToUtf8(FileName), ".jpeg"));
        } catch (const std::exception& e) {
            ImageFailed("GetGraphAsJPEG ", e, Value);
        }
    });
}

HRESULT TSbaCOM_Report::GetGraphAsPng(BSTR FileName, int32_t Width, int32_t Height, int32_t LegendInGraph,
                                      HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = S_OK;
        if (!window_) return;
        TChart* chart = TeeChart();
        TLegendForImage legend(chart, LegendInGraph);
        try {
            int width = Width, height = Height;
            // Unlike the JPEG path, a zero here takes the component's current width and height; -1
            // is passed only when there is no component.
            if (width == 0 || height == 0) {
                width = chart ? static_cast<int>(chart->Width) : -1;
                height = chart ? static_cast<int>(chart->Height) : -1;
            }
            std::unique_ptr<TBitmap> bitmap = window_->GetGraphBitmap(chart, width, height);
            // The test comes before ImageFileName, so the leftovers of earlier runs are removed
            // only when there is a bitmap to write.
            if (!bitmap) throw Exception("No bitmap");  // no file was written
            WriteBitmapToPngFile(ImageFileName(BstrToUtf8(FileName), ".png"), *bitmap, clNone);
        } catch (const std::exception& e) {
            ImageFailed("GetGraphAsPng ", e, Value);
        }
    });
}

HRESULT TSbaCOM_Report::GetGraphAsGif(BSTR, int32_t, int32_t, int32_t, HRESULT* Value) {
    // Writes no file and says so through the retval, while the call itself succeeds.
    return Run([&] {
        NeedOut(Value);
        *Value = E_FAIL;
    });
}

// ---- Texts

HRESULT TSbaCOM_Report::GetGraphTitle(BSTR* Value) {
    return Run(
        [&] {
            // Stays empty without a window, so the client gets an empty string and not an error.
            std::string text;
            if (window_) window_->GetTitle(text);
            *Value = BstrFromUtf8(text);
        },
        Value);
}

HRESULT TSbaCOM_Report::GetDescription(BSTR* Value) {
    return Run(
        [&] {
            std::string text;
            if (window_) window_->GetDescription(text);
            *Value = BstrFromUtf8(text);
        },
        Value);
}

HRESULT TSbaCOM_Report::GetAsData(BSTR, HRESULT*) {
    return Run([] {});
}

HRESULT TSbaCOM_Report::GetNotes(BSTR* Value) {
    return Run(
        [&] {
            std::string text;
            // The line break goes before each line but the first: "a" and "b" give "a\r\nb", with
            // no break at the end.
            if (TStringList* notes = window_ ? window_->GetNotes() : nullptr)
                for (int i = 0; i < notes->Count(); ++i) text += (i ? "\r\n" : "") + notes->Strings(i);
            *Value = BstrFromUtf8(text);
        },
        Value);
}

HRESULT TSbaCOM_Report::SetNotes(BSTR NoteText, HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        TStringList lines;
        // Splits the text into lines, the form GetNotes joins again. Without a window the notes
        // are dropped and the retval is still S_OK.
        lines.SetText(BstrToUtf8(NoteText));
        if (window_) window_->SetNotes(lines);
        *Value = S_OK;
    });
}

HRESULT TSbaCOM_Report::GetCustomData(BSTR* CustomData) {
    return Run(
        [&] {
            // The text is kept with the chart data, so it is empty when there is none.
            TSba_ChartData* data = ChartData();
            *CustomData = BstrFromUtf8(data ? data->GetCustomData() : std::string());
        },
        CustomData);
}

HRESULT TSbaCOM_Report::SetCustomData(BSTR CustomData) {
    return Run([&] {
        // Without chart data the text is dropped silently; there is no retval to tell the client.
        if (TSba_ChartData* data = ChartData()) data->SetCustomData(BstrToUtf8(CustomData));
    });
}

HRESULT TSbaCOM_Report::SetGraphTitle(BSTR bsNewTitle) {
    return Run([&] {
        const std::string title = BstrToUtf8(bsNewTitle);
        // The title is held twice, by the chart and by the drawn component. Both are set so that
        // they agree, each on its own since either may be absent.
        if (TSba_Chart* chart = window_ && window_->HasChart() ? window_->GetChart() : nullptr) chart->Title = title;
        if (TChart* chart = TeeChart()) chart->Title.Text = {title};
    });
}

// ---- Measurements

HRESULT TSbaCOM_Report::GetMeasurementCount(int32_t* Value) {
    return Run([&] {
        NeedOut(Value);
        TChart* chart = TeeChart();
        if (!chart || chart->SeriesCount() == 0) *Value = 0;
        else *Value = IsPie(*chart) ? static_cast<int32_t>(chart->Series(0)->Count()) : chart->SeriesCount();
    });
}

HRESULT TSbaCOM_Report::GetMeasurementName(int32_t index, BSTR* Value) {
    return Run(
        [&] {
            std::string name;
            if (TChart* chart = TeeChart()) {
                if (IsPie(*chart)) {
                    const TChartSeries& pie = *chart->Series(0);
                    CheckIndex(index, pie.Count());
                    // The slice count is the bound, but there may be fewer labels than slices; a
                    // slice without a label gets an empty name, not an index error.
                    if (static_cast<size_t>(index) < pie.Labels.size()) name = pie.Labels[static_cast<size_t>(index)];
                } else {
                    CheckIndex(index, static_cast<size_t>(chart->SeriesCount()));
                    name = chart->Series(index)->Title;
                }
            }
            *Value = BstrFromUtf8(name);
        },
        Value);
}

HRESULT TSbaCOM_Report::GetMeasurementColor(int32_t index, int32_t* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = 0;
        TChart* chart = TeeChart();
        if (!chart) return;
        if (IsPie(*chart)) {
            const TChartSeries& pie = *chart->Series(0);
            // The colour is answered as the component holds it, without RgbToChartColor, while
            // GetMeasurementsData answers RGB.
            CheckIndex(index, pie.Count());
            *Value = static_cast<int32_t>(pie.ValueColor(static_cast<size_t>(index)));
        } else {
            CheckIndex(index, static_cast<size_t>(chart->SeriesCount()));
            *Value = static_cast<int32_t>(chart->Series(index)->SeriesColor);
        }
    });
}

HRESULT TSbaCOM_Report::IsMeasurementShown(int32_t index, int32_t* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = 0;
        TChart* chart = TeeChart();
        if (!chart) return;
        // The slices of a pie cannot be hidden one by one, so the answer is 1 for whatever index
        // is passed, even one out of range.
        if (IsPie(*chart)) {
            *Value = 1;
            return;
        }
        CheckIndex(index, static_cast<size_t>(chart->SeriesCount()));
        *Value = chart->Series(index)->Active ? 1 : 0;
    });
}

HRESULT TSbaCOM_Report::ShowMeasurement(int32_t index, int32_t ShowIt, HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        TChart* chart = TeeChart();
        // Tested before the index, since a pie's index means a slice and must not reach the
        // series. A refusal comes back as E_FAIL, a bad index as an exception to Run.
        if (!chart || IsPie(*chart)) {
            *Value = E_FAIL;
            return;
        }
        CheckIndex(index, static_cast<size_t>(chart->SeriesCount()));
        // Only the low byte of ShowIt counts, as with the legend: 256 hides the series.
        chart->Series(index)->Active = (ShowIt & 0xFF) != 0;
        *Value = S_OK;
    });
}

HRESULT TSbaCOM_Report::CanHideMeasurements(int32_t* Value) {
    return Run([&] {
        // Uses the condition under which ShowMeasurement accepts a valid index. A chart without
        // series answers 1 too.
        NeedOut(Value);
        TChart* chart = TeeChart();
        *Value = chart && !IsPie(*chart) ? 1 : 0;
    });
}

HRESULT TSbaCOM_Report::GetMeasurementsData(VARIANT* RetValue) {
    return Run(
        [&] {
            // The answer when there is no table: clients get the integer 1 in place of an array
            // and have to test the type first.
            OleVariant answer(int32_t{1});
            TSba_Chart* chart = window_ && window_->HasChart() ? window_->GetChart() : nullptr;
            TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
            if (data) {
                // Legend columns and values are worked out before the rows are fetched; keep this
                // order, as rows fetched first could miss them.
                chart->ApplyLegendColumns();
                for (TSba_SeriesInfo* info : data->GetSeriesInfos())
                    if (info) info->CalcLegendValues();
                TTwoDimStringArray rows;
                data->GetMeasurementsData(true, rows);
                if (!rows.empty() && !rows[0].empty()) {
                    // The first row sets the width of the whole table: three rows with four cells
                    // in the first give a 3 by 4 array, both bounds starting at 0.
                    const uint32_t columns = static_cast<uint32_t>(rows[0].size());
                    SAFEARRAYBOUND bounds[2] = {{static_cast<uint32_t>(rows.size()), 0}, {columns, 0}};
                    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
                    if (!array) throw EOleSysError("Out of memory", E_OUTOFMEMORY);
                    // The table holds the same array that the loop goes on filling through the raw
                    // pointer, so the pointer must not be freed here.
                    OleVariant table = OleVariant::FromArray(array);
                    for (size_t r = 0; r < rows.size(); ++r)
                        for (uint32_t c = 0; c < columns; ++c) {
                            // Shorter rows are filled up with empty cells; cells beyond the first
                            // row's width are left out.
                            std::string text = c < rows[r].size() ? rows[r][c] : std::string();
                            // Row 0 holds the headings. In the other rows column 0 is a colour as
                            // decimal text, turned into RGB: "255", red in the chart's order,
                            // becomes "16711680", which is 0xFF0000. Text that is no number
                            // becomes "-1".
                            if (r > 0 && c == 0) {
                                int32_t colour = 0;
                                text = std::to_string(TryStrToInt(text, colour) ? RgbToChartColor(colour) : -1);
                            }
                            const int32_t at[2] = {static_cast<int32_t>(r), static_cast<int32_t>(c)};
                            OleVariant cell(text);
                            // SafeArrayPutElement stores a copy, so the cell can be freed at the
                            // end of each pass.
                            OleCheck(SafeArrayPutElement(array, at, cell.Ptr()));
                        }
                    // Replaces the integer only once the table is complete, so a failed element
                    // never hands out half a table.
                    answer = std::move(table);
                }
            }
            answer.DetachTo(RetValue);
        },
        RetValue);
}

// ---- Colours, scale and 3-D

HRESULT TSbaCOM_Report::SetGraphColors(int32_t BackColor, int32_t PanelColor, int32_t LeftWallColor,
                                       int32_t BottomWallColor, HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = S_OK;
        TChart* chart = TeeChart();
        if (!chart) return;
        try {
            auto set = [](int32_t argument, auto&& apply) {
                // -1 leaves that colour as it is. Other values outside 0 to 0xFFFFFF, such as -2,
                // are not skipped but become black.
                if (argument != -1) apply(static_cast<TColor>(RgbToChartColor(argument)));
            };
            set(BackColor, [&](TColor c) { chart->BackWall.Color = c; });
            set(PanelColor, [&](TColor c) { chart->Color = c; });
            set(LeftWallColor, [&](TColor c) { chart->LeftWall.Color = c; });
            set(BottomWallColor, [&](TColor c) { chart->BottomWall.Color = c; });
            // One refresh after all four colours, not one for each.
            chart->Refresh();
        } catch (const std::exception& e) {
            WriteLogLine(std::string("SetGraphColors ") + e.what(), 3);
            *Value = E_FAIL;
        }
    });
}

HRESULT TSbaCOM_Report::GetScaleForMeasurement(BSTR Name, double* Scale) {
    return Run([&] {
        NeedOut(Scale);
        *Scale = -1.0;
        TSba_ChartData* data = ChartData();
        if (!data) return;
        const std::string name = BstrToUtf8(Name);
        for (TSba_SeriesInfo* info : data->GetSeriesInfos()) {
            if (!info) continue;
            for (int32_t i = 0; i < info->SeriesCount(); ++i)
                if (info->GetSeries(i)->Name == name) {
                    *Scale = info->GetSeries(i)->ScaleInfo().Scale;
                    return;
                }
        }
    });
}

HRESULT TSbaCOM_Report::SetScaleForMeasurement(BSTR Name, double Scale, HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        // Written as a negation so that NaN, for which each comparison is false, is refused as
        // well; the second test refuses infinity.
        if (!(Scale > 0) || !std::isfinite(Scale)) {
            *Value = E_FAIL;
            return;
        }
        *Value = S_OK;
        TSba_ChartData* data = ChartData();
        TChart* chart = TeeChart();
        if (!data || !chart) return;
        try {
            const std::string name = BstrToUtf8(Name);
            // Counts the series across the infos, as the component holds them in one list. After
            // an info with two series, the second series of the next one has i = 1 but k = 3.
            int32_t k = 0;
            for (TSba_SeriesInfo* info : data->GetSeriesInfos()) {
                if (!info) continue;
                for (int32_t i = 0; i < info->SeriesCount(); ++i, ++k) {
                    TSba_Series* series = info->GetSeries(i);
                    // The loop header still advances both counters here, which keeps k in step.
                    // When no name matches, the loops run out and the answer is E_FAIL.
                    if (series->Name != name) continue;
                    info->SetSeriesScale(i, Scale);
                    if (k >= chart->SeriesCount()) throw EListError("List index out of bounds (" + std::to_string(k) + ")");
                    // Refills only the drawn series concerned, from data that already has the new
                    // scale.
                    series->FillChartSeries(*info, *chart->Series(k));
                    return;
                }
            }
            *Value = E_FAIL;
        } catch (const std::exception& e) {
            WriteLogLine(std::string("SetScaleForMeasurement ") + e.what(), 3);
            *Value = E_FAIL;
        }
    });
}

HRESULT TSbaCOM_Report::Get3DPercent(int32_t* Value) {
    return Run([&] {
        NeedOut(Value);
        // 0 stands for a flat chart, whatever percentage the component still remembers.
        TChart* chart = TeeChart();
        *Value = chart && chart->View3D ? chart->Chart3DPercent : 0;
    });
}

HRESULT TSbaCOM_Report::Set3DPercent(int32_t lngPercent) {
    return Run([&] {
        TSba_Chart* chart = window_ && window_->HasChart() ? window_->GetChart() : nullptr;
        TChart* tee = TeeChart();
        if (chart) chart->View3D = lngPercent > 0;
        if (!tee) return;
        // A value of 0 or less only switches 3-D off: after 30 and then 0, Get3DPercent answers 0
        // while the component keeps 30.
        if (lngPercent > 0) tee->Chart3DPercent = lngPercent;
        tee->View3D = lngPercent > 0;
    });
}

// ---- Granularity, time and zoom

namespace {

// A dimension's maximum as the whole number the granularity answers: halves to even, within the
// 32-bit range of the out value.
int32_t RoundedMaximum(double top) {
    // Has to come first, as clamp would let NaN through and its conversion to an integer is
    // undefined.
    if (std::isnan(top)) return 0;
    // Clamped before the cast, which would overflow otherwise: 2.5 gives 2, 3.5 gives 4 and 1e12
    // gives 2147483647.
    return static_cast<int32_t>(RoundHalfEven(std::clamp<long double>(top, INT32_MIN, INT32_MAX)));
}

}  // namespace

// Reads the first granularity entry; special values say why there is none: all four are 0 without
// chart data and -2 without an entry. Text "8" of type 2 on a dimension with maximum 600.4 gives
// 8, maximum 600, minimum 1 and time scale 2.
void TSbaCOM_Report::GetGranularityValues(int32_t& gran, int32_t& max, int32_t& min, int32_t& timeScale) {
    TSba_ChartData* data = ChartData();
    if (!data) {
        gran = max = min = timeScale = 0;
        return;
    }
    TSba_GranularityData* list = data->GetGranularityList();
    if (!list || list->Count() == 0) {
        gran = max = min = timeScale = -2;
        return;
    }
    std::string dimension, text;
    uint8_t type = 0;
    list->GetEntry(0, dimension, type, text);
    // Text that is no number gives 0, which SetGranularity later refuses.
    gran = StrToIntDef(text, 0);
    min = 1;
    timeScale = type <= 4 ? type : -1;
    // Stays in force when the metadata does not know the dimension.
    max = 100;
    TSba_GraphMetaDataInfo* metadata = data->GetMetaData();
    if (TSba_Dimension* d = metadata ? metadata->FindDimension(dimension) : nullptr) {
        double top = 0;
        // This kind of dimension gives its maximum through a value record, the others through a
        // value range.
        if (dynamic_cast<TSba_RelatedContinuousDimension*>(d)) {
            TRelatedContinuousDimensionValue record;
            d->GetValueRecord(0, record);
            top = record.Max;
        } else {
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            top = range.Max;
        }
        max = type == 1 ? 100 : RoundedMaximum(top);
    }
    // Type 1 and types above 4 have no usable granularity: the three numbers become -1, while the
    // time scale stays 1 or -1.
    if (timeScale == -1 || timeScale == 1) gran = max = min = -1;
}

HRESULT TSbaCOM_Report::GetGranularity(int32_t* Gran, int32_t* Max, int32_t* Min, int32_t* TimeScale, HRESULT* Value) {
    return Run([&] {
        // All five pointers are checked before the first is written. The incoming TimeScale is not
        // used, since every path of GetGranularityValues overwrites it.
        for (const void* p : {static_cast<const void*>(Gran), static_cast<const void*>(Max),
                              static_cast<const void*>(Min), static_cast<const void*>(TimeScale),
                              static_cast<const void*>(Value)})
            NeedOut(p);
        GetGranularityValues(*Gran, *Max, *Min, *TimeScale);
        *Value = S_OK;
    });
}

HRESULT TSbaCOM_Report::SetGranularity(int32_t NewGran, int32_t TimeScale, HRESULT* Param3) {
    return Run([&] {
        NeedOut(Param3);
        TSba_ChartData* data = ChartData();
        if (!data) return;
        int32_t gran = 0, max = 0, min = 0, scale = 0;
        GetGranularityValues(gran, max, min, scale);
        // The first test catches the special values 0, -1 and -2, whose limits mean nothing. With
        // limits 1 and 600, both 0 and 601 are refused.
        if (gran <= 0 || NewGran > max || NewGran < min) {
            *Param3 = E_FAIL;
            return;
        }
        TSba_GranularityData* list = data->GetGranularityList();
        std::string dimension, text;
        uint8_t type = 0;
        // Must be read before Clear, as the dimension and type are needed for the entry that is
        // put back; afterwards the list holds just this one.
        list->GetEntry(0, dimension, type, text);
        list->Clear();
        // The stored type is the client's time scale + 1, as the clients have always sent it.
        list->AddEntry(dimension, std::to_string(NewGran), type != 0 ? static_cast<uint8_t>(TimeScale + 1) : 0);
        // The data is rebuilt before the refresh, so the window draws the new granularity.
        data->Rebuild();
        window_->Refresh();
        *Param3 = S_OK;
    });
}

HRESULT TSbaCOM_Report::GetType(VARIANT_BOOL*) {
    return Run([] {});
}

HRESULT TSbaCOM_Report::IsXElapsedTime(VARIANT_BOOL* Param1) {
    return Run([&] {
        NeedOut(Param1);
        TSba_ChartData* data = ChartData();
        // Only the first series info is asked; without one the answer is false.
        TSba_SeriesInfo* info = data ? data->GetSeriesInfo(0) : nullptr;
        *Param1 = info && info->HasTimeAxis && info->TimeBasedX ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

namespace {

// The largest x maximum of the chart data's series infos: of the first for a single graph window,
// of all for an overlay window, 0 for other windows.
float XMaximum(TSba_ChartData& data, uint8_t chartType) {
    float top = 0;
    // Under overlay only maxima above 0 can win, since the search starts there; the single graph's
    // maximum is taken as it is.
    const TChartWindowKind kind = ChartWindowKindOf(chartType);
    if (kind == TChartWindowKind::Single) {
        if (TSba_SeriesInfo* info = data.GetSeriesInfo(0)) top = info->MaxX;
    } else if (kind == TChartWindowKind::Overlay) {
        for (TSba_SeriesInfo* info : data.GetSeriesInfos())
            if (info && info->MaxX > top) top = info->MaxX;
    }
    return top;
}

// The first series stands for the whole chart; without a chart or series the answer is false.
bool FirstSeriesHasDateTimeX(const TChart* chart) {
    return chart && chart->SeriesCount() > 0 && chart->Series(0)->XValues.DateTime;
}

}  // namespace

HRESULT TSbaCOM_Report::ZoomX(int32_t from, int32_t to_, HRESULT* Value) {
    return Run([&] {
        NeedOut(Value);
        TSba_ChartData* data = ChartData();
        if (!data) return;
        TChart* chart = TeeChart();
        const uint8_t type = window_->GetChart()->GetChartType();
        // An earlier zoom is undone first, because the scale below maps the full range 0 to top
        // onto the plot.
        if (chart && ChartWindowKindOf(type) != TChartWindowKind::MultiDisplay &&
            ChartWindowKindOf(type) != TChartWindowKind::Breakdown)
            chart->UndoZoom();
        const float top = XMaximum(*data, type);
        if (FirstSeriesHasDateTimeX(chart)) {
            // Repainted before the plot rectangle is read, so that the rectangle belongs to the
            // chart as it is now.
            chart->Repaint();
            const TRect plot = chart->ChartRect();
            // A top of 0 would divide by zero, and asking for 0 to top is the unzoomed view
            // already.
            if (top != 0 && !(to_ == top && from == 0)) {
                const double scale = (plot.Right - plot.Left) / static_cast<double>(top);
                TRect zoom = plot;
                // One pixel is added on each side. With a plot from 50 to 650 and a top of 300 the
                // scale is 2, so 30 to 90 becomes the pixels 109 to 231.
                zoom.Right = plot.Left + static_cast<int>(std::trunc(to_ * scale)) + 1;
                zoom.Left = plot.Left + static_cast<int>(std::trunc(from * scale)) - 1;
                chart->ZoomRect(zoom);
            }
        }
        *Value = S_OK;
    });
}

HRESULT TSbaCOM_Report::GetStartEndTime(int32_t* startT, int32_t* endT, HRESULT* Value) {
    return Run([&] {
        NeedOut(startT), NeedOut(endT), NeedOut(Value);
        *startT = -1, *endT = -1;
        TChart* chart = TeeChart();
        TSba_ChartData* data = ChartData();
        if (!chart) return;
        try {
            if (data && FirstSeriesHasDateTimeX(chart)) {
                const TChartWindowKind kind = ChartWindowKindOf(window_->GetChart()->GetChartType());
                if (kind == TChartWindowKind::Single) {
                    if (TSba_SeriesInfo* info = data->GetSeriesInfo(0)) {
                        *endT = static_cast<int32_t>(std::trunc(info->MaxX));
                        *startT = 0;
                    }
                } else if (kind == TChartWindowKind::Overlay) {
                    // The largest maximum wins, cut to whole units: 120.7 and 300.2 give 0 to 300.
                    // As the search starts at -1, a maximum of 0 counts too. Both times stay -1
                    // when no info qualifies.
                    for (TSba_SeriesInfo* info : data->GetSeriesInfos())
                        if (info && info->MaxX > *endT) {
                            *endT = static_cast<int32_t>(std::trunc(info->MaxX));
                            *startT = 0;
                        }
                }
            }
            *Value = S_OK;
        } catch (const std::exception& e) {
            WriteLogLine(std::string("GetStartEndTime ") + e.what(), 3);
            // Passed on after logging, so this failure is left to Run and is not put into Value.
            throw;
        }
    });
}

// ---- Filters

HRESULT TSbaCOM_Report::ApplyFilterToReport(const TSba_Dimension& dimension) {
    TSba_ChartData* data = ChartData();
    if (!data) return S_OK;
    HRESULT result = S_OK;
    try {
        TSba_ChartData* graph = data->GetCurrentGraph();
        TSba_FilterData* current = graph->GetFilter();
        if (!current) throw Exception("The graph has no filter");
        TSba_FilterData newFilter;
        newFilter.AddDimension(dimension, true);
        TSba_FilterData oldFilter;
        // The old filter is copied before current is cleared, as this copy is the only way back if
        // the build refuses the new one.
        oldFilter.Assign(*current);
        current->Clear();
        graph->ApplyFilter(newFilter);
        data->SetModified(true);
        // An answer of 1 is treated as a refusal: the old filter is put back, the data built
        // again, and S_FALSE tells the client that its filter is not in force.
        if (data->Build() == 1) {
            current->Clear();
            graph->ApplyFilter(oldFilter);
            data->SetModified(true);
            data->Build();
            result = S_FALSE;
        }
    } catch (const std::exception& e) {
        WriteLogLine(std::string("ApplyFilterToReport ") + e.what(), 3);
        result = E_FAIL;
    }
    try {
        // Runs after success, refusal and error alike, so the window follows the data. It has its
        // own try block, and a failure here turns even S_OK into E_FAIL.
        window_->Refresh();
    } catch (const std::exception& e) {
        WriteLogLine(std::string("ApplyFilterToReport ") + e.what(), 3);
        result = E_FAIL;
    }
    return result;
}

HRESULT TSbaCOM_Report::ApplyTimeFilter(int32_t from, int32_t to_, HRESULT* RetValue) {
    return Run([&] {
        NeedOut(RetValue);
        *RetValue = S_OK;
        TSba_ChartData* data = ChartData();
        if (!data) return;
        // The range must not be empty: 60 to 60 is refused like 60 to 30. Without chart data the
        // method has already answered S_OK.
        if (to_ <= from) {
            *RetValue = E_INVALIDARG;
            return;
        }
        try {
            TSba_GraphMetaDataInfo* metadata = data->GetCurrentGraph()->GetMetaData();
            TSba_Dimension* elapsed = metadata ? metadata->FindDimension(kElapsedTimeDimension) : nullptr;
            if (!elapsed) {
                *RetValue = E_FAIL;
                return;
            }
            // The dimension belongs to the graph's metadata, so the range is set on a copy;
            // clearing the original would change the metadata itself.
            std::unique_ptr<TSba_Dimension> copy = elapsed->CreateCopy(true);
            // Old values go first, so that the new range is the whole selection.
            copy->ClearValues();
            copy->AddRange(static_cast<double>(from), static_cast<double>(to_));
            *RetValue = ApplyFilterToReport(*copy);
        } catch (const std::exception& e) {
            WriteLogLine(std::string("ApplyTimeFilter ") + e.what(), 3);
            *RetValue = E_FAIL;
        }
    });
}

// ---- Identity

HRESULT TSbaCOM_Report::GetReportObject(int32_t* Value) {
    return Run([&] {
        // Identifies the window to the client; 0 means there is none.
        NeedOut(Value);
        *Value = window_ ? window_->GetWindowHandle() : 0;
    });
}

HRESULT TSbaCOM_Report::GetReportID(int32_t* Value) {
    return Run([&] {
        NeedOut(Value);
        *Value = reportId_;
    });
}

}  // namespace sba
