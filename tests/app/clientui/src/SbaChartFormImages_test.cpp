// The graph window's images: sizes with the -1 rule, the bar-height rule and the size limits; the
// JPEG as libjpeg reads it; the PNG drawn on the window colour in the standard scheme.
#include "SbaChartForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "FakeChartData.h"
#include "ImageDecoding.h"
#include "JpegImage.h"
#include "PngImage.h"
#include "SbaSettings.h"
#include "SystemDirs.h"
#include "TestChartForm.h"

namespace sba {
namespace {

using test::TFakeChartData;
using test::TTestChartForm;

class ChartFormImagesTest : public ::testing::Test {
protected:
    // A background colour stored in the general settings is removed before a window is built, so
    // the colours checked here do not depend on it.
    ChartFormImagesTest() { GetGeneralSettingsIni()->DeleteKey("Display", "DefBackColor"); }

    // A built window over one series info of DisplayType, whose chart is 600 by 400.
    TComponentPtr<TTestChartForm> Form(TDisplayType displayType, uint8_t chartType = 0) {
        auto data = std::make_unique<TFakeChartData>();
        test::TFakeInfoSpec spec;
        spec.DisplayType = displayType;
        data->AddInfo(spec);
        // The fixture owns the chart and the window gets a plain pointer to it. Another call
        // replaces the chart, so the earlier window must be gone by then, as it is after each pass
        // of the loop below.
        chart_ = TSba_Chart::CreateWithData(std::move(data), chartType);
        auto form = MakeComponent<TTestChartForm>(nullptr);
        form->AttachChart(chart_.get());
        // The alignment is switched off first, otherwise the parent's layout could override the
        // width and height set next.
        form->MainChart->Align = alNone;
        form->MainChart->Width = 600;
        form->MainChart->Height = 400;
        return form;
    }

    static test::DecodedJpeg Jpeg(const std::unique_ptr<TGraphic>& g) {
        // A null graphic or one of another class gives a default result here, which the callers
        // judge by its ok field.
        auto* jpeg = dynamic_cast<TJpegImage*>(g.get());
        return jpeg ? test::DecodeJpeg(jpeg->Data()) : test::DecodedJpeg{};
    }
    static test::DecodedPng Png(const std::unique_ptr<TGraphic>& g) {
        auto* png = dynamic_cast<TPngImage*>(g.get());
        return png ? test::DecodePng(png->Data()) : test::DecodedPng{};
    }
    // Counts the files in the temporary folder whose names begin with "sds". Comparing the count
    // before and after an export shows whether one was left behind.
    static int SdsFiles() {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(GetTempDir()))
            if (e.path().filename().string().rfind("sds", 0) == 0) ++n;
        return n;
    }

