/*
 * Converts between calendar dates, clock times, Unix seconds and a TDateTime, which counts days
 * from 1899-12-30 with the time of day as its fraction. Dates pass through a day count based on
 * 1970, and UnixDateDelta shifts between the two bases. The decoders refuse values outside years 1
 * to 9999 before they cast or divide anything. FormatDateTime decodes a value once into a
 * Formatter, whose Run then reads the format from left to right and appends to out.
 */
#include "DateTime.h"

#include <cmath>
#include <ctime>

#include "Rounding.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last in its year.
    y -= m <= 2;
    // Rounds down for negative years as well; plain division would round towards zero. An era is
    // 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0, and (153 * month + 2) / 5 gives the days before each: 0, 31, 61
    // and so on. For 1970-01-01 the month is 10 and doy is 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Makes 1970-01-01 day 0: era 4 gives 584388, doe is 135080, and their sum is 719468.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras and March-based years.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 145999 and so stays in year 399 instead of spilling into year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Day 306 gives month 10, which is January, and day 1; the year then goes up by one for
    // January and February.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Milliseconds of the day part; the time of a negative date counts forward from midnight too.
int64_t MillisecondsOfDay(TDateTime t) {
    // The sign belongs to the day only: -1.25 is day -1 at 06:00, as its fraction counts as 0.25.
    double frac = std::fabs(t - std::trunc(t));
    int64_t ms = RoundHalfEven(static_cast<long double>(frac) * MSecsPerDay);
    // A fraction just below 1 can round up to a full day, which would decode as hour 24; it
    // becomes 23:59:59.999.
    if (ms >= static_cast<int64_t>(MSecsPerDay)) ms = static_cast<int64_t>(MSecsPerDay) - 1;
    return ms;
}

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The / and : in these are codes too: Run replaces them with dateSep and timeSep.
const char* const kShortDateFormat = "m/d/yyyy";
const char* const kLongDateFormat = "dddd, mmmm d, yyyy";
const char* const kShortTimeFormat = "h:nn AMPM";
const char* const kLongTimeFormat = "h:nn:ss AMPM";

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// FormatDateTime fills this by position, so the order of the fields has to match its initializer.
struct Formatter {
    TDateTime t;
    char dateSep, timeSep;
    int year, month, day, hour, minute, second, msec;
    std::string out;
    int depth = 0;

    bool HasAmPm(const std::string& f) const {
        std::string u = UpperCase(f);
        return u.find("AM/PM") != std::string::npos || u.find("A/P") != std::string::npos ||
               u.find("AMPM") != std::string::npos;
    }

