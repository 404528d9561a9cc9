#pragma once
// Process-wide settings, the data directory, the cached general settings, the registry values of
// the engine and the temporary switch of the regional decimal point.
#include <atomic>
#include <cstdint>
#include <string>

#include "IniFiles.h"

namespace sba {

// ---- Process-wide settings (written at start-up unless another writer is named)
extern std::atomic<bool> HideMessages;          // hide-messages flag (false)
extern std::atomic<int32_t> ResultMode;         // 1 normal, 2 tuning-product results (1)
extern std::string DelStr;                      // list separator inside one ini value ("<#>")
extern std::atomic<int32_t> ChartWidth;         // report chart images (780)
extern std::atomic<int32_t> ChartHeight;        // (480)
extern std::atomic<bool> IgnSizeOnGElemnts;     // (true)
extern std::atomic<char> ListDelimiter;         // delimited text files; ' ' = not yet known
extern std::atomic<char> DataDelimiter;         // value lists in definition files (',')
extern std::atomic<char> SavedDataDelimiter;    // saved by ForceCommaDataDelimiter (',')
extern std::atomic<char> DecimalChar;           // the regional decimal point; ' ' = not yet known
extern std::string SavedDecimal;                // saved by SetDecimalPoint (".")
extern std::string OSName;                      // "WIN 9x", "WIN NT" or "WIN 2000" (empty)
extern std::string ProductRegName;              // the product's registry name (empty)
extern std::atomic<bool> IsWorkstationInstall;  // installation mode "Workstation" (false)
extern std::atomic<int64_t> ResultSize;         // size of the last result measured (0)
// The monitor graphs' base granularity in seconds, [General] MonBaseGran, set by the session
// object when it is created; -1 none.
extern std::atomic<int32_t> MonBaseGranularity;

// Registry keys and values (HKEY_LOCAL_MACHINE).
constexpr const char* SbaRegKey = "\\SOFTWARE\\Halvardco\\Stormbench Analysis";
constexpr const char* SbaUniqIdKey = "\\SOFTWARE\\Halvardco\\Stormbench Analysis\\UniqId";
constexpr const char* GeneralSettingsFileName = "GeneralSettings.txt";

// The data directory with a trailing "/": the registry value DataPath when not empty, else the
// installed data folder <host executable folder>/../data when it exists, else "". Read at each call.
std::string GetDataPath();

// The cached general settings (data directory + "GeneralSettings.txt"), created on first use;
// Reload frees the cached object first. Owned by the module: the caller must not free it.
TMemIniFile* GetGeneralSettingsIni(bool Reload = false);
// The same for the data directory + "ChartGroups.ini".
TMemIniFile* GetChartGroupsIni(bool Reload = false);
// Frees both cached objects (the module's unloading).
void FreeSettingsIniFiles();
// Puts the process-wide settings globals back as they are before any start-up.
void ResetSettingsGlobals();

// Reads [IniFileSettings] DelStr and [HTML report] ChartWidth, ChartHeight and IgnSizeOnGElemnts
// into their globals (a step of the start-up).
void LoadGeneralSettingsGlobals();

// "Stormbench", else [General] ProductRegName of the general settings, else [General] ProductName of
// "product.ini" beside the host executable.
std::string GetProductRegName();
// "SOFTWARE\Halvardco\" + ProductRegName + "\CurrentVersion".
std::string GetProductRegKey();
// IsWorkstationInstall := the product key's InstallMode is "Workstation" (without regard to case).
void LoadInstallMode();
// [General] EnableJ2EE, default true; read at each call.
bool IsJ2EEEnabled();
// The data directory + "sb_ext".
std::string GetExtFolder();
// The machine-wide counter for unique names: answers the stored value and stores it plus one
// ("1" and "2" stored on a fresh machine). One update under the registry lock, so concurrent
// callers in several processes never get the same value. EConvertError when the value is no number.
std::string GetUniqIdCounter();

// ListDelimiter when known; else the regional list separator, replaced by the first character of
// [Delimiter] <system language name> of the general settings when that value is not empty.
char GetListDelimiter();
// DecimalChar when known; else WIN.INI [Intl] sDecimal's first character, "." when missing or
// empty; stores the result in DecimalChar.
char GetDecimalPoint();
// When DataDelimiter equals DecimalChar: [IniFileSettings] AlternativeDelimiter (default ",")
// replaces it when not empty, an empty value copies it into SavedDataDelimiter. Answers DataDelimiter.
char ApplyAlternativeDelimiter();
void ForceCommaDataDelimiter();
void RestoreDataDelimiter();

// WIN.INI [Intl] sLanguage is "" or "ENU"; false when it is missing or anything else.
bool IsEnglishUser();

// The temporary "." decimal point around graph queries and imports.
void SetDecimalPoint();
void RestoreDecimalPoint();

// SetDecimalPoint for a scope: the decimal point is restored by Restore or, at the latest, when
// the scope ends, also through an exception.
class TScopedDecimalPoint {
public:
    TScopedDecimalPoint() { SetDecimalPoint(); }
    ~TScopedDecimalPoint();
    TScopedDecimalPoint(const TScopedDecimalPoint&) = delete;
    TScopedDecimalPoint& operator=(const TScopedDecimalPoint&) = delete;
    void Restore();

private:
    bool restored_ = false;
};

}  // namespace sba
