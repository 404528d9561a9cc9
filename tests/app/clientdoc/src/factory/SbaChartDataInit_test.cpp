// The chart data's start-up: the classes by name with their constructors, the naming hooks, and
// the count that makes only the outermost calls work.
#include <gtest/gtest.h>

#include "CombinedFixture.h"
#include "SbaChartDataClasses.h"
#include "SbaChartDataInit.h"
#include "SbaCorrelateData.h"
#include "SbaOverlayData.h"

namespace sba {
namespace {

// Two initialisations need two finalisations: after the first the classes and hooks are still
// there, after the second they are gone.
TEST(ChartDataInit, CountedStartUpAndUnload) {
    ChartDataInitialize();
    ChartDataInitialize();
    ChartDataFinalize();
    EXPECT_NE(FindChartDataClass("TSba_OverlayData"), nullptr);
    EXPECT_EQ(FormatSeriesNameHook, &FormatSeriesName);
    ChartDataFinalize();
    EXPECT_EQ(FindChartDataClass("TSba_OverlayData"), nullptr);
    EXPECT_EQ(FindChartDataClass("TSba_CorrelateData"), nullptr);
    EXPECT_EQ(FormatSeriesNameHook, nullptr);
    EXPECT_EQ(FormatSeriesHintHook, nullptr);
    ChartDataFinalize();  // one too many does nothing
    // Shows that the surplus call left the count at zero. Had it gone to -1, this call would only
    // bring it back to 0 and the class would not be found.
    ChartDataInitialize();
    EXPECT_NE(FindChartDataClass("TSba_CorrelateData"), nullptr);
    ChartDataFinalize();
}

TEST(ChartDataInit, RegisteredInOrder) {
    test::TChartDataStartup startup;
    // The list is compared as a whole, so a class added, left out or moved in the registration
    // breaks this test.
    EXPECT_EQ(RegisteredChartDataClassNames(),
              (std::vector<std::string>{"TSba_ChartData", "TSba_CorrelateData", "TSba_OverlayData",
                                        "TSba_SingleChartData", "TSba_BreakdownData", "TSba_MultiDispData",
                                        "TSba_ExtDependData"}));
    for (const char* name : {"TSba_BreakdownData", "TSba_MultiDispData", "TSba_ExtDependData", "TSba_SingleChartData"})
        EXPECT_EQ(GetChartDataClass(name).Create()->ClassName(), name);
    auto breakdown = GetChartDataClass("TSba_BreakdownData").CreateFromCharts({new test::TFakeGraph("a")});
    EXPECT_EQ(breakdown->GetGraphCount(), 1);
    EXPECT_FALSE(breakdown->SeriesInfos.OwnsObjects());
}

TEST(ChartDataInit, ConstructorsByName) {
    test::TChartDataStartup startup;
    // The base class is registered and can be looked up, but making an object of it throws.
    EXPECT_THROW(GetChartDataClass("TSba_ChartData").Create(), ESba_ChartDataException);
    // GetChartDataClass throws for an unknown name, whereas FindChartDataClass in the first test
    // returns null.
    EXPECT_THROW(GetChartDataClass("TSba_MultiChartData"), EClassNotFound);

    const TChartDataClass& overlay = GetChartDataClass("TSba_OverlayData");
    auto made = overlay.CreateFromCharts({new test::TFakeGraph("a"), new test::TFakeGraph("b")});
    EXPECT_EQ(made->ClassName(), "TSba_OverlayData");
    EXPECT_EQ(made->GetGraphCount(), 2);
    // The series list made this way does not own its entries, so emptying it does not delete them.
    EXPECT_FALSE(made->SeriesInfos.OwnsObjects());

    const TChartDataClass& correlate = GetChartDataClass("TSba_CorrelateData");
    auto empty = correlate.Create();
    EXPECT_EQ(empty->GetTypeName(), "Correlate");
    EXPECT_EQ(empty->GetGraphCount(), 0);
    auto two = correlate.CreateFromCharts({new test::TFakeGraph("x"), new test::TFakeGraph("y")});
    // The state is 1 for a correlation built from two graphs.
    EXPECT_EQ(two->GetViewState(), 1);
}

}  // namespace
}  // namespace sba
