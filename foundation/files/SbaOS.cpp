/*
 * Shell, browser and window-closing requests go through one process-wide set of hooks behind a
 * mutex; a request copies the set under the lock and calls the hook after releasing it, so a slow
 * hook blocks no one and may itself replace the set. System name and kind are computed from a
 * version record passed in, which the forms without parameters fetch from the running system.
 * Registry and outside-library work catches its exceptions and answers with a boolean. Colour and
 * text helpers keep no state.
 */
#include "SbaOS.h"

#include <cmath>
#include <mutex>

#include "Dialogs.h"
#include "DynLib.h"
#include "FileSystem.h"
#include "RegionalSettings.h"
#include "Registry.h"
#include "SystemDirs.h"
#include "Rounding.h"
#include "SbaOsConstants.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Built on first use, so hooks can be installed even while other static objects are still being
// constructed.
std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}

TShellHooks& Hooks() {
    static TShellHooks hooks;
    return hooks;
}

// The copy is complete before the lock is released, so callers hold their own set whatever
// SetShellHooks does next.
TShellHooks CurrentHooks() {
    std::lock_guard<std::mutex> lock(HooksMutex());
    return Hooks();
}

}  // namespace

std::string OSNameOf(const TOSVersionInfo& v) {
    // The platform decides before the version: 4.10 on the consumer platform is "WIN 9x", while
    // 4.0 on NT is "WIN NT" and 5.1 is "WIN 2000".
    if (v.PlatformId != VER_PLATFORM_WIN32_NT) return OSNameWin9x;
    return v.MajorVersion < 5 ? OSNameWinNT : OSNameWin2000;
}

int32_t OSKindOf(const TOSVersionInfo& v) {
    // Tested without the platform, so NT 3.51 also gets this kind.
    if (v.MajorVersion == 3) return OSKindWin3;
    if (v.PlatformId == VER_PLATFORM_WIN32_WINDOWS && v.MajorVersion == 4 &&
        (v.MinorVersion == 0 || v.MinorVersion == 10 || v.MinorVersion == 90))
        return OSKindWin9x;
    if (v.PlatformId == VER_PLATFORM_WIN32_NT && v.MajorVersion == 4) return OSKindWinNT4;
    // The kinds do not rise with the version: 5.1 gives 4 but 5.2 gives 6, and 5.3 or 6.0 falls
    // through to 5. Compare them for equality, not by order.
    if (v.PlatformId == VER_PLATFORM_WIN32_NT && v.MajorVersion == 5) {
        if (v.MinorVersion == 0) return OSKindWin2000;
        if (v.MinorVersion == 1) return OSKindWinXP;
        if (v.MinorVersion == 2) return OSKindWin2003;
    }
    return OSKindOther;
}

std::string GetOSName() { return OSName.empty() ? OSNameOf(GetVersionInfo()) : OSName; }

int32_t GetOSKind() { return OSKindOf(GetVersionInfo()); }

std::string GetComputerNameUpper() {
    std::string name = GetComputerName();
    if (name.size() > 256) name.resize(256);
    return UpperCase(name);
}

// 1572864 bytes are 1.5 MB and give 2; 2621440 bytes are 2.5 MB and also give 2.
int64_t BytesToRoundedMB(uint64_t bytes) { return RoundHalfEven(static_cast<long double>(bytes) / 1048576.0L); }

int64_t GetAvailPageFileMB() {
    TMemoryStatus status;
    if (!GetMemoryStatus(status)) return 0;
    return BytesToRoundedMB(status.AvailPageFile);
}

bool ReadRegString(TRegRoot root, const std::string& key, const std::string& valueName, std::string& value) {
    try {
        TRegistry reg(root);
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(valueName)) return false;
        // Read into a local first, so a failing read or an empty text leaves the caller's preset
        // value in place.
        const std::string text = reg.ReadString(valueName);
        if (!text.empty()) value = text;
        return true;
    } catch (...) {
        return false;
    }
}

void ShortPathName(const std::string& longPath, std::string& shortPath) { shortPath = longPath; }

void SetShellHooks(TShellHooks hooks) {
    std::lock_guard<std::mutex> lock(HooksMutex());
    Hooks() = std::move(hooks);
}

bool BrowserPathFromCommandLine(const std::string& commandLine, std::string& path) {
    const std::string upper = UpperCase(commandLine);
    const size_t exe = upper.find(".EXE");
    const size_t drive = upper.find(":\\");
    // The drive letter stands one place before ":\", so a match at position 0 has none. For
    // "C:\Apps\b.exe" -x with its opening quote, drive is 2 and exe is 10: 13 characters from
    // position 1 give C:\Apps\b.exe, without quotes or arguments.
    if (exe == std::string::npos || drive == std::string::npos || drive < 1 || drive > exe) return false;
    ShortPathName(commandLine.substr(drive - 1, exe + 4 - (drive - 1)), path);
    return true;
}

void GetDefaultBrowserPath(std::string& path) {
    TShellHooks hooks = CurrentHooks();
    std::string commandLine;
    if (hooks.BrowserCommandLine && hooks.BrowserCommandLine(commandLine))
        BrowserPathFromCommandLine(commandLine, path);
}

