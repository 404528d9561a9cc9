/*
 * Writes a stream of typed tokens to a file through a one-megabyte buffer. The token methods first
 * require an open file, then pass a type byte and the value to Put, which calls Flush when space
 * runs out. Failures are thrown as EInOutError, and may surface in a later call than the one that
 * supplied the bytes. Close adds the end-of-file token; CloseWithoutEnd and the destructor leave
 * it out.
 */
#include "EveTokenWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "SysUtils.h"

namespace sba {

using namespace evetokens;

namespace {
constexpr size_t BufferSize = 1u << 20;

[[noreturn]] void Raise(const std::string& fileName, const char* what, int err) {
    throw EInOutError(std::string("Token file ") + fileName + ": " + what + ": " + std::strerror(err));
}
}  // namespace

TEveTokenWriter::~TEveTokenWriter() {
    if (fd_ < 0) return;
    // An exception must not leave a destructor, so a failed last write goes unreported here; call
    // Close to learn of it.
    try {
        Flush();
    } catch (...) {
    }
    ::close(fd_);
}

void TEveTokenWriter::Open(const std::string& fileName) {
    if (fd_ >= 0) Close();
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Raise(fileName, "cannot create", errno);
    fd_ = fd;
    fileName_ = fileName;
    tokens_ = 0;
    buf_.clear();
    buf_.reserve(BufferSize);
    Put(Magic, sizeof(Magic));
    Put(&Version, 1);
}

void TEveTokenWriter::Require() const {
    if (fd_ < 0) throw EInOutError("Token file: no file is open for writing");
}

void TEveTokenWriter::Put(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Flushing first keeps the file in order when a large block then bypasses the buffer.
    if (buf_.size() + n > BufferSize) Flush();
    if (n > BufferSize) {
        while (n > 0) {
            const ssize_t put = ::write(fd_, p, n);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) Raise(fileName_, "cannot write", errno);
            p += put;
            n -= static_cast<size_t>(put);
        }
        return;
    }
    buf_.insert(buf_.end(), p, p + n);
}

void TEveTokenWriter::Flush() {
    size_t done = 0;
    while (done < buf_.size()) {
        const ssize_t put = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // Dropped before the throw, so a later flush, such as the destructor's, does not write
            // the same bytes again.
            buf_.clear();
            Raise(fileName_, "cannot write", errno);
        }
        done += static_cast<size_t>(put);
    }
    buf_.clear();
}

void TEveTokenWriter::Integer(int32_t value) {
    Require();
    unsigned char t[5] = {TokInteger};
    std::memcpy(t + 1, &value, 4);
    Put(t, sizeof(t));
    ++tokens_;
}

void TEveTokenWriter::Double(double value) {
    Require();
    unsigned char t[9] = {TokDouble};
    std::memcpy(t + 1, &value, 8);
    Put(t, sizeof(t));
    ++tokens_;
}

void TEveTokenWriter::String(std::string_view text) {
    Require();
    // Checked before the first Put, so a refused text leaves no partial token behind.
    if (text.size() > MaxStoredText) throw EInOutError("Token file " + fileName_ + ": text too long");
    unsigned char t[5] = {TokString};
    const auto length = static_cast<uint32_t>(text.size());
    std::memcpy(t + 1, &length, 4);
    // The length counts bytes, so a text may contain zeros; "abc" takes 5 + 3 = 8 bytes.
    Put(t, sizeof(t));
    Put(text.data(), text.size());
    ++tokens_;
}

void TEveTokenWriter::EndRecord() {
    Require();
    const unsigned char t = TokEndOfRecord;
    Put(&t, 1);
    ++tokens_;
}

// Codes from 1000 up become two tokens: 1005 is written as 28 and 5, while 999 stays one token.
void TEveTokenWriter::Code(int32_t code) {
    if (code >= 1000) {
        Integer(28);
        Integer(code - 1000);
    } else {
        Integer(code);
    }
}

void TEveTokenWriter::Close() {
    Require();
    const unsigned char t = TokEndOfFile;
    Put(&t, 1);
    ++tokens_;
    CloseWithoutEnd();
}

void TEveTokenWriter::CloseWithoutEnd() {
    Require();
    Flush();
    const int fd = fd_;
    // Cleared before the close, so even if that fails the writer counts as closed and the
    // descriptor is not closed twice.
    fd_ = -1;
    if (::close(fd) != 0) Raise(fileName_, "cannot close", errno);
}

}  // namespace sba
