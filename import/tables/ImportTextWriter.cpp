/*
 * Collects text in memory and passes it to a file descriptor in large pieces. The Put methods ask
 * Room for space, fill it and advance size_; EndLine adds CR LF and calls WriteBuffer once
 * BufferSize bytes are waiting. Create has to succeed before output can reach a file, and Close
 * writes the remainder and frees the buffer. The first failure is kept in failed_ and error_ until
 * the next Create, so a caller may write many rows and ask about success at the end.
 */
#include "ImportTextWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "FileSystem.h"
#include "SbaTextFileTable.h"

namespace sba {

TSba_ImportTextWriter::~TSba_ImportTextWriter() { Close(); }

bool TSba_ImportTextWriter::Create(const std::string& path) {
    Close();
    failed_ = false;
    error_.clear();
    path_ = path;
    size_ = 0;
    // No link is followed, no FIFO or device is opened (O_NONBLOCK keeps a FIFO from blocking the open).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = "Cannot create " + path + ": " + SysErrorMessage(errno);
        return false;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so the file that was checked is
    // the file that gets written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error_ = "Cannot create " + path + ": not a regular file";
        return false;
    }
    // Emptied only after the type check; O_TRUNC in the open call would act before it.
    if (::ftruncate(fd, 0) != 0) {
        error_ = "Cannot create " + path + ": " + SysErrorMessage(errno);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    // Left unfilled: every byte is written before it is read.
    if (capacity_ < BufferSize + 4096) {
        // The 4096 bytes above BufferSize let a short line that crosses the threshold be finished
        // without another allocation.
        data_.reset(new char[BufferSize + 4096]);
        capacity_ = BufferSize + 4096;
    }
    return true;
}

void TSba_ImportTextWriter::Grow(size_t n) {
    // At least doubles, and takes the exact need when that is larger: from 1052672 bytes, an empty
    // buffer asked for 3000000 gets 3000000, not 2105344.
    const size_t capacity = std::max(capacity_ * 2, std::max<size_t>(size_ + n, 4096));
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void TSba_ImportTextWriter::WriteBuffer() {
    const char* p = data_.get();
    size_t left = size_;
    while (left > 0 && !failed_) {
        const ssize_t n = ::write(fd_, p, left);
        // A signal interrupted the call before any byte was written, so the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            // A result of 0 sets no errno, so it is reported as a full disk.
            error_ = "Cannot write " + path_ + ": " + SysErrorMessage(n < 0 ? errno : ENOSPC);
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Emptied after a failure too; otherwise the buffer would keep growing with rows that can no
    // longer be written.
    size_ = 0;
}

bool TSba_ImportTextWriter::Flush() {
    if (fd_ >= 0) WriteBuffer();
    return !failed_;
}

bool TSba_ImportTextWriter::Close() {
    if (fd_ < 0) return !failed_;
    WriteBuffer();
    // An error from close counts as a lost write, but it does not replace an earlier message.
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        error_ = "Cannot write " + path_ + ": " + SysErrorMessage(errno);
    }
    fd_ = -1;
    data_.reset();
    size_ = capacity_ = 0;
    return !failed_;
}

void TSba_ImportTextWriter::PutRaw(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
}

void TSba_ImportTextWriter::PutInt(int64_t value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters.
    char* p = Room(24);
    size_ = static_cast<size_t>(std::to_chars(p, p + 24, value).ptr - data_.get());
}

void TSba_ImportTextWriter::PutFloat(double value) {
    char* p = Room(ImportFileFloatTextMax);
    size_ = static_cast<size_t>(WriteImportFileFloatText(p, value) - data_.get());
}

void TSba_ImportTextWriter::PutText(std::string_view text, char delimiter, bool serverKind) {
    // A leading quote matters only where quoting is understood, so the server kind skips that
    // test.
    bool plain = serverKind || text.empty() || text.front() != '"';
    for (size_t i = 0; plain && i < text.size(); ++i) {
        const char c = text[i];
        plain = c != delimiter && c != '\n' && c != '\r';
    }
    if (plain) {
        PutRaw(text);
        return;
    }
    if (serverKind) {
        // The server's bulk load has no quoting.
        char* p = Room(text.size());
        for (const char c : text) *p++ = c == delimiter || c == '\n' || c == '\r' ? ' ' : c;
        size_ += text.size();
        return;
    }
    // Worst case: every character is a quote and is doubled, plus the two outer quotes. The two
    // characters "x become """x", 5 of the 6 bytes reserved.
    char* p = Room(2 * text.size() + 2);
    *p++ = '"';
    for (const char c : text) {
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    size_ = static_cast<size_t>(p - data_.get());
}

void TSba_ImportTextWriter::EndLine() {
    char* p = Room(2);
    p[0] = '\r';
    p[1] = '\n';
    size_ += 2;
    if (size_ >= BufferSize && fd_ >= 0) WriteBuffer();
}

}  // namespace sba
