/*
 * Holds the process-wide settings and the code that finds them in the registry, in ini files and
 * in the user's regional profile. The start-up loads them step by step, and ResetSettingsGlobals
 * puts the initial values back. The numeric, flag and character settings are atomic but the
 * strings are not, so a string must not be read while another thread writes it. SetDecimalPoint
 * and RestoreDecimalPoint also change the profile itself for a time, and share one mutex.
 */
#include "SbaSettings.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>

#include "Clock.h"
#include "Profile.h"
#include "RegionalSettings.h"
#include "Registry.h"
#include "SbaTexts.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "SystemDirs.h"

namespace sba {

std::atomic<bool> HideMessages{false};
std::atomic<int32_t> ResultMode{1};
std::string DelStr = "<#>";
std::atomic<int32_t> ChartWidth{780};
std::atomic<int32_t> ChartHeight{480};
std::atomic<bool> IgnSizeOnGElemnts{true};
// A blank means not yet determined, here and in DecimalChar; the matching getter looks the value
// up while it stands.
std::atomic<char> ListDelimiter{' '};
std::atomic<char> DataDelimiter{','};
std::atomic<char> SavedDataDelimiter{','};
std::atomic<int32_t> MonBaseGranularity{-1};
std::atomic<char> DecimalChar{' '};
std::string SavedDecimal = ".";
std::string OSName;
std::string ProductRegName;
std::atomic<bool> IsWorkstationInstall{false};
std::atomic<int64_t> ResultSize{0};

namespace {

constexpr uint16_t kChartGroupsFileText = 65217;  // "ChartGroups.ini"
constexpr int kLocaleChecks = 40;
constexpr uint32_t kLocaleCheckPauseMs = 200;

struct CachedIni {
    std::mutex mutex;
    std::unique_ptr<TMemIniFile> ini;
};

// Never destroyed: the server's unload, at the end of the process, frees them after statics made
// later than its start-up are gone.
CachedIni& GeneralSettingsCache() {
    static CachedIni* c = new CachedIni;
    return *c;
}

CachedIni& ChartGroupsCache() {
    static CachedIni* c = new CachedIni;
    return *c;
}

TMemIniFile* Cached(CachedIni& cache, bool reload, const std::string& fileName) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Destroys the old object, so pointers returned earlier become invalid. The lock guards the
    // cache entry, not later use of the returned pointer.
    if (reload) cache.ini.reset();
    if (!cache.ini) cache.ini = std::make_unique<TMemIniFile>(GetDataPath() + fileName);
    return cache.ini.get();
}

std::mutex& DecimalSwitchMutex() {
    static std::mutex m;
    return m;
}

// Waits until the locale's decimal separator is c: at most 40 checks, 200 ms apart.
void WaitForDecimalSeparator(char c) {
    for (int check = 1; check <= kLocaleChecks; ++check) {
        if (RegionalSettings().DecimalSeparator() == c) return;
        // No pause follows the last check, so the pauses add up to at most 39 x 200 ms = 7.8 s;
        // after that the function returns without an error.
        if (check < kLocaleChecks) Sleep(kLocaleCheckPauseMs);
    }
}

}  // namespace

// The registry's DataPath wins, without a check that the folder exists; otherwise the data folder
// beside the host's exe folder is taken if it is there. A found path ends with a separator, so
// callers append file names directly. Without either, the result is empty and those names become
// relative to the current directory.
std::string GetDataPath() {
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly(SbaRegKey)) {
            std::string path = reg.ReadString("DataPath");
            if (!path.empty()) {
                if (path.back() != '\\' && path.back() != '/') path += '/';
                return path;
            }
        }
    } catch (const Exception&) {
        // An unreadable value counts as missing.
    }
    std::error_code ec;
    std::filesystem::path installed = std::filesystem::path(GetHostExeDir()) / ".." / "data";
    if (std::filesystem::is_directory(installed, ec)) {
        std::filesystem::path canonical = std::filesystem::weakly_canonical(installed, ec);
        return IncludeTrailingPathDelimiter((ec ? installed : canonical).string());
    }
    return "";
}

