/*
 * Collects the file and folder operations: building paths, testing folders, copying and deleting
 * trees, listing and reading result files, and estimating disk space. Most functions add the
 * trailing slash through WithSlash and walk the entries that FindFiles returns. Recursive walks do
 * not descend into symbolic links, so they stay inside the tree they were given. Failures are
 * mostly answered with false, an empty text or an unchanged argument; ReadFileTail throws when the
 * file cannot be opened.
 */
#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "IniFiles.h"
#include "OutputFile.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaOsConstants.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// A folder with a trailing "/" added when missing; an empty folder stays empty (never the root).
std::string WithSlash(const std::string& folder) {
    return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

// Pattern without its "*" characters: "*.htm" -> ".htm".
std::string PatternExt(const std::string& pattern) {
    // Stars are dropped wherever they stand, so "*.*" becomes ".".
    std::string r;
    for (char c : pattern)
        if (c != '*') r += c;
    return r;
}

bool IsPlainFile(const TSearchRec& rec) { return !(rec.Attr & faDirectory); }

// A real subfolder: a folder that is not reached through a symbolic link.
bool IsRealFolder(const TSearchRec& rec) { return (rec.Attr & faDirectory) && !(rec.Attr & faSymLink); }

// Creates Path holding the single character "D"; false when it exists already or on any error.
bool WriteMarkerFile(const std::string& path) {
    // O_EXCL makes the test for an existing file and the creation one step, so a file already
    // there is never overwritten.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write(fd, "D", 1) == 1;
    // A write error may be reported as late as on closing, so it counts as a failure too.
    if (close(fd) != 0) ok = false;
    return ok;
}

// A name that would lead out of its folder is treated as missing, and the log says so.
bool CheckPlainName(const char* operation, const std::string& name) {
    if (IsPlainFileName(name)) return true;
    WriteLogLine(std::string(operation) + ": not a plain file name: \"" + name + "\"", llWarning);
    return false;
}

// The bound check lets callers ask about the position just past the end of a name.
bool HasDigitAt(const std::string& s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// True when the folder Inner is Outer or lies below it (both existing; links resolved).
bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    char a[PATH_MAX], b[PATH_MAX];
    if (!realpath(inner.c_str(), a) || !realpath(outer.c_str(), b)) return false;
    std::string i = a, o = b;
    // The closing slash keeps "/a/bc" from counting as below "/a/b". The same slash added to the
    // inner path makes equal folders match.
    if (o.empty() || o.back() != '/') o += '/';
    return StartsWith(i + "/", o);
}

}  // namespace

// ---- Folders and names

bool EndsWithBackslash(const std::string& path) { return !path.empty() && IsPathDelimiter(path.back()); }

std::string GetExePath() { return WithSlash(GetHostExeDir()); }

std::string GetSiblingDatPath() {
    // Without removing the slash first, ExtractFilePath would answer the program folder itself.
    // "/opt/app/bin/" leads to "/opt/app/dat/".
    std::string exe = ExcludeTrailingPathDelimiter(GetExePath());
    return ExtractFilePath(exe) + "dat/";
}

std::string GetHtmlPath() { return GetExePath() + "html/"; }

// Only an older server system would answer another folder for Real = false; there is none here.
std::string GetWindowsDir(bool /*real*/) { return GetWindowsDir(); }

std::string GetUniqueName(const std::string& /*name*/) {
    // The name is not used; uniqueness comes from the counter or the local id alone.
    if (OSName == OSNameWin9x) return GetUniqIdCounter();
    return std::to_string(NewLocallyUniqueId());
}

std::string MakeUniqueFileName(const std::string& folder, const std::string& prefix) {
    return WithSlash(folder) + prefix + GetUniqueName(prefix);
}

bool CreateDirPath(const std::string& path) {
    // Two colons mean that two drive paths were joined, as in "C:/x/D:/y".
    if (path.empty() || CountChar(path, ':') >= 2) return false;
    return ForceDirectories(path);
}

// ---- Checks

bool IsFileInUse(const std::string& path) { return FileExists(path) && !CanOpenExclusive(path); }

bool IsFolderWritable(const std::string& path) {
    if (path.empty()) return false;
    try {
        // The folder part of the path is tested: "/data/run" tests "/data/", while "/data/run/"
        // tests "/data/run/". Creating a file and removing it again gives the answer.
        std::string test = MakeUniqueFileName(ExtractFilePath(path), "XAX") + ".tmp";
        if (!WriteMarkerFile(test)) return false;
        unlink(test.c_str());
        return true;
    } catch (const std::exception&) {  // the unique-name counter
        return false;
    }
}