    void Run(const std::string& f) {
        // The formats above contain no code that calls Run again, so nesting stops at 2. The limit
        // guards against a constant that comes to refer to itself.
        if (++depth > 3) { --depth; return; }
        // Looked up ahead, because the hour usually comes before its am/pm marker. A nested Run
        // decides this from its own format.
        const bool twelve = HasAmPm(f);
        bool lastWasHour = false;
        size_t i = 0;
        const size_t n = f.size();
        auto count = [&](char c) {
            size_t k = 0;
            while (i + k < n && (f[i + k] == c || f[i + k] == (c ^ 0x20))) ++k;
            return k;
        };
        while (i < n) {
            char c = f[i];
            char lc = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
            if (c == '"' || c == '\'') {
                size_t close = f.find(c, i + 1);
                // An unclosed quote takes the rest of the format.
                if (close == std::string::npos) close = n;
                out.append(f, i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            if (lc == 'a') {
                std::string rest = UpperCase(f.substr(i, 5));
                if (rest.rfind("AM/PM", 0) == 0) {
                    std::string v = hour < 12 ? "am" : "pm";
                    // The case of the first letter decides: "am/pm" gives "pm", "AM/PM" gives
                    // "PM". The AMPM form below is upper case either way.
                    out += (f[i] == 'A') ? UpperCase(v) : v;
                    i += 5;
                } else if (rest.rfind("A/P", 0) == 0) {
                    std::string v = hour < 12 ? "a" : "p";
                    out += (f[i] == 'A') ? UpperCase(v) : v;
                    i += 3;
                } else if (rest.rfind("AMPM", 0) == 0) {
                    out += hour < 12 ? "AM" : "PM";
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                continue;
            }
            switch (lc) {
            case 'y': {
                size_t k = count('y');
                // One or two letters give 2005 as "05"; more give the full year without padding.
                out += k <= 2 ? Two(year % 100) : std::to_string(year);
                i += k;
                break;
            }
            case 'm': {
                size_t k = count('m');
                // Straight after an hour, m or mm is the minute: "h:mm" at 9:05 gives "9:05".
                // Three or more letters still give a month name.
                if (lastWasHour && k <= 2) {
                    out += k == 1 ? std::to_string(minute) : Two(minute);
                } else if (k == 1) out += std::to_string(month);
                else if (k == 2) out += Two(month);
                else if (k == 3) out += kShortMonths[month - 1];
                else out += kLongMonths[month - 1];
                i += k;
                lastWasHour = false;
                break;
            }
            case 'd': {
                size_t k = count('d');
                int dow = DayOfWeek(t) - 1;
                if (k == 1) out += std::to_string(day);
                else if (k == 2) out += Two(day);
                else if (k == 3) out += kShortDays[dow];
                else if (k == 4) out += kLongDays[dow];
                else if (k == 5) Run(kShortDateFormat);
                else Run(kLongDateFormat);
                i += k;
                break;
            }
            case 'h': {
                size_t k = count('h');
                int h = hour;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (twelve) { h = hour % 12; if (h == 0) h = 12; }
                out += k == 1 ? std::to_string(h) : Two(h);
                i += k;
                lastWasHour = true;
                // Skips the reset after the switch, so that a following m is read as the minute.
                continue;
            }
            case 'n': {
                size_t k = count('n');
                out += k == 1 ? std::to_string(minute) : Two(minute);
                i += k;
                break;
            }
            case 's': {
                size_t k = count('s');
                out += k == 1 ? std::to_string(second) : Two(second);
                i += k;
                break;
            }
            case 'z': {
                size_t k = count('z');
                if (k >= 3) {
                    std::string z = std::to_string(msec);
                    // 7 ms gives "007". msec is at most 999, so the padding length can't go below
                    // zero.
                    out += std::string(3 - z.size(), '0') + z;
                } else {
                    out += std::to_string(msec);
                }
                i += k;
                break;
            }
            case 't': {
                size_t k = count('t');
                Run(k == 1 ? kShortTimeFormat : kLongTimeFormat);
                i += k;
                break;
            }
            case 'c': {
                Run(kShortDateFormat);
                // At exact midnight the time is left out.
                if (hour || minute || second || msec) {
                    out += ' ';
                    Run(kLongTimeFormat);
                }
                ++i;
                break;
            }
            case '/': out += dateSep; ++i; continue;
            case ':': out += timeSep; ++i; continue;
            default:
                // Literals between an hour and "m" keep "m" a minute.
                out += c;
                ++i;
                continue;
            }
            lastWasHour = false;
        }
        --depth;
    }
};

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // The month is tested before DaysInMonth uses it as a table index; || stops at the first
    // failing test.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
          UnixDateDelta;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime t;
    if (!TryEncodeDate(year, month, day, t)) throw EConvertError("Invalid argument to date encode");
    return t;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    // 06:00 gives 21600000 ms, or 0.25 of a day.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
}

bool IsDateTime(TDateTime t) {
    // 0001-01-01 and the end of 9999-12-31; false for NaN too.
    return t >= -693593.0 && t < 2958466.0;
}

namespace {
// Also keeps NaN and huge values away from the casts to int64_t, which are undefined for them.
void RequireDateTime(TDateTime t) {
    if (!IsDateTime(t)) throw EConvertError("Invalid argument to date decode: " + FloatToStr(t));
}
}  // namespace

void DecodeDate(TDateTime t, int& year, int& month, int& day) {
    RequireDateTime(t);
    // Cuts towards zero, to match MillisecondsOfDay: -1.25 is 1899-12-29 at 06:00.
    int64_t days = static_cast<int64_t>(std::trunc(t)) - static_cast<int64_t>(UnixDateDelta);
    CivilFromDays(days, year, month, day);
}

void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& msec) {
    RequireDateTime(t);
    int64_t ms = MillisecondsOfDay(t);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime t) {
    RequireDateTime(t);
    // % keeps the sign of its left side, hence the added 7. Day 0 gives -1, then 6, and the result
    // 7, Saturday.
    int64_t days = static_cast<int64_t>(std::trunc(t));
    // 1899-12-30 was a Saturday.
    int64_t r = ((days - 1) % 7 + 7) % 7;  // 0 = Sunday
    return static_cast<int>(r) + 1;
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    // Date and time come from one clock reading, so they can't fall on different sides of
    // midnight. A leap second of 60 becomes 59, as EncodeTime would throw.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                      static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

// No time zone is applied: the result is UTC, while Now gives local time.
TDateTime UnixToDateTime(int64_t unixSeconds) {
    return static_cast<double>(unixSeconds) / SecsPerDay + UnixDateDelta;
}

int64_t DateTimeToUnix(TDateTime t) {
    // Rounds because a day fraction rarely holds a second exactly; cutting off could lose one.
    return RoundHalfEven((static_cast<long double>(t) - UnixDateDelta) * SecsPerDay);
}

std::string FormatDateTime(const std::string& format, TDateTime t, char dateSeparator, char timeSeparator) {
    Formatter f{t, dateSeparator, timeSeparator, 0, 0, 0, 0, 0, 0, 0, {}, 0};
    // A time that rounds up to the next day's midnight stays within its own day.
    DecodeDate(t, f.year, f.month, f.day);
    DecodeTime(t, f.hour, f.minute, f.second, f.msec);
    f.Run(format.empty() ? "c" : format);
    return f.out;
}

}  // namespace sba
