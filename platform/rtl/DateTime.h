#pragma once
// TDateTime: days since 1899-12-30 as a double; 1970-01-01 is 25569.0.
#include <cstdint>
#include <string>

namespace sba {

using TDateTime = double;

constexpr double UnixDateDelta = 25569.0;
constexpr double SecsPerDay = 86400.0;
constexpr double MSecsPerDay = 86400000.0;

TDateTime EncodeDate(int year, int month, int day);              // EConvertError on a bad date
TDateTime EncodeTime(int hour, int minute, int second, int msec); // EConvertError on a bad time
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Whether t lies within a date of the years 1 to 9999.
bool IsDateTime(TDateTime t);
void DecodeDate(TDateTime t, int& year, int& month, int& day);                // EConvertError outside IsDateTime
void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& msec);  // EConvertError outside IsDateTime
int DayOfWeek(TDateTime t);   // 1 = Sunday .. 7 = Saturday
bool IsLeapYear(int year);

TDateTime Now();   // local time
TDateTime Date();  // local date, time 0
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime t);

// Format codes: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm ampm "c",
// quoted text '...' "...", and separators "/" (dateSeparator) ":" (timeSeparator).
std::string FormatDateTime(const std::string& format, TDateTime t,
                           char dateSeparator = '/', char timeSeparator = ':');

}  // namespace sba
