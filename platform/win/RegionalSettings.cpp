/*
 * Keeps separators, language data and the long time format in one object shared by the whole
 * process. Each getter and setter holds the mutex for its own call only, so two getters in a row
 * may see values from either side of a change. Strings are returned as copies made under the lock.
 */
#include "RegionalSettings.h"

namespace sba {

namespace {
using Lock = std::lock_guard<std::mutex>;
}

char TRegionalSettings::DecimalSeparator() const { Lock l(mutex_); return decimal_; }
char TRegionalSettings::ThousandSeparator() const { Lock l(mutex_); return thousand_; }
char TRegionalSettings::ListSeparator() const { Lock l(mutex_); return list_; }
char TRegionalSettings::TimeSeparator() const { Lock l(mutex_); return time_; }
char TRegionalSettings::DateSeparator() const { Lock l(mutex_); return date_; }
std::string TRegionalSettings::Language() const { Lock l(mutex_); return language_; }
std::string TRegionalSettings::LanguageName() const { Lock l(mutex_); return languageName_; }
uint16_t TRegionalSettings::LanguageId() const { Lock l(mutex_); return languageId_; }
std::string TRegionalSettings::LongTimeFormat() const { Lock l(mutex_); return longTimeFormat_; }
void TRegionalSettings::SetLongTimeFormat(const std::string& format) { Lock l(mutex_); longTimeFormat_ = format; }

void TRegionalSettings::SetDecimalSeparator(char c) { Lock l(mutex_); decimal_ = c; }
void TRegionalSettings::SetThousandSeparator(char c) { Lock l(mutex_); thousand_ = c; }
void TRegionalSettings::SetListSeparator(char c) { Lock l(mutex_); list_ = c; }
void TRegionalSettings::SetTimeSeparator(char c) { Lock l(mutex_); time_ = c; }
void TRegionalSettings::SetDateSeparator(char c) { Lock l(mutex_); date_ = c; }
void TRegionalSettings::SetLanguage(const std::string& abbreviation) { Lock l(mutex_); language_ = abbreviation; }

void TRegionalSettings::SetSystemLanguage(const std::string& englishName, uint16_t id) {
    // One lock covers both fields, so a concurrent Reset cannot leave one language's name beside
    // another's identifier.
    Lock l(mutex_);
    languageName_ = englishName;
    languageId_ = id;
}

void TRegionalSettings::Reset() {
    // Assigns the fields directly, because calling the setters here would lock the non-recursive
    // mutex twice. The values repeat the member initialisers in the class, so change both
    // together.
    Lock l(mutex_);
    longTimeFormat_ = "h:nn:ss AMPM";
    decimal_ = '.';
    thousand_ = ',';
    list_ = ',';
    time_ = ':';
    date_ = '/';
    language_ = "ENU";
    languageName_ = "English";
    languageId_ = 1033;
}

TRegionalSettings& RegionalSettings() {
    // Built on first use, which the language makes thread-safe.
    static TRegionalSettings settings;
    return settings;
}

}  // namespace sba
