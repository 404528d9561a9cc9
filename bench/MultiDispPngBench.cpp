// The PNG of a multi-display graph (class and method breakdown) of 1000 method lines over 50
// classes, as the automation server asks the window for it (the rows laid out as label cells on a
// borderless form, painted, encoded by BitmapToPng), against bare Cairo and Pango filling and
// writing the same cells into a bitmap of the same size in one context and the same PNG writer.
// Goal: at most 3 times the bare road's time (ratio >= 0.33). Processor time of the process, the
// wall times beside.
//   sba_bench_multidisp_png [rounds] [images per round]
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchHelp.h"
#include "ChartText.h"
#include "ImageEncoding.h"
#include "PairedRounds.h"
#include "SbaChart.h"
#include "SbaData.h"
#include "SbaMultiDispData.h"
#include "SbaMultiDispFrm.h"
#include "SbaSeries.h"
#include "SbaSeriesInfo.h"
#include "SbaSingleChartData.h"

using namespace sba;
using namespace sba::bench;

namespace {

// Methods are dealt to the classes in turn (m % kClasses), so each class gets 1000 / 50 = 20 of
// them. main also checks the number of method lines it gets against kMethods.
constexpr int kClasses = 50;
constexpr int kMethods = 1000;

// A base graph whose series info is made here; its names split by its group-by.
class TBenchGraph : public TSba_SingleChartData {
public:
    // Takes over info. The slot is made with SetCount before SetItem fills it, and release() ends
    // the unique_ptr's hold, so from then on the object is reached only through SeriesInfos.
    TBenchGraph(const std::vector<std::string>& groups, std::unique_ptr<TSba_SeriesInfo> info) {
        Data = std::make_unique<TSba_Data>();
        for (const std::string& g : groups) Data->GroupBy.Basic.Add(g);
        SeriesInfos.SetCount(1);
        SeriesInfos.SetItem(0, info.release());
    }
    // Hands back the series info from the constructor whatever the display options are; together
    // with the empty Build, no measured time goes into gathering data.
    TSba_SeriesInfo* UpdateSeriesInfo(const TDisplayOptions&) override { return GetSeriesInfo(0); }
    int32_t Build() override { return 0; }
};

// Makes three series with one point per name. The values come from a formula, not a random source,
// so every run draws the same figures: i = 30, s = 2 gives (1110 + 22) % 997 = 135, and 135 / 7 is
// about 19.29.
std::unique_ptr<TSba_SeriesInfo> Rows(const std::vector<std::string>& names) {
    auto info = std::make_unique<TSba_SeriesInfo>();
    for (int s = 0; s < 3; ++s) {
        auto* series = new TSba_Series();
        for (size_t i = 0; i < names.size(); ++i)
            series->AddLabeledPoint(names[i], clNone, static_cast<double>((i * 37 + s * 11) % 997) / 7.0, 0, -1);
        info->AddSeries(series);
    }
    return info;
}

// One filled rectangle with its text. The height is not kept, as BarePng draws every cell 13
// pixels high; an empty Text means fill only.
struct TCell {
    int X, Y, W;
    TColor Colour, TextColour;
    std::string Text;
};

void SetColour(cairo_t* cr, TColor c) {
    // ColorToRGB turns system colours such as clBtnFace into real ones. Red sits in the lowest
    // byte, so 0x0000FF becomes (1, 0, 0) for Cairo.
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(c));
    cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}

size_t BarePng(TBitmap& bmp, const std::vector<TCell>& cells) {
    // The surface draws straight into the bitmap's own pixels and does not own them, so bmp must
    // outlive it and needs no copy back.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bmp.Data()),
                                                                   CAIRO_FORMAT_RGB24, bmp.Width(), bmp.Height(), bmp.Stride());
    cairo_t* cr = cairo_create(surface);
    SetColour(cr, clBtnFace);
    cairo_paint(cr);
    TFont font;
    font.Name = "Arial";
    font.Size = 8;
    for (const TCell& c : cells) {
        SetColour(cr, c.Colour);
        // Rows are 14 pixels apart and cells 13 high, which leaves a one-pixel line of the
        // clBtnFace background between them.
        cairo_rectangle(cr, c.X, c.Y, c.W, 13);
        cairo_fill(cr);
        if (c.Text.empty()) continue;
        font.Color = c.TextColour;
        DrawChartText(cr, c.Text, font, c.X, c.Y);
    }
    cairo_destroy(cr);
    // Pending drawing must reach the pixels before BitmapToPng reads them directly from the
    // bitmap.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    const std::unique_ptr<TPngImage> png = BitmapToPng(bmp);
    if (!png) throw Exception("no PNG");
    return png->Data().size();
}