TMemIniFile* GetGeneralSettingsIni(bool Reload) {
    return Cached(GeneralSettingsCache(), Reload, GeneralSettingsFileName);
}

TMemIniFile* GetChartGroupsIni(bool Reload) {
    return Cached(ChartGroupsCache(), Reload, LoadSbaText(kChartGroupsFileText));
}

void FreeSettingsIniFiles() {
    for (CachedIni* c : {&GeneralSettingsCache(), &ChartGroupsCache()}) {
        std::lock_guard<std::mutex> lock(c->mutex);
        c->ini.reset();
    }
}

// These values must match the definitions above and the defaults read in
// LoadGeneralSettingsGlobals.
void ResetSettingsGlobals() {
    HideMessages = false;
    ResultMode = 1;
    DelStr = "<#>";
    ChartWidth = 780;
    ChartHeight = 480;
    IgnSizeOnGElemnts = true;
    ListDelimiter = ' ';
    DataDelimiter = ',';
    SavedDataDelimiter = ',';
    MonBaseGranularity = -1;
    DecimalChar = ' ';
    SavedDecimal = ".";
    OSName.clear();
    ProductRegName.clear();
    IsWorkstationInstall = false;
    ResultSize = 0;
}

void LoadGeneralSettingsGlobals() {
    TMemIniFile* ini = GetGeneralSettingsIni(false);
    DelStr = ini->ReadString("IniFileSettings", "DelStr", "<#>");
    ChartWidth = ini->ReadInteger("HTML report", "ChartWidth", 780);
    ChartHeight = ini->ReadInteger("HTML report", "ChartHeight", 480);
    IgnSizeOnGElemnts = ini->ReadBool("HTML report", "IgnSizeOnGElemnts", true);
}

std::string GetProductRegName() {
    TMemIniFile* ini = GetGeneralSettingsIni(false);
    // A value that exists is taken even when it is empty; only a missing one leads on to
    // product.ini and then to the built-in name.
    if (ini->ValueExists("General", "ProductRegName")) return ini->ReadString("General", "ProductRegName", "");
    std::string productIni = GetHostExeDir() + "product.ini";
    std::error_code ec;
    if (std::filesystem::exists(productIni, ec)) {
        TMemIniFile product(productIni);
        if (product.ValueExists("General", "ProductName")) return product.ReadString("General", "ProductName", "");
    }
    return "Stormbench";
}

std::string GetProductRegKey() { return "SOFTWARE\\Halvardco\\" + ProductRegName + "\\CurrentVersion"; }

// A missing key, another mode or a registry error all count as no workstation install.
void LoadInstallMode() {
    bool workstation = false;
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (reg.OpenKeyReadOnly(GetProductRegKey()))
            workstation = SameText(reg.ReadString("InstallMode"), "Workstation");
    } catch (const Exception&) {
        workstation = false;
    }
    IsWorkstationInstall = workstation;
}

bool IsJ2EEEnabled() { return GetGeneralSettingsIni(false)->ReadBool("General", "EnableJ2EE", true); }

std::string GetExtFolder() { return GetDataPath() + "sb_ext"; }

std::string GetUniqIdCounter() {
    // Held over the read and the write, so two callers under the lock cannot get the same number.
    TRegistryLock lock;
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (reg.KeyExists(SbaUniqIdKey)) {
        if (!reg.OpenKey(SbaUniqIdKey, false)) throw ERegistryException("Failed to open the UniqId key");
        std::string value = reg.ReadString("UniqId");
        int64_t n = StrToInt64(value);
        // The counter never wraps: a number given once is never given again.
        if (n == std::numeric_limits<int64_t>::max()) throw ERegistryException("The UniqId counter is exhausted");
        // The key stores the next number to give: the first call returns 1 and stores 2, the
        // second returns 2 and stores 3.
        reg.WriteString("UniqId", IntToStr(n + 1));
        return value;
    }
    if (!reg.OpenKey(SbaUniqIdKey, true)) throw ERegistryException("Failed to create the UniqId key");
    reg.WriteString("UniqId", "2");
    return "1";
}

