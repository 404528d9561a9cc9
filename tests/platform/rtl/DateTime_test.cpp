/*
 * Checks date and time values held as a double: whole days counted from 30 December 1899, with the
 * time of day as the fraction. Encoding and decoding are tested against each other and against
 * fixed day numbers, then range checks, weekdays, Unix time and format codes. Invalid input raises
 * EConvertError, except in the Try and Is functions, which answer false.
 */
#include "DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SysUtils.h"

namespace sba {

TEST(DateTime, EncodeDecodeRoundTrip) {
    EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 3, 1), 36586.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // The first and last dates allowed, a leap day in a century year that has one, and the end of
    // February in a century year that has none.
    struct Case { int y, m, d; } dates[] = {{1, 1, 1}, {1900, 2, 28}, {2000, 2, 29}, {2024, 12, 31}, {9999, 12, 31}};
    for (const auto& c : dates) {
        int y, m, d;
        DecodeDate(EncodeDate(c.y, c.m, c.d), y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
    int h, n, s, ms;
    DecodeTime(EncodeDate(2020, 5, 6) + EncodeTime(23, 59, 58, 999), h, n, s, ms);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(n, 59);
    EXPECT_EQ(s, 58);
    EXPECT_EQ(ms, 999);
    // The whole part -1 is 29 December 1899, and the fraction .25 still counts forward: a quarter
    // of a day is 6 hours.
    DecodeTime(-1.25, h, n, s, ms);  // a negative date's time counts from midnight
    EXPECT_EQ(h, 6);
}

TEST(DateTime, BadArgumentsRaise) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    TDateTime t;
    EXPECT_FALSE(TryEncodeDate(2023, 4, 31, t));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
}

// The dates of the years 1 to 9999 decode; a time outside them (a damaged file's) raises.
TEST(DateTime, DecodingATimeOutsideAnyDateRaises) {
    // The range includes first and stops just before end, so the last millisecond of 9999 is
    // accepted while end itself is not.
    const TDateTime first = EncodeDate(1, 1, 1), end = EncodeDate(9999, 12, 31) + 1;
    for (const TDateTime t : {first, end - 1.0 / MSecsPerDay, 0.0, 45000.25}) {
        int y = 0, m = 0, d = 0;
        EXPECT_TRUE(IsDateTime(t)) << t;
        EXPECT_NO_THROW(DecodeDate(t, y, m, d)) << t;
    }
    // NaN fails every ordered comparison, so a range check must be written to accept what is
    // inside rather than to reject what is outside.
    for (const TDateTime t : {first - 1e-9, end, 73333018518518518518.0, -1e300, std::nan(""),
                              std::numeric_limits<double>::infinity()}) {
        int y = 0, m = 0, d = 0, s = 0;
        EXPECT_FALSE(IsDateTime(t)) << t;
        EXPECT_THROW(DecodeDate(t, y, m, d), EConvertError) << t;
        EXPECT_THROW(DecodeTime(t, y, m, d, s), EConvertError) << t;
        EXPECT_THROW(FormatDateTime("hh:nn", t), EConvertError) << t;
    }
}

TEST(DateTime, WeekdayAndUnix) {
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 15)), 3);  // Tuesday
    EXPECT_EQ(DayOfWeek(-1.0), 6);
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
    // One and a half days of seconds: 25569 + 1.5 = 25570.5.
    EXPECT_DOUBLE_EQ(UnixToDateTime(86400 + 43200), 25570.5);
    EXPECT_EQ(DateTimeToUnix(EncodeDate(2001, 9, 9) + EncodeTime(1, 46, 40, 0)), 1000000000);
    TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_DOUBLE_EQ(Date(), static_cast<double>(static_cast<int64_t>(Date())));
}

TEST(FormatDateTime, Codes) {
    TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // The code mm means minutes after an hour code and the month elsewhere: "hh:mm" gives 14:07,
    // "yyyy-mm-dd" gives 03. An am/pm code switches the hours to twelve and sets the case of the
    // marker.
    struct Case { const char* fmt; const char* out; } cases[] = {
        {"hh:nn:ss", "14:07:09"}, {"h:n:s", "14:7:9"}, {"yyyy-mm-dd", "2024-03-05"}, {"d/m/yy", "5/3/24"},
        {"dd.mm.yyyy hh:nn:ss.zzz", "05.03.2024 14:07:09.045"}, {"ddd dddd", "Tue Tuesday"},
        {"mmm mmmm", "Mar March"}, {"hh:mm", "14:07"}, {"h:nn am/pm", "2:07 pm"}, {"h:nn AMPM", "2:07 PM"},
        {"hh a/p", "02 p"}, {"'at' hh\"h\"", "at 14h"}, {"z", "45"}, {"c", "3/5/2024 2:07:09 PM"},
        {"ddddd", "3/5/2024"}, {"t", "2:07 PM"}, {"tt", "2:07:09 PM"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, t), c.out) << c.fmt;
    // At midnight exactly, the "c" format leaves the time out.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "3/5/2024");
    EXPECT_EQ(FormatDateTime("", EncodeDate(2024, 3, 5)), "3/5/2024");
    // In a format, / and : stand for the separators passed in, here a point and a dash.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, '.', '-'), "05.03.2024 14-07");
    // The value is less than a hundredth of a millisecond short of midnight. Rounding up would
    // give a 24th hour, so the last second of the day is expected.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", EncodeTime(0, 0, 0, 0) + 0.9999999999), "23:59:59");
}

}  // namespace sba
