/*
 * Converts between scenario seconds, calendar date-times and clock or duration texts. A startTime
 * of 0 means there is no calendar, and the result is then just a number of days; any other value
 * is a Unix time to which the scenario seconds are added. The plain conversion asks the system for
 * the time zone when told to use it, while the cached pair reads what InitTimeZoneCache stored.
 * That routine must run before the cached pair is used with a calendar start, because date1970 is
 * 0 until then.
 */
#include "SbaTimeConv.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "SbaTexts.h"
#include "RegionalSettings.h"
#include "Rounding.h"
#include "SysUtils.h"
#include "TimeZone.h"

namespace sba {

const char* const ScenarioTooLongText = "Scenarion runs too long to support time dimension";

namespace {

constexpr int64_t SecsPerDayInt = 86400;

char TimeSeparatorChar() { return RegionalSettings().TimeSeparator(); }

// The fields are atomic one by one; no lock ties the three together.
struct TimeZoneCache {
    std::atomic<int32_t> bias{0};
    std::atomic<bool> readOk{false};
    std::atomic<double> date1970{0.0};
};

TimeZoneCache& Cache() {
    static TimeZoneCache cache;
    return cache;
}

// The machine's standard bias in minutes; false when the information cannot be read.
bool ReadStandardBias(int32_t& bias) {
    TTimeZoneInformation info;
    if (GetTimeZoneInformation(info) == TIME_ZONE_ID_INVALID) return false;
    bias = info.Bias;
    return true;
}

void CheckCalendarRange(int32_t startTime, double seconds) {
    // Without a calendar start no limit applies.
    if (startTime != 0 && seconds > static_cast<double>(MaxCalendarScenarioSeconds))
        throw Exception(ScenarioTooLongText);
}

std::string TwoDigits(int64_t v) {
    std::string s = IntToStr(v);
    return s.size() < 2 ? "0" + s : s;
}

bool IsDecimalField(const std::string& field) {
    std::string t = Trim(field);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An empty field or a lone sign is refused, so "1::2" and an empty text are not times.
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Whole seconds of a non-negative scenario time, clamped to what fits a day count in 64 bits.
int64_t WholeSeconds(long double seconds) {
    // The negated comparison also sends NaN to 0, which must not reach the integer cast.
    if (!(seconds >= 0)) return 0;
    if (seconds >= 9.0e18L) return static_cast<int64_t>(9.0e18L);
    return static_cast<int64_t>(seconds);
}

}  // namespace

TDateTime ElapsedSecondsToDateTime(float seconds) {
    const long double v = seconds;
    if (!std::isfinite(v)) return 0.0;
    // Beyond this size the millisecond sum below could overflow 64 bits, so the value is divided
    // directly and keeps no separate milliseconds.
    if (std::fabs(v) >= 9.0e15L) return static_cast<double>(v / SecsPerDayInt);
    const int64_t whole = static_cast<int64_t>(v);
    // Milliseconds are cut, not rounded: 3661.5 seconds give 1 hour, 1 minute, 1 second and 500
    // milliseconds.
    const int64_t msec = static_cast<int64_t>((v - static_cast<long double>(whole)) * 1000.0L);
    const int64_t h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    return static_cast<double>((h * 3600000 + m * 60000 + s * 1000 + msec) / static_cast<long double>(MSecsPerDay));
}

void ParseTimeText(const std::string& text, int32_t& hours, int32_t& minutes, int32_t& seconds) {
    std::vector<std::string> fields;
    std::string cur;
    const char sep = TimeSeparatorChar();
    for (char c : text) {
        if (c == sep) {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields.push_back(cur);
    if (fields.size() > 3) throw EConvertError("'" + text + "' is not a valid time");
    for (const std::string& f : fields)
        if (!IsDecimalField(f)) throw EConvertError("'" + f + "' is not a valid integer value");

    int32_t values[3] = {0, 0, 0};  // hours, minutes, seconds
    const size_t n = fields.size();
    // Fields are aligned to the right, so the last one is always the seconds: with ":" as
    // separator, "5:30" fills minutes 5 and seconds 30 and leaves hours 0.
    for (size_t i = 0; i < n; ++i) values[3 - n + i] = StrToInt(Trim(fields[i]));
    hours = values[0];
    minutes = values[1];
    seconds = values[2];
}

float TimeTextToSeconds(const std::string& text) {
    int32_t h = 0, m = 0, s = 0;
    ParseTimeText(text, h, m, s);
    // Fields have no upper limit of their own, so "0:90:00" gives 5400; summing in 64 bits lets
    // the range test below see a total that does not fit 32.
    const int64_t total = static_cast<int64_t>(h) * 3600 + static_cast<int64_t>(m) * 60 + s;
    if (total > std::numeric_limits<int32_t>::max() || total < std::numeric_limits<int32_t>::min())
        throw EConvertError("'" + text + "' is not a valid time");
    return static_cast<float>(total);
}

TDateTime ScenarioSecondsToDateTime(int32_t startTime, bool useTimeZone, float seconds) {
    if (seconds < 0) return 0.0;
    CheckCalendarRange(startTime, seconds);
    const int64_t s = WholeSeconds(seconds);
    int32_t bias = 0;
    // If the zone cannot be read, the conversion goes on with bias 0.
    if (useTimeZone && !ReadStandardBias(bias)) bias = 0;

    long double r;
    if (startTime == 0) {
        r = static_cast<long double>(s) / SecsPerDayInt;
    } else {
        // The bias is UTC minus local time in minutes, so it is subtracted to reach local time: a
        // zone one hour ahead of UTC has bias -60 and gains 3600 seconds.
        const int64_t sum = static_cast<int64_t>(startTime) + s - static_cast<int64_t>(bias) * 60;
        r = UnixDateDelta + static_cast<long double>(sum) / SecsPerDayInt;
    }
    // The whole seconds went through integer arithmetic above; the fraction is added separately
    // and cut to milliseconds by ElapsedSecondsToDateTime.
    const float fraction = seconds - static_cast<float>(s);
    if (fraction != 0.0f && s < static_cast<int64_t>(9.0e18L)) r += ElapsedSecondsToDateTime(fraction);
    return static_cast<double>(r);
}

void InitTimeZoneCache() {
    TimeZoneCache& c = Cache();
    int32_t bias = 0;
    const bool ok = ReadStandardBias(bias);
    // A failed read stores 0 together with readOk false. A change of the machine's zone reaches
    // the cached conversions when this routine runs again.
    c.bias.store(ok ? bias : 0);
    c.readOk.store(ok);
    c.date1970.store(EncodeDate(1970, 1, 1));
}

TDateTime ScenarioSecondsToDateTimeCached(int32_t startTime, bool useTimeZone, float seconds) {
    if (seconds < 0) return 0.0;
    CheckCalendarRange(startTime, seconds);
    const TimeZoneCache& c = Cache();
    // The fraction stays in the quotient here and is not cut to milliseconds as in
    // ScenarioSecondsToDateTime.
    long double r = static_cast<long double>(seconds) / SecsPerDayInt;
    if (startTime != 0) {
        const int64_t bias = (useTimeZone && c.readOk.load()) ? c.bias.load() : 0;
        r += c.date1970.load() + static_cast<long double>(static_cast<int64_t>(startTime) - bias * 60) / SecsPerDayInt;
    }
    return static_cast<double>(r);
}

float DateTimeToScenarioSecondsCached(int32_t startTime, bool useTimeZone, TDateTime value) {
    const TimeZoneCache& c = Cache();
    long double v = value;
    if (startTime != 0) {
        const int64_t bias = (useTimeZone && c.readOk.load()) ? c.bias.load() : 0;
        // Takes away what ScenarioSecondsToDateTimeCached added, so a value converts back if
        // startTime, useTimeZone and the cache are the same for both calls.
        v = v - c.date1970.load() - static_cast<long double>(static_cast<int64_t>(startTime) - bias * 60) / SecsPerDayInt;
    }
    return static_cast<float>(v * SecsPerDayInt);
}

int32_t GetTimeZoneBiasSeconds(bool includeDaylight) {
    TTimeZoneInformation info;
    if (GetTimeZoneInformation(info) == TIME_ZONE_ID_INVALID) return 0;
    int32_t result = info.Bias * 60;
    if (includeDaylight) result += info.DaylightBias * 60;
    return result;
}

int32_t ApplyTimeZoneBias(int32_t seconds, int32_t bias, bool subtract) {
    // This bias is in seconds, unlike the minutes of the system record; MachineBias asks for the
    // machine's own bias without daylight time.
    int64_t b = bias == MachineBias ? GetTimeZoneBiasSeconds(false) : bias;
    const int64_t r = subtract ? static_cast<int64_t>(seconds) - b : static_cast<int64_t>(seconds) + b;
    return static_cast<int32_t>(r);
}

int64_t DateTimeToUnixSeconds(TDateTime value) {
    // A whole second is seldom an exact fraction of a day in a double, so rounding is needed;
    // cutting could lose a second.
    return RoundHalfEven((static_cast<long double>(value) - UnixDateDelta) * SecsPerDayInt);
}

std::string DurationToText(int32_t seconds) {
    const int64_t days = seconds / SecsPerDayInt;
    // Time of day of ScenarioSecondsToDateTime(0, false, Seconds), which is 0 for negative Seconds.
    const int64_t tod = seconds > 0 ? seconds % SecsPerDayInt : 0;
    const std::string hh = TwoDigits(tod / 3600), nn = TwoDigits(tod % 3600 / 60), ss = TwoDigits(tod % 60);
    // Removes one leading zero, so "01" becomes "1" and selects the singular text. For 90061
    // seconds, days, hours, minutes and seconds are all 1.
    auto dropZero = [](const std::string& s) { return s[0] == '0' ? s.substr(1) : s; };

    std::string r;
    if (days != 0) r += IntToStr(days) + LoadSbaText(days == 1 ? 65210 : 65211);
    if (hh != "00") {
        const std::string h = dropZero(hh);
        r += h + LoadSbaText(h == "1" ? 65212 : 65213);
    }
    if (nn != "00") {
        const std::string m = dropZero(nn);
        r += " " + m + LoadSbaText(m == "1" ? 65214 : 65215);
    }
    if (ss != "00") {
        const std::string s = dropZero(ss);
        r += " " + s + LoadSbaText(s == "1" ? 65184 : 65185);
    }
    if (r.empty()) {
        r = LoadSbaText(65186);
    } else {
        // The last two characters make way for the full stop, so the unit texts have to end in a
        // two-character separator. This comes before the search for the last comma, which would
        // otherwise find that trailing separator.
        r = r.substr(0, r.size() >= 2 ? r.size() - 2 : 0) + ".";
        const size_t comma = r.rfind(',');
        if (comma != std::string::npos) {
            const std::string last = r.substr(comma + 1);
            r = r.substr(0, comma) + LoadSbaText(65187) + last;
        }
    }
    // Trim takes off the blank in front of minutes or seconds when no larger unit precedes them.
    return StringReplace(Trim(r), "  ", " ");
}

std::string SecondsToClockText(double seconds) {
    const std::string sep(1, TimeSeparatorChar());
    const int64_t whole = WholeSeconds(seconds);
    const int64_t tod = whole % SecsPerDayInt;
    const std::string nnss = TwoDigits(tod % 3600 / 60) + sep + TwoDigits(tod % 60);
    if (!(seconds >= 86400.0)) return "0" + TwoDigits(tod / 3600) + sep + nnss;  // NaN too
    // Days are folded into the hours: 90000 seconds give 24 + 1 = 25, written as "025". The added
    // zero is a fixed prefix and not padding, so 100 hours become "0100".
    const int64_t hours = whole / SecsPerDayInt * 24 + tod / 3600;
    return (hours < 360000 ? "0" : "") + IntToStr(hours) + ":" + nnss;
}

std::string LimitClockText(const std::string& text) {
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    if (second == std::string::npos) return text;
    const auto limited = [&](size_t from, size_t to) {
        // Stopping above 59 keeps a long run of digits from overflowing value, and other
        // characters are skipped. "1:75:5" becomes "1:59:05"; the hours are copied as they are.
        int value = 0;
        for (size_t i = from; i < to && value <= 59; ++i)
            if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
        return TwoDigits(std::min(value, 59));
    };
    return text.substr(0, first) + ":" + limited(first + 1, second) + ":" + limited(second + 1, text.size());
}

}  // namespace sba
