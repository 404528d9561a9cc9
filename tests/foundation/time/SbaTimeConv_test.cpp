/*
 * Checks conversions between scenario seconds, clock texts, Unix seconds and date-time values
 * counted in days. A scenario start of 0 means relative time, and any other start makes the result
 * a calendar date, optionally shifted by the time zone bias. The zone comes from the TZ variable,
 * which the tests set themselves, and the cached conversions need InitTimeZoneCache to run after
 * that. The tests of clock texts also depend on the regional time separator.
 */
#include "SbaTimeConv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "RegionalSettings.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// Date-time values count days, so dividing by these turns seconds and milliseconds into fractions
// of a day.
constexpr double Day = 86400.0;
constexpr double MsDay = 86400000.0;

TEST(DurationAndClockText, Examples) {
    struct Case {
        int32_t seconds;
        const char* duration;
        const char* clock;
    };
    // Zero parts are left out of the duration and the last part is joined with "and": 90061 is
    // 86400 + 3600 + 60 + 1. The clock text puts a zero before hour counts of three digits too, so
    // 100 hours read "0100".
    const Case cases[] = {
        {0, "0 seconds.", "000:00:00"},
        {1, "1 second.", "000:00:01"},
        {61, "1 minute and 1 second.", "000:01:01"},
        {3600, "1 hour.", "001:00:00"},
        {3725, "1 hour, 2 minutes and 5 seconds.", "001:02:05"},
        {86399, "23 hours, 59 minutes and 59 seconds.", "023:59:59"},
        {86400, "1 day.", "024:00:00"},
        {86401, "1 day and 1 second.", "024:00:01"},
        {90061, "1 day, 1 hour, 1 minute and 1 second.", "025:01:01"},
        {172800 + 120, "2 days and 2 minutes.", "048:02:00"},
        {360000, "4 days and 4 hours.", "0100:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationToText(c.seconds), c.duration) << c.seconds;
        EXPECT_EQ(SecondsToClockText(c.seconds), c.clock) << c.seconds;
    }
}

TEST(DurationAndClockText, LongAndFractionalClockTexts) {
    // 360000 hours and more lose the leading zero.
    EXPECT_EQ(SecondsToClockText(360000.0 * 3600 + 61), "360000:01:01");
    // One hour below that limit, so the leading zero is still there.
    EXPECT_EQ(SecondsToClockText(359999.0 * 3600), "0359999:00:00");
    EXPECT_EQ(SecondsToClockText(59.9), "000:00:59");
    // Negative and not-a-number inputs both give the zero text instead of an undefined integer
    // conversion.
    EXPECT_EQ(SecondsToClockText(-5), "000:00:00");
    EXPECT_EQ(SecondsToClockText(std::nan("")), "000:00:00");
    // The hours shown are 9e18 seconds divided by 3600, which still fits a signed 64-bit integer.
    EXPECT_EQ(SecondsToClockText(1e300), "2500000000000000:00:00");  // clamped, no overflow
}

TEST(DurationAndClockText, LimitClockTextCutsMinutesAndSeconds) {
    // Minutes and seconds are each cut to 59 with no carry, so "012:75:99" keeps its 12 hours.
    // Texts without a seconds field come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"012:75:99", "012:59:59"}, {"000:05:09", "000:05:09"}, {"1234:60:00", "1234:59:00"},
        {"012:59", "012:59"}, {"", ""},
    };
    for (const auto& [text, limited] : cases) EXPECT_EQ(LimitClockText(text), limited) << text;
}

TEST(DurationAndClockText, RegionalTimeSeparator) {
    RegionalSettings().SetTimeSeparator('.');
    EXPECT_EQ(SecondsToClockText(3725), "001.02.05");
    EXPECT_EQ(SecondsToClockText(90061), "025:01.01");  // ":" always follows the hour count of long times
    int32_t h = 0, m = 0, s = 0;
    ParseTimeText("1.02.05", h, m, s);
    EXPECT_EQ(h * 3600 + m * 60 + s, 3725);
    // With '.' as separator, ':' is no longer accepted on input, although long clock texts still
    // contain one.
    EXPECT_THROW(ParseTimeText("1:02", h, m, s), EConvertError);
    // The separator is shared state; without this, later tests that expect ':' would fail.
    RegionalSettings().Reset();
}

TEST(ScenarioSecondsToDateTime, RelativeTimesKeepMilliseconds) {
    // Start 0 gives a bare fraction of a day with no calendar offset; the quarter second must
    // survive as 250 ms.
    EXPECT_NEAR(ScenarioSecondsToDateTime(0, false, 90.25f), 90 / Day + 250 / MsDay, 1e-12);
    EXPECT_DOUBLE_EQ(ScenarioSecondsToDateTime(0, false, 3600.0f), 3600 / Day);
}

