/*
 * Checks how chart text picks a font family, turns font sizes into pixel heights and measures
 * strings. The last test compares the kit's own measuring calls with the chart functions after the
 * install call.
 */
#include <gtest/gtest.h>

#include "ChartText.h"

namespace sba {
namespace {

TEST(ChartText, FontNamesResolveToDejaVu) {
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {{"MS Sans Serif", "DejaVu Sans"}, {"Tahoma", "DejaVu Sans"},         {"Arial", "DejaVu Sans"},
                 {"Courier New", "DejaVu Sans Mono"}, {"No Such Font", "DejaVu Sans"}, {"", "DejaVu Sans"}};
    for (const Case& k : cases) {
        TFont f;
        f.Name = k.name;
        EXPECT_EQ(ResolvedFontFamily(f), k.family) << k.name;
    }
}

TEST(ChartText, SizesInPointsAndPixels) {
    TFont f;
    f.Size = 14;
    // 14 points at 96 dots per inch is 14 * 96 / 72 = 18.67, which rounds to 19.
    EXPECT_EQ(FontPixelHeight(f), 19);
    // A negative Height gives the pixel height directly, so -13 means 13 pixels.
    f.Height = -13;
    EXPECT_EQ(FontPixelHeight(f), 13);
    const TTextExtent one = ChartTextExtent("Ag", f), two = ChartTextExtent("Ag\nAg", f);
    EXPECT_GE(one.Height, 13);
    EXPECT_GE(two.Height, 2 * one.Height - 1);
    TFont bold = f;
    bold.Style = fsBold;
    EXPECT_GT(ChartTextExtent("Measurement", bold).Width, ChartTextExtent("Measurement", f).Width);
    EXPECT_EQ(ChartTextExtent("", f).Width, 0);
    // UTF-8 text measures without breaking.
    EXPECT_GT(ChartTextExtent("ÄÖ€", f).Width, 0);
}

TEST(ChartText, InstalledIntoTheKit) {
    InstallChartTextMetrics();
    TFont f;
    f.Height = -11;
    EXPECT_EQ(TextWidth("Elapsed scenario time", f), ChartTextExtent("Elapsed scenario time", f).Width);
    EXPECT_EQ(TextHeight("Ag", f), ChartTextExtent("Ag", f).Height);
    // Takes the installed metrics out again so that later tests don't measure through them.
    SetTextMetrics(nullptr);
}

}  // namespace
}  // namespace sba
