#pragma once
// Reading files the system did not write (result folders, notes, settings): the open never blocks
// (a FIFO), anything but a regular file is refused (a FIFO, a device, a socket, a folder), and the
// size is capped for the kind of file, so that no such file can hang or flood a reader.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace sba {

// The cap for an ini file or a list of lines of a result folder.
constexpr int64_t MaxSideFileBytes = int64_t{64} << 20;

// Opens Path for blocking reads, or -1 with errno set: EISDIR for a folder, ENODEV for a FIFO,
// a device or a socket, ELOOP for a final symbolic link unless followLink. St receives the
// file's status when given.
int OpenRegularFile(const std::string& path, bool followLink = true, struct stat* st = nullptr);

// The whole of the regular file in Text. False (Text empty, errno set) when the file cannot be
// opened or read, when it is no regular file, and with EFBIG when it holds more than maxBytes.
bool ReadRegularFile(const std::string& path, std::string& text, int64_t maxBytes = MaxSideFileBytes,
                     bool followLink = true);

// Why a read answered false, for a message: "is a folder", "is not a regular file",
// "is larger than 64 MiB", "is a symbolic link", or the system's text for the error.
std::string RegularFileRefusal(int errorCode, int64_t maxBytes = MaxSideFileBytes);

}  // namespace sba
