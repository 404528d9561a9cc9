/*
 * Ties a staging folder to the upgrade that wrote it. Write saves the note as an ini file in that
 * folder, and Read accepts it only if its session name, the identities of both folders and the
 * record in the current user's registry all agree. The registry entry maps the note's id to the
 * absolute name of the session file, so RecordUpgrade has to come before a successful Read, and
 * once ForgetUpgrade has removed the entry the same note is refused.
 */
#include "UpgradeNote.h"

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>

#include "FileUtils.h"
#include "Identity.h"
#include "IniFiles.h"
#include "OutputFile.h"
#include "RegularFile.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* UpgradeSection = "Upgrade";
constexpr const char* OriginalsSection = "Originals";
constexpr const char* ServerSection = "Server";
constexpr int64_t MaxNoteBytes = int64_t{1} << 20;

std::string Number(uint64_t n) { return std::to_string(n); }

std::string NodeOf(const struct stat& st) { return Number(st.st_dev) + ":" + Number(st.st_ino); }

const std::string UpgradesKey = std::string(SbaRegKey) + "\\Upgrades";

// Makes the name absolute and folds out "." and ".." without resolving links: "/a/b/../s" becomes
// "/a/s". RecordUpgrade and UpgradeRecorded both go through here, so a relative and a full
// spelling of one file compare equal while the current directory stays the same. If the conversion
// fails, the name is kept as given.
std::string AbsoluteName(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    return ec ? file : path.lexically_normal().string();
}

}  // namespace

void RecordUpgrade(const std::string& id, const std::string& sessionFile) {
    TRegistry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(UpgradesKey, true))
        throw ERegistryException("Cannot record the upgrade in " + RegistryFileName());
    reg.WriteString(id, AbsoluteName(sessionFile));
}

// A registry error counts as "not recorded", so in doubt the note is refused rather than accepted.
bool UpgradeRecorded(const std::string& id, const std::string& sessionFile) {
    if (!IsIdentity(id)) return false;
    try {
        TRegistry reg(HKEY_CURRENT_USER);
        return reg.OpenKeyReadOnly(UpgradesKey) && reg.ValueExists(id) &&
               reg.ReadString(id) == AbsoluteName(sessionFile);
    } catch (const std::exception&) {
        return false;
    }
}

void ForgetUpgrade(const std::string& id) {
    if (!IsIdentity(id)) return;
    try {
        TRegistry reg(HKEY_CURRENT_USER);
        if (reg.OpenKey(UpgradesKey, false)) reg.DeleteValue(id);
    } catch (const std::exception&) {
        // A record left names a folder that no longer holds its note: it proves nothing.
    }
}

// A directory gives "kind16384", its S_IFDIR bits in decimal. Because of lstat a symbolic link is
// described as itself, not by its target.
std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (!S_ISREG(st.st_mode)) return "kind" + Number(st.st_mode & S_IFMT);
    return NodeOf(st) + ":" + Number(static_cast<uint64_t>(st.st_size)) + ":" +
           Number(static_cast<uint64_t>(st.st_mtim.tv_sec)) + "." + Number(static_cast<uint64_t>(st.st_mtim.tv_nsec));
}

std::string FolderIdentity(const std::string& path) {
    struct stat st {};
    // With a trailing slash lstat would follow a link to its target, so the slash is cut off
    // first; a link to a folder then yields the empty string.
    if (::lstat(ExcludeTrailingPathDelimiter(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return NodeOf(st);
}

void TUpgradeNote::Write(const std::string& stagingFolder) const {
    TMemIniFile ini;
    ini.WriteString(UpgradeSection, "Id", Id);
    ini.WriteQuotedString(UpgradeSection, "Session", SessionName);
    ini.WriteString(UpgradeSection, "Folder", Folder);
    ini.WriteString(UpgradeSection, "Staging", Staging);
    int n = 0;
    // FileIdentity puts no blank into its result, so the first blank in the value ends the
    // identity even when the file name has blanks of its own. Read splits there.
    for (const auto& [name, identity] : Originals)
        ini.WriteQuotedString(OriginalsSection, "File" + IntToStr(n++), identity + " " + name);
    if (Server) {
        ini.WriteString(ServerSection, "CurrServer", CurrServer);
        ini.WriteQuotedString(ServerSection, "CurrUser", CurrUser);
        ini.WriteBool(ServerSection, "WinIntSec", WinIntSec);
        ini.WriteString(ServerSection, "Original", Original);
        ini.WriteString(ServerSection, "OriginalOid", OriginalOid);
        ini.WriteString(ServerSection, "OriginalId", OriginalId);
        ini.WriteString(ServerSection, "Copy", Copy);
        ini.WriteString(ServerSection, "CopyId", CopyId);
    }
    const std::string text = ini.GetText();
    WriteOutputFile(IncludeTrailingPathDelimiter(stagingFolder) + FileName, text.data(), text.size());
}

std::string TUpgradeNote::Read(const std::string& stagingFolder, const std::string& sessionFile) {
    const std::string path = IncludeTrailingPathDelimiter(stagingFolder) + FileName;
    std::string text;
    if (!ReadRegularFile(path, text, MaxNoteBytes, false))
        return errno == ENOENT ? "it holds no note of an upgrade" : "its note " + RegularFileRefusal(errno, MaxNoteBytes);
    TMemIniFile ini;
    ini.SetText(text);
    // The members are filled before the checks are finished, so a caller may use them only when
    // Read has returned the empty string.
    Id = ini.ReadString(UpgradeSection, "Id", "");
    SessionName = ini.ReadQuotedString(UpgradeSection, "Session", "");
    Folder = ini.ReadString(UpgradeSection, "Folder", "");
    Staging = ini.ReadString(UpgradeSection, "Staging", "");
    if (Id.empty() || SessionName != ExtractFileName(sessionFile)) return "its note is of no upgrade of this session file";
    // Identities of this file system: a copied or planted folder is another folder.
    if (Folder != FolderIdentity(ExtractFilePath(sessionFile)) || Staging != FolderIdentity(stagingFolder))
        return "its note was written in another folder";
    if (!UpgradeRecorded(Id, sessionFile)) return "its note names no upgrade of this session under way";
    TStringList keys;
    ini.ReadSection(OriginalsSection, keys);
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const std::string value = ini.ReadQuotedString(OriginalsSection, keys[i], "");
        const size_t blank = value.find(' ');
        // A blank at position 0 is accepted and gives an empty identity, the mark of a file that
        // was not there. Without a blank, or with nothing after it, there is no file name.
        if (blank == std::string::npos || blank + 1 == value.size()) return "its note lists a file it cannot name";
        Originals[value.substr(blank + 1)] = value.substr(0, blank);
    }
    // The presence of the section alone marks the server kind. Without it the reads below yield
    // their defaults: empty strings, and true for WinIntSec.
    Server = ini.SectionExists(ServerSection);
    CurrServer = ini.ReadString(ServerSection, "CurrServer", "");
    CurrUser = ini.ReadQuotedString(ServerSection, "CurrUser", "");
    WinIntSec = ini.ReadBool(ServerSection, "WinIntSec", true);
    Original = ini.ReadString(ServerSection, "Original", "");
    OriginalOid = ini.ReadString(ServerSection, "OriginalOid", "");
    OriginalId = ini.ReadString(ServerSection, "OriginalId", "");
    Copy = ini.ReadString(ServerSection, "Copy", "");
    CopyId = ini.ReadString(ServerSection, "CopyId", "");
    return "";
}

}  // namespace sba
