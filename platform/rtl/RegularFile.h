#pragma once
// Reading files the system did not write (result folders, notes, settings): the open never blocks
// (a FIFO), anything but a regular file is refused (a FIFO, a device, a socket, a folder), and the
// size is capped for the kind of file, so that no such file can hang or flood a reader.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The size of a read buffer for a file of FileSize bytes: the whole file and one byte more (the read
// that finds its end needs no block of its own), at least a page and at most Most bytes. Most files
// read here are small, and a buffer larger than the file only costs its allocation.
size_t ReadBlockSize(int64_t fileSize, size_t most);

// Why a read answered false, for a message: "is a folder", "is not a regular file",
// "is larger than 64 MiB", "is a symbolic link", or the system's text for the error.
std::string RegularFileRefusal(int errorCode, int64_t maxBytes = MaxSideFileBytes);

// A file read front to back in blocks, for files too large to be held whole: the buffer holds what
// is not consumed yet and the block read after it; it grows only for a piece longer than half a
// block, and nothing in it is filled before it is read into.
class TFileBlocks {
public:
    static constexpr size_t DefaultBlock = size_t{4} << 20;
    // Takes the descriptor (from OpenRegularFile) and closes it.
    explicit TFileBlocks(int fd, size_t block = DefaultBlock);
    ~TFileBlocks();
    TFileBlocks(const TFileBlocks&) = delete;
    TFileBlocks& operator=(const TFileBlocks&) = delete;

    const char* begin() const { return buf_.get() + begin_; }
    const char* end() const { return buf_.get() + end_; }
    bool eof() const { return eof_; }
    // Everything before P is done with.
    void Consume(const char* p) { begin_ = static_cast<size_t>(p - buf_.get()); }
    // Keeps what is not consumed and reads the next block after it; at the end of the file sets eof.
    // False (errno set) when the read fails.
    bool Fill();
    // At the end: the file ended before the size it had when the blocks were made (another program
    // cut it meanwhile), so that a reader can tell a cut file from a whole one.
    bool CutShort() const { return eof_ && read_ < expected_; }

private:
    int fd_ = -1;
    size_t block_;
    std::unique_ptr<char[]> buf_;
    size_t size_ = 0, begin_ = 0, end_ = 0;
    uint64_t expected_ = 0, read_ = 0;
    bool eof_ = false;
};

}  // namespace sba
