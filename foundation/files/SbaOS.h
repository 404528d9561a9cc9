#pragma once
// The thin layer between the engine and the operating system: system name and kind, computer name,
// page-file memory, shell and browser (which do nothing here unless a hook is installed), other
// processes' windows, colour arithmetic, the delimited-text format of the file-database driver and
// the double-byte dialog fix.
#include <cstdint>
#include <functional>
#include <string>

#include "Registry.h"
#include "SystemInfo.h"

namespace sba {

// ---- System information
// "WIN 9x", "WIN NT" or "WIN 2000" for a version record.
std::string OSNameOf(const TOSVersionInfo& v);
// 0..6 as the engine numbers the systems (5: anything not listed).
int32_t OSKindOf(const TOSVersionInfo& v);
// The stored OSName once the start-up has set it, else the name of this system.
std::string GetOSName();
int32_t GetOSKind();
std::string GetComputerNameUpper();
// Bytes to megabytes, rounded halves to even.
int64_t BytesToRoundedMB(uint64_t bytes);
// The available page-file memory in megabytes; 0 when unknown.
int64_t GetAvailPageFileMB();

// ---- Registry
// Reads a text value (ValueName "" for the key's default value). True when read, and also when it
// exists but is empty (Value then unchanged); false when the key or value is missing or on any error.
bool ReadRegString(TRegRoot root, const std::string& key, const std::string& valueName, std::string& value);

// ---- Paths
// There are no short path forms here: ShortPath is LongPath.
void ShortPathName(const std::string& longPath, std::string& shortPath);

// ---- Browser and shell. Nothing is ever executed through a shell; without hooks these answer
// "nothing found" / false.
struct TShellHooks {
    // The default browser's open command line, or false when there is none.
    std::function<bool(std::string& commandLine)> BrowserCommandLine;
    // Opens FileName; the answer is the shell's code (32 or less is a failure).
    std::function<int(const std::string& fileName, const std::string& parameters, const std::string& directory)> Open;
    // Asks another process's main window to close; false when it has none.
    std::function<bool(int64_t processId)> CloseMainWindow;
};
// Replaces the hooks (tests); an empty set restores "do nothing".
void SetShellHooks(TShellHooks hooks);

// Path := the short form of the executable named in the command line (from the drive letter before
// ":\" to the end of ".EXE"); false, leaving Path unchanged, when there is none.
bool BrowserPathFromCommandLine(const std::string& commandLine, std::string& path);
void GetDefaultBrowserPath(std::string& path);
// "NC" for a browser path without "EXPLORE", else "IE".
std::string GetBrowserKind();
// False when the file was not opened; a shell's refusal (code 32 or less) is also reported with
// ErrorCaption through the silent message wrappers.
bool ShellOpen(const std::string& fileName, const std::string& parameters, const std::string& directory,
               const std::string& errorCaption);
bool OpenURLInBrowser(const std::string& url);
// Whether Path begins with "http://" or "https://" (any case): the only paths from imported data
// handed to the browser.
bool IsWebAddress(const std::string& path);
// Hands FileName to the shell to be opened with its default verb; a refusal is not reported.
void ShellOpenDocument(const std::string& fileName);

// ---- Other processes' windows: this engine sees none.
int64_t FindProcessMainWindow(int64_t processId);
bool CloseProcessMainWindow(int64_t processId);

// ---- Colours: 24-bit values, bytes at bits 16-23, 8-15 and 0-7.
void SplitColor(int32_t color, uint8_t& a, uint8_t& b, uint8_t& c);
int32_t MakeColor(int32_t a, int32_t b, int32_t c);
void ScaleColorByte(uint8_t& x, double factor);
void ScaleColor(int32_t& color, double factor);

// ---- Delimited-text format of the file-database driver
// "," -> "CSVDelimited", tab -> "TabDelimited", "FixedLength" -> "FixedLength", else "Delimited(x)".
std::string JetTextFormatFor(const std::string& delimiter);
// The key (under HKEY_LOCAL_MACHINE) whose text value "Format" the driver reads.
constexpr const char* JetTextEngineKey = "\\SOFTWARE\\Microsoft\\Jet\\4.0\\Engines\\Text\\";
// Stores Format as the driver's "Format" value unless it is already stored. True for an empty
// Format; false when the key does not exist (it is never created) or the write fails.
bool SetJetTextFormat(const std::string& format);

// ---- Double-byte dialog fix
constexpr uint16_t LangJapanese = 1041;
constexpr uint32_t LocaleEnglishUS = 1033;
// On a double-byte system whose default language is not Japanese, with the untranslated text
// table: calls "OverwriteCreateDialogIndirect" of "libqnvdata.so" from libraryFolder and sets the
// thread locale to English (United States). A missing library or entry point ends it silently.
// True when the locale was set.
bool ApplyDoubleByteDialogFixWith(bool doubleByteSystem, uint16_t systemLangId, const std::string& libraryFolder);
// The start-up form: this system's answers and the host executable's folder.
void ApplyDoubleByteDialogFix();

// The folder of the host executable with a trailing "/" (SBA_HOME overrides), where the outside
// libraries lie.
std::string OutsideLibraryFolder();

}  // namespace sba