bool DirHasFileWithExt(const std::string& folder, const std::string& pattern, bool recursive) {
    std::string dir = WithSlash(folder);
    std::string ext = PatternExt(pattern);
    // Subfolders come out of the same masked listing as the files. The extension is compared again
    // without regard to case, and the first hit ends the search.
    for (const TSearchRec& rec : FindFiles(dir + pattern, faAnyFile)) {
        if (IsPlainFile(rec)) {
            if (SameText(ExtractFileExt(rec.Name), ext)) return true;
        } else if (recursive && IsRealFolder(rec)) {
            if (DirHasFileWithExt(dir + rec.Name, pattern, true)) return true;
        }
    }
    return false;
}

// ---- Copying and deleting

bool CopyFileClearAttr(const std::string& src, const std::string& dst, bool failIfExists) {
    // Setting the attributes afterwards drops a read-only mark taken over from the source. False
    // can therefore also mean that the file was copied but its attributes could not be set.
    return CopyFile(src, dst, failIfExists) && FileSetAttr(dst, faArchive);
}

bool CopyDirRenamingDB(const std::string& src, const std::string& dst, const std::string& newName,
                       bool failIfExists) {
    if (src.empty() || dst.empty()) return false;
    std::string from = WithSlash(src);
    std::string to = WithSlash(dst);
    // A copy into its own tree would never end.
    if (IsSameOrBelow(to, from)) return false;
    // The first failure ends the whole copy, and what was copied until then stays in the
    // destination.
    for (const TSearchRec& rec : FindFiles(from + "*.*", faAnyFile)) {
        if (rec.Attr & faSymLink) continue;
        if (rec.Attr & faDirectory) {
            // A link standing in the destination would take the copy elsewhere.
            const int32_t existing = FileGetAttr(to + rec.Name);
            if (existing >= 0 && (existing & faSymLink)) return false;
            // The result is not looked at, since the folder may be there already.
            CreateDir(to + rec.Name);
            if (!CopyDirRenamingDB(from + rec.Name + "/", to + rec.Name + "/", newName, failIfExists))
                return false;
            continue;
        }
        std::string ext = ExtractFileExt(rec.Name);
        std::string target = rec.Name;
        // With newName "run7" the file "old.mdb" arrives as "run7.mdb". The name is checked here,
        // so a bad one matters only once a database file turns up.
        if (ext == ".mdb" || ext == ".sba") {
            target = newName + ext;
            if (!CheckPlainName("CopyDirRenamingDB", newName)) return false;
        }
        if (!CopyFileClearAttr(from + rec.Name, to + target, failIfExists)) return false;
    }
    return true;
}

bool CopyFileList(const TStringList& names, const std::string& srcFolder, const std::string& dstFolder) {
    std::string from = WithSlash(srcFolder);
    std::string to = WithSlash(dstFolder);
    for (const std::string& name : names) {
        // A bad name or a failed copy does not stop the list, and the result is true regardless.
        if (!CheckPlainName("CopyFileList", name)) continue;
        // A link in the source folder is never copied through.
        if (!CopyFile(from + name, to + name, false) && errno == ELOOP)
            WriteLogLine("CopyFileList: \"" + from + name + "\" is a symbolic link: not copied", llWarning);
    }
    return true;
}

void DeleteDirContents(const std::string& folder, bool recursive) {
    // An empty folder would otherwise make the mask relative and empty the working directory.
    if (folder.empty()) return;
    std::string dir = WithSlash(folder);
    for (const TSearchRec& rec : FindFiles(dir + "*.*", faAnyFile)) {
        std::string path = dir + rec.Name;
        // A link (to a folder too) is removed itself; its target stays.
        if ((rec.Attr & faDirectory) && !(rec.Attr & faSymLink)) {
            // Without recursive, real subfolders stay as they are.
            if (recursive) DeleteTree(path);
            continue;
        }
        // A read-only mark could hinder the removal, so the attributes are reset first.
        FileSetAttr(path, faArchive);
        DeleteFile(path);
    }
}

bool DeleteDirectory(const std::string& folder, bool recursive) {
    if (folder.empty()) return false;
    DeleteDirContents(folder, recursive);
    // The answer is that of the final removal. Subfolders left by a non-recursive call keep the
    // folder from being empty, which makes it false.
    return RemoveDir(folder);
}