// The cells the window's image holds: two header rows and every drawn row of both pages.
std::vector<TCell> ImageCells(TSba_MultiDispForm& form, int nameWidth) {
    std::vector<TCell> cells;
    // y starts below a one-pixel border and is not reset between the pages, so the second page's
    // cells lie under the first's.
    int y = 1;
    for (int page = 0; page < 2; ++page) {
        int x = 1;
        for (int c = 0; c < 4; ++c) {
            const int w = c == 0 ? nameWidth : form.BarColumnWidth;
            cells.push_back({x, y, w, 0x808080, clWhite, c == 0 ? "EJB Class" : "Average Response Time (ms)"});
            x += w + 1;
        }
        y += 14;
        const auto& rows = form.Rows[static_cast<size_t>(page)];
        // The labels lie in one flat list, seven to a row. The loop stops at an incomplete row or
        // at the first row whose leading label has a negative Tag.
        for (size_t r = 0; r + 7 <= rows.size() && rows[r]->Tag >= 0; r += 7) {
            const TEjbLine* line = form.LineOfTag(rows[r]->Tag);
            x = 1;
            // A tag without a line still gives a cell, with empty text, so its background is
            // filled all the same.
            cells.push_back({x, y, nameWidth, clWindow, clWindowText, line ? line->Key : std::string()});
            x += nameWidth + 1;
            for (size_t c = 1; c < 7; ++c) {
                const TLabel* l = rows[r + c];
                cells.push_back({x, y, l->Width, l->Color, l->Font.Color, l->Caption});
                x += l->Width + 1;
            }
            y += 14;
        }
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: sba_bench_multidisp_png [rounds] [images per round]\n";
    if (sba::bench::AnswersHelp(argc, argv, usage)) return 0;
    const long long rounds = CountArgument(argc, argv, 1, 7, usage);
    const long long images = CountArgument(argc, argv, 2, 3, usage);
    try {
        std::vector<std::string> classNames, methodNames;
        for (int c = 0; c < kClasses; ++c) classNames.push_back("com.acme.layer.Class" + std::to_string(c) + ":host1");
        for (int m = 0; m < kMethods; ++m)
            methodNames.push_back("com.acme.layer.Class" + std::to_string(m % kClasses) + ":method" + std::to_string(m) +
                                  ":host1");
        TChartDataList graphs;
        graphs.push_back(std::make_unique<TBenchGraph>(std::vector<std::string>{"Class", "Host"}, Rows(classNames)));
        graphs.push_back(
            std::make_unique<TBenchGraph>(std::vector<std::string>{"Class", "Method", "Host"}, Rows(methodNames)));
        auto data = std::make_unique<TSba_MultiDispData>(std::move(graphs));
        data->NotReady = false;
        std::unique_ptr<TSba_Chart> chart = TSba_Chart::CreateWithData(std::move(data), 6);
        TComponentPtr<TSba_MultiDispForm> form = MakeComponent<TSba_MultiDispForm>(nullptr);
        // The form is given a plain pointer. The chart is declared before the form, so it is
        // destroyed after it.
        form->AttachChart(chart.get());
        // Without this check a form with missing lines would be timed on less work than the
        // benchmark claims.
        if (form->Lines(1).size() != kMethods) throw Exception("the method lines were not built");

        const std::unique_ptr<TBitmap> first = form->GetGraphBitmap(nullptr, -1, -1);
        // Takes off the two border pixels and three bar columns with a one-pixel gap each. With a
        // width of 800 and bars of 150, 800 - 2 - 453 = 345, and the columns in ImageCells then
        // end exactly at 800.
        const int nameWidth = first->Width() - 2 - (form->BarColumnWidth + 1) * 3;
        const std::vector<TCell> cells = ImageCells(*form, nameWidth);
        TBitmap reference(first->Width(), first->Height());

        // The ratio is bare time over window time: 10 ms against 25 ms gives 0.4 and meets the
        // goal, 10 against 40 gives 0.25 and misses it.
        TComparison cmp("multi-display PNG, 1000 methods", "bare Cairo+Pango cells + same PNG", 1.0 / 3);
        // A goal of 0 means reported only; the wall time has no say in the exit code.
        TComparison wall("  the same, wall time", "bare Cairo+Pango cells + same PNG", 0);
        size_t bytes = 0, bareBytes = 0;
        // Runs one side for a whole batch of images and returns its processor and wall seconds,
        // not yet divided by the number of images.
        auto side = [&](bool road) {
            const double c0 = CpuSeconds();
            const auto t0 = Clock::now();
            for (long long i = 0; i < images; ++i) {
                if (road) {
                    const std::unique_ptr<TGraphic> png = form->GetGraphPng(-1, -1);
                    // The cast to a reference throws if the graphic is not a PNG, which ends the
                    // run through the catch below.
                    bytes = dynamic_cast<TPngImage&>(*png).Data().size();
                } else {
                    bareBytes = BarePng(reference, cells);
                }
            }
            return std::make_pair(CpuSeconds() - c0, Seconds(t0, Clock::now()));
        };
        for (long long r = 0; r < rounds; ++r) {
            std::pair<double, double> road, bare;
            // The side that goes first alternates, so that warm caches or a drift in machine speed
            // do not always favour the same one.
            if (r % 2 == 0) {
                road = side(true);
                bare = side(false);
            } else {
                bare = side(false);
                road = side(true);
            }
            cmp.Add(road.first, bare.first);
            wall.Add(road.second, bare.second);
        }
        // Turns batch seconds into milliseconds per image: with 3 images, 0.6 s times 333.3 is 200
        // ms.
        const double perImage = 1000 / static_cast<double>(images);
        std::printf("figure: processor milliseconds per image (wall beside), %d x %d pixels, %zu cells; ratio: bare "
                    "time / window time (goal: window at most 3x bare)\n",
                    first->Width(), first->Height(), cells.size());
        std::printf("multi-display PNG %.1f ms processor (%.1f ms wall, %zu bytes), bare %.1f ms processor "
                    "(%.1f ms wall, %zu bytes) per image (median of %lld rounds of %lld)\n",
                    cmp.MedianRoadSeconds() * perImage, wall.MedianRoadSeconds() * perImage, bytes,
                    cmp.MedianReferenceSeconds() * perImage, wall.MedianReferenceSeconds() * perImage, bareBytes,
                    rounds, images);
        TComparison::PrintHeader();
        // Images are passed as the rows, so the rows/s columns show images per second.
        cmp.Print(static_cast<double>(images));
        wall.Print(static_cast<double>(images));
        // A missed goal exits with 1, as a failure does, so a calling script must read the output
        // to tell them apart.
        return cmp.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sba_bench_multidisp_png: %s\n", e.what());
        return 1;
    }
}