// Does not store its result; FoundationInitialize puts it into ListDelimiter. A Delimiter entry
// for the user's language overrides the locale's separator, by its first character only.
char GetListDelimiter() {
    char known = ListDelimiter;
    if (known != ' ') return known;
    char result = RegionalSettings().ListSeparator();
    std::string v = GetGeneralSettingsIni(false)->ReadString("Delimiter", RegionalSettings().LanguageName(), "");
    if (!v.empty()) result = v[0];
    return result;
}

// Stores its result, so the profile is read once until the globals are reset; an unreadable or
// empty value gives a point.
char GetDecimalPoint() {
    char known = DecimalChar;
    if (known != ' ') return known;
    char result = '.';
    try {
        std::string v;
        if (ReadProfileString("Intl", "sDecimal", v) && !v.empty()) result = v[0];
    } catch (const std::exception&) {
        result = '.';
    }
    DecimalChar = result;
    return result;
}

char ApplyAlternativeDelimiter() {
    // With both characters equal, 1,5 could be read as two fields. With a decimal comma and the
    // setting ';', DataDelimiter changes from ',' to ';'.
    if (DataDelimiter.load() == DecimalChar.load()) {
        std::string alt = GetGeneralSettingsIni(false)->ReadString("IniFileSettings", "AlternativeDelimiter", ",");
        if (!alt.empty()) DataDelimiter = alt[0];
        else SavedDataDelimiter = DataDelimiter.load();
    }
    return DataDelimiter;
}

// Keeps one saved value: a second call before RestoreDataDelimiter would save the comma and lose
// the earlier delimiter.
void ForceCommaDataDelimiter() {
    SavedDataDelimiter = DataDelimiter.load();
    DataDelimiter = ',';
}

void RestoreDataDelimiter() { DataDelimiter = SavedDataDelimiter.load(); }

bool IsEnglishUser() {
    std::string v;
    if (!ReadProfileString("Intl", "sLanguage", v)) return false;
    // A value that is present but empty counts as English; one that cannot be read does not.
    return v.empty() || v == "ENU";
}

// Writes a point into the user's profile and remembers the old separator. Pair it with
// RestoreDecimalPoint: a second call in between would read back the point and save that instead.
void SetDecimalPoint() {
    std::lock_guard<std::mutex> lock(DecimalSwitchMutex());
    WriteLogLine(std::string("SetDecimalPoint: Decimal point is ") + RegionalSettings().DecimalSeparator(), 3);
    if (IsEnglishUser() || HideMessages) return;
    std::string v;
    char saved = '.';
    if (ReadProfileString("Intl", "sDecimal", v) && !v.empty()) saved = v[0];
    SavedDecimal.assign(1, saved);
    WriteProfileString("Intl", "sDecimal", ".");
    WaitForDecimalSeparator('.');
}

void RestoreDecimalPoint() {
    std::lock_guard<std::mutex> lock(DecimalSwitchMutex());
    // The first two conditions mirror SetDecimalPoint, which changes nothing under them; a saved
    // point needs no undoing.
    if (IsEnglishUser() || HideMessages || SavedDecimal == ".") return;
    WriteProfileString("Intl", "sDecimal", SavedDecimal);
    WaitForDecimalSeparator(SavedDecimal.empty() ? '.' : SavedDecimal[0]);
}

void TScopedDecimalPoint::Restore() {
    if (restored_) return;
    // Set before the call, so if RestoreDecimalPoint throws, the destructor does not try again.
    restored_ = true;
    RestoreDecimalPoint();
}

TScopedDecimalPoint::~TScopedDecimalPoint() {
    try {
        Restore();
    } catch (...) {
        // A failing profile write must not replace the exception that is leaving the scope.
    }
}

}  // namespace sba
