/*
 * Checks memory figures, version, locale and time zone data. Memory is parsed first from fixed
 * texts, where the results can be computed, and then read from the running machine, where only a
 * positive total is certain. The zone test sets TZ for each case and compares the offsets with a
 * table.
 */
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TimeZone.h"

namespace sba {
namespace {

TEST(SystemInfo, MemInfo) {
    TMemoryStatus s;
    ASSERT_TRUE(ParseMemInfo("MemTotal:       1000 kB\nMemFree:  100 kB\nMemAvailable:   400 kB\n"
                             "SwapTotal: 50 kB\nSwapFree: 20 kB\n",
                             s));
    EXPECT_EQ(s.TotalPhys, 1024000u);
    EXPECT_EQ(s.AvailPhys, 409600u);
    // The page file figures add memory and swap: 1000 + 50 kB in total, 400 + 20 kB available.
    EXPECT_EQ(s.TotalPageFile, 1050u * 1024);
    EXPECT_EQ(s.AvailPageFile, 420u * 1024);
    ASSERT_TRUE(ParseMemInfo("MemTotal: 10 kB\nMemFree: 3 kB\n", s));  // older kernels
    // Without MemAvailable the free figure stands in, and absent swap lines count as zero.
    EXPECT_EQ(s.AvailPageFile, 3u * 1024);
    EXPECT_FALSE(ParseMemInfo("", s));
    EXPECT_FALSE(ParseMemInfo("garbage\n", s));
    ASSERT_TRUE(GetMemoryStatus(s));
    EXPECT_GT(s.TotalPhys, 0u);
}

TEST(SystemInfo, VersionLanguageAndLocale) {
    const TOSVersionInfo v = GetVersionInfo();
    EXPECT_EQ(v.PlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(v.MajorVersion, 6);
    EXPECT_FALSE(IsDoubleByteSystem());
    EXPECT_EQ(GetThreadLocale(), 1033u);
    SetThreadLocale(1041);
    EXPECT_EQ(GetThreadLocale(), 1041u);
    // The changed locale would outlast this test, so the starting value is put back.
    SetThreadLocale(1033);
}

TEST(TimeZone, Zones) {
    struct Case {
        const char* tz;
        int32_t bias, daylightBias, code;
    };
    // Bias is the minutes to add to local time to get UTC, so nine hours ahead gives -540.
    const Case cases[] = {
        {"UTC", 0, 0, TIME_ZONE_ID_UNKNOWN},
        {"JST-9", -540, 0, TIME_ZONE_ID_UNKNOWN},
        {"IST-5:30", -330, 0, TIME_ZONE_ID_UNKNOWN},
        {"EST5EDT,M3.2.0,M11.1.0", 300, -60, -2},       // standard or daylight by the date
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, -2},  // daylight around the new year
    };
    for (const Case& c : cases) {
        test::ScopedEnv tz("TZ", c.tz);
        TTimeZoneInformation info;
        const int32_t code = GetTimeZoneInformation(info);
        EXPECT_EQ(info.Bias, c.bias) << c.tz;
        EXPECT_EQ(info.DaylightBias, c.daylightBias) << c.tz;
        EXPECT_EQ(info.StandardBias, 0) << c.tz;
        if (c.code == -2)
            EXPECT_TRUE(code == TIME_ZONE_ID_STANDARD || code == TIME_ZONE_ID_DAYLIGHT) << c.tz;
        else
            EXPECT_EQ(code, c.code) << c.tz;
    }
}

}  // namespace
}  // namespace sba
