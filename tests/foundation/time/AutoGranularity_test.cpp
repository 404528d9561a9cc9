#include "AutoGranularity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "Registry.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(GranularityForDuration, DurationTable) {
    struct Case { int32_t duration; float granularity; };
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), 1}, {-100, 1}, {0, 1}, {1, 1}, {58, 1},
        {59, 2},        {100, 2},      {115, 2},      {116, 4},     {174, 4},
        {232, 4},       {233, 8},      {464, 16},     {600, 16},    {3600, 64},
        {86400, 2048},  {475135, 8192}, {475136, 16384}, {1000000, 16384},
        {std::numeric_limits<int32_t>::max(), 16384},
    };
    for (const Case& c : cases) EXPECT_EQ(GranularityForDuration(c.duration), c.granularity) << c.duration;
}

class AutoGranularityTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeSettingsIniFiles();
        ResultSize = 0;
    }
    void TearDown() override {
        FreeSettingsIniFiles();
        ResultSize = 0;
    }

    // A data directory named in the registry, holding these general settings.
    void UseSettings(const std::string& text) {
        dir.write("data/GeneralSettings.txt", text);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", dir.file("data"));
        GetGeneralSettingsIni(true);
    }

    test::TempDir dir;
    test::ScopedEnv registry{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv home{"SBA_HOME", dir.file("home/bin")};
};

TEST_F(AutoGranularityTest, WithoutSettingsFile) {
    std::filesystem::create_directories(dir.file("home/bin"));
    ASSERT_EQ(GetDataPath(), "");
    EXPECT_EQ(GetAutoGranularity(3600), 5);  // 10 MB is at least the unmeasured size 0
    ResultSize = int64_t{10} << 20;
    EXPECT_EQ(GetAutoGranularity(3600), 5);
    // Larger: the default intervals (0 < d < 1) never match, so MaxBaseGranularity's default.
    ResultSize = (int64_t{10} << 20) + 1;
    EXPECT_EQ(GetAutoGranularity(3600), 1);
}

TEST_F(AutoGranularityTest, IntervalsOfTheSettings) {
    UseSettings(
        "[General]\n"
        "StartAutoGranularity=4096\n"
        "GIntervalNumber=3\n"
        "MaxBaseGranularity=600\n"
        "[GranInterval0]\nStartInt=0\nEndInt=3600\nIntVal=15\n"
        "[GranInterval1]\nStartInt=1000\nEndInt=86400\nIntVal=60\n"
        "[GranInterval2]\nStartInt=86400\nEndInt=864000\nIntVal=300\n"
        "[GranInterval3]\nStartInt=0\nEndInt=100000000\nIntVal=7\n");

    // 4096 MB is 2^32 bytes: computed in 64 bits, a result of exactly that size still gets 5.
    ResultSize = int64_t{1} << 32;
    EXPECT_EQ(GetAutoGranularity(100), 5);
    ResultSize = int64_t{5} << 30;

    struct Case { int32_t duration; int32_t granularity; };
    const Case cases[] = {
        {0, 600},        // equal to StartInt: no match
        {1, 15},
        {2000, 15},      // the first matching interval wins
        {3600, 60},      // equal to EndInt of the first interval
        {86400, 600},    // equal to both bounds of the neighbours
        {86401, 300},
        {864000, 600},
        {5000000, 600},  // only the first GIntervalNumber sections count
        {-5, 600},
    };
    for (const Case& c : cases) EXPECT_EQ(GetAutoGranularity(c.duration), c.granularity) << c.duration;
}

TEST_F(AutoGranularityTest, MissingIntervalSectionsUseTheirDefaults) {
    UseSettings("[General]\nStartAutoGranularity=1\nGIntervalNumber=2\n[GranInterval1]\nEndInt=50\n");
    ResultSize = int64_t{2} << 20;
    EXPECT_EQ(GetAutoGranularity(10), 1);   // interval 1: 0 < 10 < 50, IntVal default 1
    EXPECT_EQ(GetAutoGranularity(50), 1);   // no match: MaxBaseGranularity default 1
    UseSettings("[General]\nStartAutoGranularity=1\nGIntervalNumber=2\nMaxBaseGranularity=9\n"
                "[GranInterval1]\nEndInt=50\nIntVal=3\n");
    EXPECT_EQ(GetAutoGranularity(10), 3);
    EXPECT_EQ(GetAutoGranularity(50), 9);
    EXPECT_EQ(GetAutoGranularity(0), 9);
}

}  // namespace
}  // namespace sba
