#pragma once
// File and folder operations shared by the engine: its own folders, unique names, checks, copies
// and deletions of files and trees, listings and small readers. Folder paths end in "/" ("\" is
// accepted as a separator where paths come from files). Operations with a boolean answer catch
// every error and answer false.
#include <cstdint>
#include <string>

#include "StringList.h"
#include "SystemDirs.h"  // GetTempDir: the temporary folder, with a trailing "/"

namespace sba {

// ---- Folders and names

// True when the path ends with a separator ("/", or "\" in paths from files). A "\" is never a byte
// of a multi-byte UTF-8 character, so the last byte decides.
bool EndsWithBackslash(const std::string& path);

// The host executable's folder, with a trailing "/".
std::string GetExePath();
// The "dat/" folder beside the host executable's folder.
std::string GetSiblingDatPath();
// The host executable's folder + "html/".
std::string GetHtmlPath();
// The folder that stands for the Windows directory (GetWindowsDir() of the platform). There is no
// older server system here, so Real makes no difference.
std::string GetWindowsDir(bool real);
// A decimal text unique on this machine; Name does not affect it.
std::string GetUniqueName(const std::string& name = std::string());
// Folder (with a trailing "/" added when missing; an empty folder stays empty) + Prefix + a
// unique name.
std::string MakeUniqueFileName(const std::string& folder, const std::string& prefix);
// Creates the folder with every missing parent; false for an empty path, a path with two or
// more ":" and on any error.
bool CreateDirPath(const std::string& path);

// ---- Checks

// True when the file exists and cannot be opened for reading and writing by this process alone;
// false for a missing file.
bool IsFileInUse(const std::string& path);
// Writes and deletes a test file ("XAX" + a unique name + ".tmp", holding "D") in the folder of
// Path; true when the file came into being.
bool IsFolderWritable(const std::string& path);
// True when Folder holds a file whose extension equals Pattern without its "*" (without regard to
// case). The folder is listed with Pattern, so with Recursive only subfolders whose names match
// Pattern are searched as well. Symbolic links to folders are not followed.
bool DirHasFileWithExt(const std::string& folder, const std::string& pattern, bool recursive);

// ---- Copying and deleting

// Copies the file (refusing to overwrite with FailIfExists) and makes the copy a plain writable
// file; true when both succeed.
bool CopyFileClearAttr(const std::string& src, const std::string& dst, bool failIfExists);
// Copies the tree Src into the existing folder Dst; a file with the extension ".mdb" or ".sba"
// (with regard to case) arrives as NewName + that extension. False at the first failure, and
// when NewName is not a plain name. Symbolic links in Src are not copied.
bool CopyDirRenamingDB(const std::string& src, const std::string& dst, const std::string& newName,
                       bool failIfExists);
// Copies each named file from SrcFolder to DstFolder, overwriting and ignoring failures; names
// that are not plain names and symbolic links are skipped (and logged). Always true.
bool CopyFileList(const TStringList& names, const std::string& srcFolder, const std::string& dstFolder);
// Deletes every file of the folder (read-only ones too); with Recursive, first empties and removes
// each subfolder. A symbolic link is removed itself, never followed. Nothing is reported; an empty
// Folder does nothing.
void DeleteDirContents(const std::string& folder, bool recursive);
// DeleteDirContents, then removes the folder; false when that removal fails.
bool DeleteDirectory(const std::string& folder, bool recursive);
// Deletes the file; when it still exists, overwrites it through OverwriteThroughTemp. False for
// a folder.
bool PrepareFileForWrite(const std::string& path);
// Writes a one-character temporary file in the temporary folder, copies it over Path and deletes
// it; false on any error.
bool OverwriteThroughTemp(const std::string& path);
// Writes Bytes as the whole file Path: into a file beside it that is renamed over it, so that a
// failure (a full disk, a kill) leaves the old file as it was (WriteOutputFile, "OutputFile.h").
// EInOutError naming the file.
void ReplaceFileContents(const std::string& path, const std::string& bytes);
// For i from First to Last deletes the files "Result0_Graph" + i followed by anything but a digit
// (so graph 1 never takes graphs 10 to 19); stops after the first i without a file.
void DeleteResultGraphFiles(const std::string& folder, int first, int last);

// ---- Listing and reading

// Appends the full path of every file of Folder that matches Pattern; with ExactExt only those
// whose extension equals Pattern without its "*" (without regard to case). A pattern that is not
// one plain name ("../x/*.txt") lists nothing (and is logged).
void ListFilesByExt(const std::string& folder, const std::string& pattern, TStringList& list, bool exactExt);
// The raw event files of a result: ".eve" and ".gzl" files of the folder and of its "sbl_bd" and
// "j2ee_bd" subfolders, without "_t_rep.eve", and without a plain file whose compressed form is
// listed.
void ListRawEventFiles(const std::string& resultDir, TStringList& files);
// Appends the lines of "META.txt" of the data directory that the HTML report copies into its page
// heads; with SkipTitle the title line is left out.
void ReadMetaLines(TStringList& lines, bool skipTitle);
// The last Count bytes of the file (at most 300), up to the first zero byte, into Text; Text is
// left unchanged when the file is shorter than Count. Raises EInOutError when the file cannot be
// opened; otherwise true.
constexpr int ReadFileTailMax = 300;
bool ReadFileTail(const std::string& fileName, std::string& text, int count);
// [BasicInfo] Title of the graph definition in the data directory; empty when it is missing or
// GraphName is not a plain name.
std::string GetGraphTitle(const std::string& graphName);
// Adds to Size the bytes of the result's files: ".sbr", ".eve", ".txt", ".dat" and three times
// ".gzl" (extensions with regard to case), walking subfolders except "SUM_DATA" and "LOG".
void GetResultSize(const std::string& folder, int64_t& size);

// ---- Disk space

// 0: the file system of Target can hold 3.75 times the result's size divided by Divisor (values
// below 1 count as 1); 1: Target names no file system (not an absolute path; network paths
// included); 2: not enough space, Missing holds the shortfall. SizeCache -1 measures the result
// and keeps the size; ResultSize receives it.
int CheckDiskSpace(const std::string& resultDir, const std::string& target, int64_t& missing,
                   int64_t& sizeCache, int32_t divisor);

}  // namespace sba