bool PrepareFileForWrite(const std::string& path) {
    // A folder (or a link to one) in the file's place cannot be written as a file.
    const int32_t attr = FileGetAttr(path);
    if (attr >= 0 && (attr & faDirectory)) {
        // The caller can turn errno into a message, so the reason is set by hand.
        errno = EISDIR;
        return false;
    }
    // Deleting is tried first. If the file survives, its contents are replaced instead, so on
    // success the path is either free or holds the marker's single character.
    DeleteFile(path);
    if (!FileExists(path)) return true;
    return OverwriteThroughTemp(path);
}

bool OverwriteThroughTemp(const std::string& path) {
    std::string temp;
    try {
        temp = GetTempDir() + GetUniqueName() + ".tmp";
    } catch (const std::exception&) {  // the unique-name counter
        return false;
    }
    if (!WriteMarkerFile(temp)) return false;
    // The copy writes over the existing file, which can work where deleting it did not.
    bool ok = CopyFile(temp, path, false);
    // A temporary file left behind counts as a failure, even if the target was overwritten.
    if (!DeleteFile(temp)) ok = false;
    return ok;
}

void ReplaceFileContents(const std::string& path, const std::string& bytes) { WriteOutputFile(path, bytes); }

void DeleteResultGraphFiles(const std::string& folder, int first, int last) {
    std::string dir = WithSlash(folder);
    for (int i = first; i <= last; ++i) {
        std::string stem = "Result0_Graph" + std::to_string(i);
        bool any = false;
        for (const TSearchRec& rec : FindFiles(dir + stem + "*", faAnyFile)) {
            // The mask for graph 1 also matches "Result0_Graph12", so names with another digit
            // after the number are left for their own turn.
            if (!IsPlainFile(rec) || HasDigitAt(rec.Name, stem.size())) continue;
            any = true;
            DeleteFile(dir + rec.Name);
        }
        // The first number without files ends the loop: with graphs 1, 2 and 4 present, a run from
        // 1 removes 1 and 2 and leaves 4.
        if (!any) break;
    }
}

// ---- Listing and reading

void ListFilesByExt(const std::string& folder, const std::string& pattern, TStringList& list, bool exactExt) {
    // The pattern is a mask of the folder's own names, never a way out of it.
    if (!CheckPlainName("ListFilesByExt", pattern)) return;
    std::string dir = WithSlash(folder);
    std::string ext = PatternExt(pattern);
    // Matches are appended with their folder in front, and entries already in the list stay. With
    // exactExt the extension must also equal that of the pattern, apart from case.
    for (const TSearchRec& rec : FindFiles(dir + pattern, faAnyFile & ~faDirectory)) {
        if (!IsPlainFile(rec)) continue;
        if (exactExt && !SameText(ExtractFileExt(rec.Name), ext)) continue;
        list.Add(dir + rec.Name);
    }
}

void ListRawEventFiles(const std::string& resultDir, TStringList& files) {
    // An empty folder is refused before the slash is added, because it would otherwise be searched
    // as a path of its own.
    if (resultDir.empty() || !DirectoryExists(resultDir)) return;
    std::string dir = IncludeTrailingPathDelimiter(resultDir);
    std::vector<std::string> folders = {dir};
    // Besides the result folder, these two subfolders are searched if they exist; deeper levels
    // are not.
    for (const char* sub : {"sbl_bd", "j2ee_bd"}) {
        std::string path = ResolvePathCase(dir + sub);
        if (DirectoryExists(path)) folders.push_back(IncludeTrailingPathDelimiter(path));
    }
    std::vector<std::string> compressedOf;
    for (const std::string& folder : folders) {
        for (const TSearchRec& rec : FindFiles(folder + "*.*", faAnyFile & ~faDirectory)) {
            if (!IsPlainFile(rec)) continue;
            if (LowerCase(rec.Name) == "_t_rep.eve") continue;
            std::string ext = UpperCase(ExtractFileExt(rec.Name));
            if (ext != ".GZL" && ext != ".EVE") continue;
            std::string path = folder + rec.Name;
            files.Add(path);
            // Cutting the four characters of ".gzl" from "a.eve.gzl" gives "a.eve", the plain file
            // it stands for.
            if (ext == ".GZL") compressedOf.push_back(path.substr(0, path.size() - 4));
        }
    }
    // The plain twins are removed after the listing is complete, since a twin may be listed before
    // or after its compressed file. Of "a.eve" and "a.eve.gzl" the compressed one stays.
    for (const std::string& plain : compressedOf) {
        int i = files.IndexOf(plain);
        if (i >= 0) files.Delete(i);
    }
}