TEST(ScenarioSecondsToDateTime, NegativeSecondsGiveZero) {
    // Negative seconds give plain 0 even with a calendar start, not the start date.
    for (int32_t start : {0, 1000000000})
        for (bool tz : {false, true}) EXPECT_EQ(ScenarioSecondsToDateTime(start, tz, -0.5f), 0.0);
}

TEST(ScenarioSecondsToDateTime, AbsoluteTimesInSixtyFourBits) {
    test::ScopedEnv tz("TZ", "UTC");
    EXPECT_NEAR(ScenarioSecondsToDateTime(1000000000, false, 10.0f), UnixDateDelta + 1000000010 / Day, 1e-9);
    // A start near the end of the 32-bit range plus a scenario time passes 2038 without wrapping.
    const int32_t start = 2147480000;
    // The start is 3647 below the 32-bit maximum, so adding 10000 would wrap in 32-bit arithmetic
    // and land before 1970.
    EXPECT_NEAR(ScenarioSecondsToDateTime(start, true, 10000.0f), UnixDateDelta + (2147480000.0 + 10000) / Day, 1e-9);
    EXPECT_GT(ScenarioSecondsToDateTime(start, false, 10000.0f), UnixDateDelta + 24855.0);
}

TEST(ScenarioSecondsToDateTime, StandardBiasOnlyWhenAsked) {
    test::ScopedEnv tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    const double plain = ScenarioSecondsToDateTime(1000000000, false, 0.0f);
    // The start falls in September 2001, when this zone's rule has daylight time in force. The
    // shift is still the standard 300 minutes, not 240.
    EXPECT_NEAR(ScenarioSecondsToDateTime(1000000000, true, 0.0f), plain - 300 * 60 / Day, 1e-9);
}

TEST(ScenarioSecondsToDateTime, TooLongForCalendarTime) {
    try {
        ScenarioSecondsToDateTime(1000000000, false, 2592001.0f);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Scenarion runs too long to support time dimension");
    }
    // The limit of 2592000 seconds, 30 days, is itself allowed, and it applies only to calendar
    // times: the next line passes a longer relative one.
    EXPECT_NO_THROW(ScenarioSecondsToDateTime(1000000000, false, 2592000.0f));
    EXPECT_NO_THROW(ScenarioSecondsToDateTime(0, false, 5000000.0f));
    InitTimeZoneCache();
    EXPECT_THROW(ScenarioSecondsToDateTimeCached(1000000000, false, 2600000.0f), Exception);
}

