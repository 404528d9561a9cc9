/*
 * Writes import text files through a memory buffer. Create opens the file, the Put calls append to
 * buffer_, and EndLine hands the buffer to WriteBuffer once it has reached BufferSize; Close
 * writes the rest. The first write error stays in failed_ and error_ until the next Create, so a
 * caller may write many lines and check only Flush or Close.
 */
#include "ImportTextWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "FileSystem.h"
#include "SbaTextFileTable.h"

namespace sba {

TSba_ImportTextWriter::~TSba_ImportTextWriter() { Close(); }

bool TSba_ImportTextWriter::Create(const std::string& path) {
    Close();
    failed_ = false;
    error_.clear();
    path_ = path;
    buffer_.clear();
    // No link is followed, no FIFO or device is opened (O_NONBLOCK keeps a FIFO from blocking the open).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "Cannot create " + path + ": " + SysErrorMessage(errno);
        return false;
    }
    struct stat st {};
    // The open descriptor is checked, not the path, so the answer holds for the very file that
    // will be written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error_ = "Cannot create " + path + ": not a regular file";
        return false;
    }
    // Emptied here and not by O_TRUNC in the open, so nothing is cut before the file has proved to
    // be a regular one.
    if (::ftruncate(fd, 0) != 0) {
        error_ = "Cannot create " + path + ": " + SysErrorMessage(errno);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    buffer_.reserve(BufferSize + 4096);
    return true;
}

void TSba_ImportTextWriter::WriteBuffer() {
    const char* p = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // write may take only part of the data, hence the loop. A result of 0 sets no errno, so it
        // is reported as a full disk and ends the loop.
        if (n <= 0) {
            failed_ = true;
            error_ = "Cannot write " + path_ + ": " + SysErrorMessage(n < 0 ? errno : ENOSPC);
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Emptied after a failure too, so later lines do not pile up in memory.
    buffer_.clear();
}

bool TSba_ImportTextWriter::Flush() {
    if (fd_ >= 0) WriteBuffer();
    return !failed_;
}

bool TSba_ImportTextWriter::Close() {
    if (fd_ < 0) return !failed_;
    WriteBuffer();
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        error_ = "Cannot write " + path_ + ": " + SysErrorMessage(errno);
    }
    fd_ = -1;
    // The swap releases the memory, which clear() would normally keep.
    std::string().swap(buffer_);
    return !failed_;
}

void TSba_ImportTextWriter::PutInt(int64_t value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, r.ptr);
}

void TSba_ImportTextWriter::PutFloat(double value) { AppendImportFileFloatText(buffer_, value); }

void TSba_ImportTextWriter::PutText(std::string_view text, char delimiter, bool serverKind) {
    // A quote forces quoting only at the front: a"b stays plain, while a,"b" with a comma as
    // delimiter becomes "a,""b""".
    bool plain = serverKind || text.empty() || text.front() != '"';
    for (size_t i = 0; plain && i < text.size(); ++i) {
        const char c = text[i];
        plain = c != delimiter && c != '\n' && c != '\r';
    }
    if (plain) {
        buffer_.append(text);
        return;
    }
    if (serverKind) {
        // The server's bulk load has no quoting.
        for (const char c : text) buffer_ += c == delimiter || c == '\n' || c == '\r' ? ' ' : c;
        return;
    }
    buffer_ += '"';
    for (const char c : text) {
        if (c == '"') buffer_ += '"';
        buffer_ += c;
    }
    buffer_ += '"';
}

void TSba_ImportTextWriter::EndLine() {
    buffer_ += "\r\n";
    if (buffer_.size() >= BufferSize && fd_ >= 0) WriteBuffer();
}

}  // namespace sba
