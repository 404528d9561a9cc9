/*
 * Starts and stops the foundation layer and checks which steps run, in what order, and what they
 * leave in the global settings. The fixture records step names through an observer; the tests
 * split them by their "init: " and "done: " prefixes and compare the globals with expected values.
 * The globals, the regional settings and the observer belong to the whole process, so the fixture
 * finalizes and resets around each test.
 */
#include "FoundationInit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "PrivateInstallation.h"
#include "Profile.h"
#include "RegionalSettings.h"
#include "SbaConstants.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

class FoundationInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Finalizing before the observer is set keeps steps left over from an earlier state out of
        // this test's list.
        FoundationFinalize();
        RegionalSettings().Reset();
        std::filesystem::create_directories(dir_.file("data"));
        SetFoundationStepObserver([this](const std::string& step) { steps.push_back(step); });
    }
    void TearDown() override {
        FoundationFinalize();
        // The observer captures this, so it must be cleared before the fixture is destroyed. The
        // finalize above still runs with it set.
        SetFoundationStepObserver(nullptr);
        RegionalSettings().Reset();
    }
    std::vector<std::string> Filter(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& s : steps)
            if (s.rfind(prefix, 0) == 0) out.push_back(s.substr(prefix.size()));
        return out;
    }
    void WriteGeneralSettings(const std::string& text) { dir_.write("data/GeneralSettings.txt", text); }

    test::TPrivateInstallation install_;
    // Refers to a member of install_, so it must stay declared after it.
    const test::TempDir& dir_ = install_.Dir;
    test::ScopedEnv trace_{"ANALYSIS_LOG_FILE", std::nullopt};
    std::vector<std::string> steps;
};

TEST_F(FoundationInitTest, StepsRunInOrderAndUnloadInReverse) {
    FoundationInitialize();
    EXPECT_TRUE(FoundationInitialized());
    const std::vector<std::string> expected = {
        "texts",          "trace logger", "settings log",          "list delimiter", "os name",
        "decimal point",  "general settings", "product name",     "alternative delimiter", "scramble table",
        "install mode",   "double-byte dialog fix",
    };
    EXPECT_EQ(Filter("init: "), expected);
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "Line (No Points)");
    EXPECT_EQ(OSName, "WIN 2000");
    EXPECT_EQ(ListDelimiter, ',');
    EXPECT_EQ(DecimalChar, '.');
    EXPECT_EQ(ProductRegName, "Stormbench");

    FoundationFinalize();
    EXPECT_FALSE(FoundationInitialized());
    // Twelve steps start up but only three report on the way down, in the opposite order to their
    // start.
    EXPECT_EQ(Filter("done: "), (std::vector<std::string>{"settings", "trace logger", "texts"}));
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "");
    EXPECT_EQ(OSName, "");
    EXPECT_EQ(ListDelimiter, ' ');
    EXPECT_EQ(DecimalChar, ' ');
}

TEST_F(FoundationInitTest, InitialiseTwiceRunsOnce) {
    FoundationInitialize();
    const size_t n = steps.size();
    FoundationInitialize();
    EXPECT_EQ(steps.size(), n);
    FoundationFinalize();
    FoundationFinalize();
    EXPECT_EQ(Filter("done: ").size(), 3u);
}

TEST_F(FoundationInitTest, SecondStartReadsTheSettingsAnew) {
    WriteGeneralSettings("[IniFileSettings]\nDelStr=|\n[HTML report]\nChartWidth=100\n[General]\nProductRegName=One\n");
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    FoundationInitialize();
    EXPECT_EQ(DelStr, "|");
    EXPECT_EQ(ChartWidth, 100);
    EXPECT_EQ(ProductRegName, "One");
    EXPECT_EQ(DecimalChar, ',');
    FoundationFinalize();

    WriteGeneralSettings("[HTML report]\nChartWidth=200\n[General]\nProductRegName=Two\n");
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", "."));
    FoundationInitialize();
    // The second file has no DelStr, so the default must come back here instead of the "|" left
    // from the first start.
    EXPECT_EQ(DelStr, "<#>");
    EXPECT_EQ(ChartWidth, 200);
    EXPECT_EQ(ProductRegName, "Two");
    EXPECT_EQ(DecimalChar, '.');
}

}  // namespace
}  // namespace sba