TEST(ElapsedSecondsToDateTime, MillisecondsAreTruncated) {
    struct Case {
        float seconds;
        double ms;
    };
    // 0.0004 seconds are 0.4 ms, which are cut to 0, not rounded.
    const Case cases[] = {{0.5f, 500}, {0.05f, 50}, {0.0004f, 0}, {3661.25f, 3661250}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_NEAR(ElapsedSecondsToDateTime(c.seconds), c.ms / MsDay, 1e-13) << c.seconds;
    EXPECT_EQ(ElapsedSecondsToDateTime(std::nanf("")), 0.0);
    EXPECT_EQ(ScenarioSecondsToDateTime(0, false, std::nanf("")), 0.0);
}

TEST(ParseTimeText, FieldsFromTheRight) {
    struct Case {
        const char* text;
        int32_t h, m, s;
    };
    const Case cases[] = {{"5", 0, 0, 5},       {"2:05", 0, 2, 5},   {"1:2:3", 1, 2, 3},
                          {"100:00:00", 100, 0, 0}, {"007:08:09", 7, 8, 9}, {"0:0:75", 0, 0, 75}};
    for (const Case& c : cases) {
        // Starting at -1 shows that fields missing from the text are set to 0. Values above 59 are
        // taken as they stand, so "0:0:75" gives 75 seconds.
        int32_t h = -1, m = -1, s = -1;
        ParseTimeText(c.text, h, m, s);
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(s, c.s) << c.text;
    }
}

TEST(ParseTimeText, BadFieldsRaise) {
    // Covers empty fields, a fourth field, the '$' hexadecimal form, a fraction and a number too
    // large for 32 bits.
    for (const char* text : {"", "1::2", "a:1", ":5", "1:2:3:4", "$10", "1.5", "99999999999"}) {
        int32_t h, m, s;
        EXPECT_THROW(ParseTimeText(text, h, m, s), EConvertError) << text;
    }
}

TEST(TimeTextToSeconds, SumsAndRefusesOverflow) {
    EXPECT_EQ(TimeTextToSeconds("1:02:05"), 3725.0f);
    EXPECT_EQ(TimeTextToSeconds("45"), 45.0f);
    // 596523 * 3600 + 14 * 60 + 7 is 2147483647, the largest 32-bit value, and one more second
    // must raise. Both sums look the same as a float, so the check has to happen on integers.
    EXPECT_EQ(TimeTextToSeconds("596523:14:07"), 2147483647.0f);
    EXPECT_THROW(TimeTextToSeconds("596523:14:08"), EConvertError);
    EXPECT_THROW(TimeTextToSeconds("999999:00:00"), EConvertError);
}

TEST(TimeZoneBias, FromTheTimeZoneDatabase) {
    {
        test::ScopedEnv tz("TZ", "UTC");
        EXPECT_EQ(GetTimeZoneBiasSeconds(false), 0);
        EXPECT_EQ(GetTimeZoneBiasSeconds(true), 0);
    }
    {
        test::ScopedEnv tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
        // The bias is what must be added to local time to get UTC, so zones west of Greenwich are
        // positive: 5 hours are 18000 seconds, and 4 hours in daylight time 14400.
        EXPECT_EQ(GetTimeZoneBiasSeconds(false), 18000);
        EXPECT_EQ(GetTimeZoneBiasSeconds(true), 14400);
    }
    {
        test::ScopedEnv tz("TZ", "JST-9");
        // This zone has no daylight rule, so both calls give the same bias.
        EXPECT_EQ(GetTimeZoneBiasSeconds(false), -32400);
        EXPECT_EQ(GetTimeZoneBiasSeconds(true), -32400);
    }
}

TEST(TimeZoneBias, MachineBiasStandsForThisMachine) {
    test::ScopedEnv tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // MachineBias is a marker that is replaced by the machine's own bias, here 18000. The last
    // argument chooses the direction: false adds the bias, true subtracts it.
    EXPECT_EQ(ApplyTimeZoneBias(1000, MachineBias, false), 1000 + 18000);
    EXPECT_EQ(ApplyTimeZoneBias(1000, MachineBias, true), 1000 - 18000);
    EXPECT_EQ(ApplyTimeZoneBias(1000, 3600, false), 4600);
    EXPECT_EQ(ApplyTimeZoneBias(1000, 3600, true), -2600);
    EXPECT_EQ(ApplyTimeZoneBias(1000, 0, true), 1000);
}

TEST(DateTimeToUnixSeconds, RoundsToTheNearestSecond) {
    // 25569 is the day number of 1 January 1970 when days are counted from 30 December 1899.
    EXPECT_EQ(DateTimeToUnixSeconds(25569.0), 0);
    EXPECT_EQ(DateTimeToUnixSeconds(25569.5), 43200);
    EXPECT_EQ(DateTimeToUnixSeconds(25569.0 + 1.4 / Day), 1);
    EXPECT_EQ(DateTimeToUnixSeconds(25569.0 + 1.6 / Day), 2);
    EXPECT_EQ(DateTimeToUnixSeconds(25568.0), -86400);
    // This result is above the signed 32-bit maximum, so the return type must be wider.
    EXPECT_EQ(DateTimeToUnixSeconds(25569.0 + 4102444800.0 / Day), 4102444800LL);
}

TEST(CachedConversions, FollowTheCacheAndInvertEachOther) {
    test::ScopedEnv tz("TZ", "EST5EDT,M3.2.0,M11.1.0");
    // Has to follow the TZ change, because the cached conversions use the bias stored here.
    InitTimeZoneCache();
    const int32_t start = 1000000000;
    const double withTz = ScenarioSecondsToDateTimeCached(start, true, 10.5f);
    EXPECT_NEAR(withTz, UnixDateDelta + (start - 18000) / Day + 10.5 / Day, 1e-9);
    EXPECT_NEAR(ScenarioSecondsToDateTimeCached(start, false, 10.5f), UnixDateDelta + start / Day + 10.5 / Day, 1e-9);
    EXPECT_NEAR(DateTimeToScenarioSecondsCached(start, true, withTz), 10.5f, 1e-3);
    // With start 0 the time zone flag has no effect: 43200 seconds are half a day.
    EXPECT_DOUBLE_EQ(ScenarioSecondsToDateTimeCached(0, true, 43200.0f), 0.5);
    EXPECT_FLOAT_EQ(DateTimeToScenarioSecondsCached(0, true, 0.5), 43200.0f);
    EXPECT_EQ(ScenarioSecondsToDateTimeCached(start, true, -1.0f), 0.0);
}

}  // namespace
}  // namespace sba