void ReadMetaLines(TStringList& lines, bool skipTitle) {
    std::string path = GetDataPath() + "META.txt";
    if (!FileExists(path)) return;
    TStringList content;
    try {
        content.LoadFromFile(path);
    } catch (const std::exception&) {
        return;
    }
    for (const std::string& line : content) {
        // Removing spaces and case lets one search text fit "<meta name=" and "<META  NAME="
        // alike. The list still receives the line as it was read.
        std::string key = UpperCase(RemoveChar(line, ' '));
        // This skips lines that begin with the title; one with the title further in is still added
        // below.
        if (skipTitle && key.rfind("<TITLE>", 0) == 0) continue;
        if (key.find("METANAME") != std::string::npos || key.find("LINKREV") != std::string::npos ||
            key.find("<TITLE>") != std::string::npos)
            lines.Add(line);
    }
}

bool ReadFileTail(const std::string& fileName, std::string& text, int count) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // Opening a folder for reading succeeds, so it has to be sorted out by its type.
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0) {
        // The error number is saved first, because building the message could change it.
        int err = errno;
        throw EInOutError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(err));
    }
    if (count > ReadFileTailMax) count = ReadFileTailMax;
    if (count < 0) count = 0;
    // The extra zero byte ends the text even when the buffer is full. Assigning from the buffer
    // also means that the text stops at the first zero byte of the file.
    char buffer[ReadFileTailMax + 1] = {0};
    // For a file of 100 bytes and a count of 20, reading starts at offset 80. A file shorter than
    // count leaves text unchanged.
    if (st.st_size >= count) {
        ssize_t got = pread(fd, buffer, static_cast<size_t>(count), st.st_size - count);
        if (got >= 0) text = buffer;
    }
    close(fd);
    return true;
}

std::string GetGraphTitle(const std::string& graphName) {
    // A refused name, a missing file and an unreadable one all give an empty title.
    if (!CheckPlainName("GetGraphTitle", graphName)) return std::string();
    std::string path = GetDataPath() + graphName + LoadSbaText(65216);
    if (!FileExists(path)) return std::string();
    try {
        TMemIniFile ini(path);
        return ini.ReadString("BasicInfo", "Title", "");
    } catch (const std::exception&) {
        return std::string();
    }
}

void GetResultSize(const std::string& folder, int64_t& size) {
    std::string dir = WithSlash(folder);
    if (dir.empty()) return;
    // Sizes are added to what the caller passed in, so the first call must start from 0.
    // Subfolders named SUM_DATA or LOG are left out at any depth.
    for (const TSearchRec& rec : FindFiles(dir + "*.*", faAnyFile)) {
        if (rec.Attr & faDirectory) {
            if (IsRealFolder(rec) && !SameText(rec.Name, "SUM_DATA") && !SameText(rec.Name, "LOG"))
                GetResultSize(dir + rec.Name, size);
            continue;
        }
        std::string ext = ExtractFileExt(rec.Name);
        // A compressed file counts three times its size on disk: 100 bytes add 300. Extensions are
        // compared with regard to case.
        if (ext == ".gzl") size += rec.Size * 3;
        else if (ext == ".sbr" || ext == ".eve" || ext == ".txt" || ext == ".dat") size += rec.Size;
    }
}

// ---- Disk space

int CheckDiskSpace(const std::string& resultDir, const std::string& target, int64_t& missing,
                   int64_t& sizeCache, int32_t divisor) {
    int64_t size = sizeCache;
    // A cache of -1 means not yet measured. The walk through the folders then runs once, and later
    // calls with the same variable reuse the sum.
    if (size == -1) {
        size = 0;
        GetResultSize(resultDir, size);
        sizeCache = size;
    }
    ResultSize = size;

    // The file system of an absolute path; a drive letter names a drive this platform does not
    // have (no free space); anything else names none.
    int64_t free = -1;
    if (!target.empty() && target[0] == '/' && !StartsWith(target, "//")) {
        free = DiskFreeSpace(target);
    } else if (target.empty() || target.find(std::string(1, target[0]) + ":\\") == std::string::npos) {
        return 1;
    }

    // Values below 1 would divide by zero or turn the need negative.
    if (divisor < 1) divisor = 1;
    // A size of 1000 with divisor 2 needs 1875 bytes. With 1500 free, missing becomes 375 and the
    // result is 2; with enough space missing is not touched.
    int64_t needed = RoundHalfEven(static_cast<long double>(size) * 3.75L / divisor);
    if (needed > free) {
        missing = needed - free;
        return 2;
    }
    return 0;
}

}  // namespace sba
