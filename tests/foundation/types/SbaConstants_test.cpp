/*
 * Checks the name tables of the constants: the display names, which one call fills and another
 * empties, and the key tables, read here without either call. The display names are shared by the
 * whole process, so a test that reads them first puts them in the state it needs.
 */
#include "SbaConstants.h"

#include <gtest/gtest.h>

#include "SbaTexts.h"

namespace sba {
namespace {

TEST(SbaConstants, UINamesAreFilledAtStartUpAndClearedAtUnload) {
    // Clears whatever filled the names before this test, so that the empty check holds in any test
    // order.
    FinalizeSbaConstants();
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "");
    InitSbaConstants();
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "Line (No Points)");
    EXPECT_STREQ(DisplayTypeKeys[sbNoPoints], "NoPoints");
    FinalizeSbaConstants();
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "");
    EXPECT_EQ(ValueTypeUINames[vtAvg], "");
}

TEST(SbaConstants, UINamesFollowTheTexts) {
    InitSbaConstants();
    // Listed by enumerator value, and needs DisplayTypeCount entries because the loop indexes it
    // unchecked.
    const char* display[] = {"None", "Line", "Point", "Bar", "Pie", "Grid", "Area", "Gantt", "Line (No Points)"};
    for (int i = 0; i < DisplayTypeCount; ++i) EXPECT_EQ(DisplayTypeUINames[i], display[i]) << i;
    const char* values[] = {"Minimum", "Maximum", "Average", "STD", "Count", "Sum"};
    for (int i = 0; i < ValueTypeCount; ++i) EXPECT_EQ(ValueTypeUINames[i], values[i]) << i;
    EXPECT_EQ(ValueTypeUINames[vtStd], LoadSbaText(65405));
    EXPECT_EQ(ValueTypeUINames[vtSum], LoadSbaText(65376));
}

TEST(SbaConstants, KeyTables) {
    EXPECT_STREQ(ChartTypeNames[0], "Simple");
    EXPECT_STREQ(ChartTypeNames[7], "ExtDepend");
    EXPECT_STREQ(DisplayTypeKeys[sbNone], "None");
    EXPECT_STREQ(DisplayTypeKeys[sbScatter], "Point");
    EXPECT_STREQ(ValueTypeKeys[vtStd], "Std");
    EXPECT_STREQ(ValueTypeKeys[vtSum], "Sum");
    EXPECT_STREQ(DimensionKindNames[3], "IdsDimension");
    EXPECT_STREQ(DimensionKindNames[6], "RelatedContinuous");
}

TEST(SbaConstants, IniFileExceptionCarriesItsMessage) {
    try {
        throw EIniFileException("bad section");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "bad section");
    }
}

}  // namespace
}  // namespace sba
