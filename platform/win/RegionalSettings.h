#pragma once
// The regional settings object: what the engine takes from the user's locale. In-process only; the
// C locale of the process never changes. Writes of WIN.INI's [Intl] values reach it (Profile.h).
#include <cstdint>
#include <mutex>
#include <string>

namespace sba {

class TRegionalSettings {
public:
    char DecimalSeparator() const;
    char ThousandSeparator() const;
    char ListSeparator() const;
    char TimeSeparator() const;
    char DateSeparator() const;
    // The user's language abbreviation ("ENU").
    std::string Language() const;
    // The English name of the system's default language ("English") and its identifier (1033).
    std::string LanguageName() const;
    uint16_t LanguageId() const;
    // The long time format of FormatDateTime ("h:nn:ss AMPM").
    std::string LongTimeFormat() const;

    void SetDecimalSeparator(char c);
    void SetThousandSeparator(char c);
    void SetListSeparator(char c);
    void SetTimeSeparator(char c);
    void SetDateSeparator(char c);
    void SetLanguage(const std::string& abbreviation);
    void SetSystemLanguage(const std::string& englishName, uint16_t id);
    void SetLongTimeFormat(const std::string& format);
    // Back to the defaults: "." "," "," ":" "/" "ENU", English 1033, "h:nn:ss AMPM".
    void Reset();

private:
    mutable std::mutex mutex_;
    char decimal_ = '.';
    char thousand_ = ',';
    char list_ = ',';
    char time_ = ':';
    char date_ = '/';
    std::string language_ = "ENU";
    std::string languageName_ = "English";
    uint16_t languageId_ = 1033;
    std::string longTimeFormat_ = "h:nn:ss AMPM";
};

// The process's one regional settings object.
TRegionalSettings& RegionalSettings();

}  // namespace sba