    std::unique_ptr<TSba_Chart> chart_;
};

// A -1 for either side selects the chart's own size for both, so -1 by 300 gives 600 by 400. A bar
// graph that is too low for its width is made higher, 800 by 200 becoming 800 by 400, while 300 by
// 500 is kept. A line graph stays at 800 by 200.
TEST_F(ChartFormImagesTest, JpegSizesFollowTheMinusOneAndBarRules) {
    const struct {
        TDisplayType type;
        int w, h, wantW, wantH;
    } cases[] = {
        {sbLine, -1, 300, 600, 400}, {sbLine, 300, -1, 600, 400}, {sbBar, 800, 200, 800, 400},
        {sbLine, 800, 200, 800, 200}, {sbBar, 300, 500, 300, 500},
    };
    for (const auto& c : cases) {
        auto form = Form(c.type);
        const test::DecodedJpeg d = Jpeg(form->GetGraphJpeg(c.w, c.h));
        ASSERT_TRUE(d.ok) << c.w << "x" << c.h;
        EXPECT_EQ(d.width, c.wantW) << c.type << " " << c.w << "x" << c.h;
        EXPECT_EQ(d.height, c.wantH) << c.type << " " << c.w << "x" << c.h;
        EXPECT_TRUE(d.progressive);
        EXPECT_EQ(d.components, 3);
        // Quantisation steps of 1 throughout are what libjpeg uses at its highest quality.
        EXPECT_TRUE(d.allQuantOne);
        // Laid out at its own size again afterwards.
        EXPECT_EQ(form->MainChart->OwnLayout().Width, 600);
    }
}

// A side may be 1 to 16384 pixels, and the area is limited as well: 16384 by 4096 is accepted,
// while 16384 by 4097 is refused although each side alone would do. Only -1 stands for the chart's
// own size, so -2 is an error.
TEST_F(ChartFormImagesTest, SizesOutsideTheLimitsRaiseAndDrawNothing) {
    auto form = Form(sbLine);
    const int paints = form->MainChart->PaintCount();
    const struct { int w, h; } cases[] = {{0, 100}, {20000, 100}, {100, 16385}, {-2, 5}, {16384, 4097}};
    for (const auto& c : cases) {
        EXPECT_THROW(form->GetGraphJpeg(c.w, c.h), EInvalidGraphic) << c.w << "x" << c.h;
        EXPECT_THROW(form->GetGraphPng(c.w, c.h), EInvalidGraphic) << c.w << "x" << c.h;
        EXPECT_THROW(form->GetGraphBitmap(nullptr, c.w, c.h), EInvalidGraphic) << c.w << "x" << c.h;
    }
    // An unchanged count shows that the sizes were refused before any drawing. It is compared
    // before the accepted bitmap below is made.
    EXPECT_EQ(form->MainChart->PaintCount(), paints);
    EXPECT_EQ(form->GetGraphBitmap(nullptr, 16384, 4096)->Width(), 16384);
}

TEST_F(ChartFormImagesTest, PngInTheStandardColoursIsDrawnOnTheWindowColour) {
    auto form = Form(sbLine);
    ASSERT_EQ(form->MainChart->Color, clBtnFace);
    form->MainChart->View3D = true;
    form->MainChart->Chart3DPercent = 42;
    form->MainChart->Legend.Visible = false;
    const int sds = SdsFiles();
    // The 50 is ignored because the width is -1, so the image has the chart's own 600 by 400.
    const std::unique_ptr<TGraphic> png = form->GetGraphPng(-1, 50);
    const test::DecodedPng d = Png(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 600);
    EXPECT_EQ(d.height, 400);
    const TColor window = ColorToRGB(clWindow);
    // The pixel at 1, 1 lies beside the corner, outside the plot, and so shows the background.
    EXPECT_EQ(d.R(1, 1), GetRValue(window));
    EXPECT_EQ(d.G(1, 1), GetGValue(window));
    EXPECT_EQ(d.B(1, 1), GetBValue(window));
    // If the two colours were equal, the pixel checks above could not tell which of them was
    // drawn.
    EXPECT_NE(ColorToRGB(clWindow), ColorToRGB(clBtnFace));
    EXPECT_EQ(SdsFiles(), sds);
    // The window colour is used for the image only, and the chart must have its own colour back
    // afterwards.
    EXPECT_EQ(form->MainChart->Color, clBtnFace);
    // The document takes the chart's 3D and legend settings.
    EXPECT_TRUE(chart_->View3D);
    EXPECT_EQ(chart_->Chart3dPercent, 42);
    EXPECT_FALSE(chart_->IntLegendVisible);

    // A chart colour the user chose is drawn as it is.
    form->MainChart->Color = static_cast<TColor>(0x00336699);
    const test::DecodedPng own = Png(form->GetGraphPng(300, 200));
    ASSERT_TRUE(own.ok);
    EXPECT_EQ(own.width, 300);
    EXPECT_EQ(own.R(1, 1), 0x99);
    EXPECT_EQ(own.G(1, 1), 0x66);
    EXPECT_EQ(own.B(1, 1), 0x33);
}

// The chart type 3 makes this a tile graph. The window's 42 percent is not copied into the
// document, which keeps its 7, whereas the line graph in the test before takes the setting over.
// The background is still the window colour.
TEST_F(ChartFormImagesTest, ATileGraphGetsItsPngAndLeavesTheDocumentAlone) {
    auto form = Form(sbLine, 3);
    chart_->Chart3dPercent = 7;
    form->MainChart->Chart3DPercent = 42;
    const test::DecodedPng d = Png(form->GetGraphPng(-1, -1));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 600);
    EXPECT_EQ(d.R(1, 1), GetRValue(ColorToRGB(clWindow)));
    EXPECT_EQ(chart_->Chart3dPercent, 7);
}

}  // namespace
}  // namespace sba
