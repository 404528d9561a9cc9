/*
 * Renders the main chart to a bitmap and encodes it as JPEG or PNG. Both encoders resolve the size
 * first, then draw through GetGraphBitmap, which checks the size again before it allocates.
 * Drawing a PNG on the standard background colour also stores the chart's 3D and legend settings
 * in the document; the JPEG path leaves the document alone.
 */
#include "ImageEncoding.h"
#include "SbaChart.h"
#include "SbaChartForm.h"

namespace sba {

namespace {
constexpr uint8_t TileChartType = 3;
}

std::unique_ptr<TBitmap> TSba_ChartForm::GetGraphBitmap(TChart* chart, int width, int height) {
    if (!chart) chart = MainChart;
    CheckImageSize(width, height);
    auto bitmap = std::make_unique<TBitmap>();
    chart->Draw(*bitmap, width, height);
    return bitmap;
}

std::unique_ptr<TGraphic> TSba_ChartForm::GetGraphJpeg(int width, int height) { return MakeGraphJpeg(width, height); }

std::unique_ptr<TGraphic> TSba_ChartForm::MakeGraphJpeg(int width, int height) {
    // One -1 is enough to replace both sizes: 800 by -1 becomes the chart's own width and height,
    // not 800 wide.
    if (width == -1 || height == -1) {
        width = MainChart->Width;
        height = MainChart->Height;
    }
    // A bar chart is never drawn lower than on screen: 300 asked of a chart 450 high gives 450.
    if (GetDisplayType() == sbBar && height < MainChart->Height) height = MainChart->Height;
    CheckImageSize(width, height);
    std::unique_ptr<TGraphic> jpeg;
    {
        // The inner scope frees the bitmap before the chart repaints.
        const std::unique_ptr<TBitmap> bitmap = GetGraphBitmap(MainChart, width, height);
        jpeg = BitmapToJpeg(*bitmap);
    }
    MainChart->Repaint();
    return jpeg;
}

std::unique_ptr<TGraphic> TSba_ChartForm::GetGraphPng(int width, int height) {
    if (width == -1 || height == -1) {
        width = MainChart->Width;
        height = MainChart->Height;
    }
    CheckImageSize(width, height);
    std::unique_ptr<TBitmap> bitmap;
    if (MainChart->Color == clBtnFace) {
        // The standard scheme: a copy of the chart (no events) drawn on the window colour.
        TChart copy;
        copy.Assign(*MainChart);
        TakeChartSettingsIntoDocument();
        copy.Color = clWindow;
        bitmap = GetGraphBitmap(&copy, width, height);
    } else {
        bitmap = GetGraphBitmap(MainChart, width, height);
    }
    return BitmapToPng(*bitmap);
}

void TSba_ChartForm::TakeChartSettingsIntoDocument() {
    TSba_Chart* chart = GetChart();
    if (!chart || chart->GetChartType() == TileChartType) return;
    chart->View3D = MainChart->View3D;
    chart->Chart3dPercent = MainChart->Chart3DPercent;
    chart->IntLegendVisible = MainChart->Legend.Visible;
}

}  // namespace sba
