#pragma once
// The file layer on POSIX: folder listings with wildcard masks, copying, creating and deleting
// files and folder trees, attributes, free space, unique numbers and the in-use probe.
// Failures answer false / -1 and leave errno set; nothing here raises.
#include <cstdint>
#include <string>
#include <vector>

#include "RegularFile.h"  // the reader of files the system did not write

namespace sba {

// File attributes. Read-only is the owner's write bit; hidden and system have no counterpart
// and are never reported. faSymLink marks an entry that is a symbolic link.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faSymLink = 0x40;
constexpr int32_t faAnyFile = 0xFF;

// One entry of a folder listing. Size and attributes are those of the link's target for a link
// (a dangling link is a file of size 0).
struct TSearchRec {
    std::string Name;
    int64_t Size = 0;
    int32_t Attr = 0;
    int64_t ModifiedUnix = 0;  // seconds since 1970-01-01 UTC
};

// True when Name matches Mask: "*" any run of characters, "?" one character, ASCII letters without
// regard to case. "*" and "*.*" match every name, and a mask ending in ".*" also matches the name
// without that extension ("a.*" matches "a"). A multi-byte UTF-8 character counts as one for "?".
bool MatchesMask(const std::string& name, const std::string& mask);

// The entries of the folder of Pattern whose names match its last component (the mask; an empty
// mask is "*"), as a listing with the given attributes: files always, folders only when Attr has
// faDirectory. "." and ".." are never listed. Sorted by name without regard to case, then byte by
// byte. A missing or unreadable folder gives an empty list.
std::vector<TSearchRec> FindFiles(const std::string& pattern, int32_t attr);

bool FileExists(const std::string& path);       // an existing entry that is not a folder
bool DirectoryExists(const std::string& path);  // an existing folder (through links)

// -1 when the entry does not exist.
int64_t FileSizeOf(const std::string& path);

// -1 when missing; otherwise faDirectory, faReadOnly (owner may not write), faSymLink, or
// faArchive for a plain writable file.
int32_t FileGetAttr(const std::string& path);
// Only faReadOnly has an effect: it clears (set) or sets (clear) the owner's write bit.
// A symbolic link is never followed: the call succeeds without touching its target.
bool FileSetAttr(const std::string& path, int32_t attr);

// Copies the file's bytes, its permission bits and its modification time. Refuses (false) when
// Src is not a readable regular file (a symbolic link too, unless followSourceLink), when Dst exists and FailIfExists is set, when Dst is
// read-only, a folder, a symbolic link or anything but a regular file (a FIFO, a device node),
// and when both name the same file. The copy is written to a new file in Dst's folder that
// replaces Dst only when complete: after a failure Dst is as it was and no partial copy stays.
bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists, bool followSourceLink = false);

// Deletes a file (a link itself, never its target); false for a folder and for a read-only file.
bool DeleteFile(const std::string& path);

// Creates one folder; its parent must exist.
bool CreateDir(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards as a folder.
bool ForceDirectories(const std::string& path);
// Removes an empty folder (never a link).
bool RemoveDir(const std::string& path);
// Removes the entry and, for a folder, everything below it, without ever following a symbolic
// link: a link met in the tree is removed itself. Read-only bits do not stop it. True when the
// entry is gone afterwards.
bool DeleteTree(const std::string& path);

// Free bytes available to this process on the file system that holds Path (or its nearest
// existing parent), through statvfs; -1 when unknown.
int64_t DiskFreeSpace(const std::string& path);

// A number that no other call on this machine has given or gives while the machine runs:
// the process id in the upper bits and a per-process counter that starts at the current time in
// milliseconds.
uint64_t NewLocallyUniqueId();

// True when the file can be opened for reading and writing with nobody else holding it: it is
// not read-only, opens read-write, and no other process holds a lock on it (flock or fcntl).
bool CanOpenExclusive(const std::string& path);

// The path as it exists on disk, with "\" read as a separator and each component that does not
// exist as written replaced by the one entry of its folder that has the same name without regard
// to case (the first in listing order when several do). Folders copied from the other platform
// name their files in any case. When a component cannot be found, the rest stays as written.
std::string ResolvePathCase(const std::string& path);

// The system's text for an error number (errno).
std::string SysErrorMessage(int errorCode);

}  // namespace sba