std::string GetBrowserKind() {
    std::string path;
    GetDefaultBrowserPath(path);
    // An empty path, meaning no browser was found, counts as "IE". The word may stand anywhere in
    // the path, folder names included.
    if (!path.empty() && UpperCase(path).find("EXPLORE") == std::string::npos) return "NC";
    return "IE";
}

bool ShellOpen(const std::string& fileName, const std::string& parameters, const std::string& directory,
               const std::string& errorCaption) {
    TShellHooks hooks = CurrentHooks();
    if (!hooks.Open) return false;
    const int code = hooks.Open(fileName, parameters, directory);
    // Codes up to 32 are failures by the shell's convention. A missing hook has already returned
    // above without a message.
    if (code <= 32) {
        SilentMessageBox(SysErrorMessage(code), errorCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void ShellOpenDocument(const std::string& fileName) {
    TShellHooks hooks = CurrentHooks();
    if (hooks.Open) hooks.Open(fileName, "", "");
}

bool OpenURLInBrowser(const std::string& url) {
    std::string browser;
    GetDefaultBrowserPath(browser);
    // The browser is the file to open and the address is its parameter.
    return ShellOpen(browser, url, "", LoadSbaText(65365));
}

bool IsWebAddress(const std::string& path) {
    const std::string lower = LowerCase(path);
    // Searching backwards from position 0 can match only at the start, so an address further
    // inside the text does not count.
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

int64_t FindProcessMainWindow(int64_t) { return 0; }

bool CloseProcessMainWindow(int64_t processId) {
    TShellHooks hooks = CurrentHooks();
    return hooks.CloseMainWindow ? hooks.CloseMainWindow(processId) : false;
}

void SplitColor(int32_t color, uint8_t& a, uint8_t& b, uint8_t& c) {
    const uint32_t u = static_cast<uint32_t>(color);
    a = static_cast<uint8_t>((u >> 16) & 0xFF);
    b = static_cast<uint8_t>((u >> 8) & 0xFF);
    c = static_cast<uint8_t>(u & 0xFF);
}

// Each part wraps instead of being limited: 256 becomes 0 and -1 becomes 255. Callers must bring
// values into 0 to 255 first.
int32_t MakeColor(int32_t a, int32_t b, int32_t c) { return (a & 255) * 65536 + (b & 255) * 256 + (c & 255); }

void ScaleColorByte(uint8_t& x, double factor) {
    // Limited before the cast, because converting an out-of-range double to a byte is undefined.
    // 255 * 0.5 gives 127, and 200 * 1.5 = 300 gives 255.
    const double v = std::trunc(static_cast<double>(x) * factor);
    if (!(v > 0)) x = 0;  // also NaN
    else if (v >= 255) x = 255;
    else x = static_cast<uint8_t>(v);
}

// Parts are limited separately, so strong brightening can shift the hue: 0x804020 times 2 becomes
// 0xFF8040. Bits 24-31 of the colour come back as zero.
void ScaleColor(int32_t& color, double factor) {
    uint8_t a, b, c;
    SplitColor(color, a, b, c);
    ScaleColorByte(a, factor);
    ScaleColorByte(b, factor);
    ScaleColorByte(c, factor);
    color = MakeColor(a, b, c);
}

std::string JetTextFormatFor(const std::string& delimiter) {
    if (delimiter == ",") return "CSVDelimited";
    if (delimiter == "\t") return "TabDelimited";
    if (delimiter == "FixedLength") return "FixedLength";
    return "Delimited(" + delimiter + ")";
}

bool SetJetTextFormat(const std::string& format) {
    if (format.empty()) return true;
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(JetTextEngineKey, false)) return false;
        std::string stored;
        bool readOk = false;
        // A failure here only means the stored value is unknown; the write below is still tried,
        // as it is when the value has another type.
        try {
            if (reg.GetDataType("Format") == TRegDataType::rdString) {
                stored = reg.ReadString("Format");
                readOk = true;
            }
        } catch (...) {
        }
        if (readOk && stored == format) return true;
        reg.WriteString("Format", format);
        return true;
    } catch (...) {
        return false;
    }
}

// The folder is joined to the library name as it stands, so it must end in "/".
bool ApplyDoubleByteDialogFixWith(bool doubleByteSystem, uint16_t systemLangId, const std::string& libraryFolder) {
    if (!doubleByteSystem || systemLangId == LangJapanese) return false;
    if (LoadSbaText(SbaTextUntranslatedMarker) != "English UI must be translated") return false;
    try {
        TDynLib lib;
        if (!lib.Load(libraryFolder + "libqnvdata.so")) return false;
        auto fix = lib.Proc<void (*)()>("OverwriteCreateDialogIndirect");
        if (!fix) return false;  // the library is unloaded on the way out
        fix();
    } catch (...) {
    }
    // Also reached when loading or calling threw an exception; only a missing library or entry
    // point returns before the locale is changed.
    SetThreadLocale(LocaleEnglishUS);
    return true;
}

void ApplyDoubleByteDialogFix() {
    ApplyDoubleByteDialogFixWith(IsDoubleByteSystem(), RegionalSettings().LanguageId(), OutsideLibraryFolder());
}

std::string OutsideLibraryFolder() { return GetHostExeDir(); }

}  // namespace sba
