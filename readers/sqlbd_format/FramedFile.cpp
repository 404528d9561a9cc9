/*
 * Reads and writes framed records, with one buffer in each direction. On reading, Next has Ensure
 * bring in the frame header and then the payload, and hands out a pointer into the buffer. On
 * writing, fields collect in a payload string, Frame puts kind and length before it, and Flush
 * sends the gathered bytes to the file. Failures stick: the reader repeats its stop state, and the
 * writer keeps its first error until the next Open.
 */
#include "FramedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sba::sqlbd {
namespace {

constexpr size_t ReadBlock = 1u << 20;

}  // namespace

bool TFramedFile::Open(const std::string& path, uint8_t (&header)[FileHeaderSize]) {
    Close();
    struct stat st {};
    fd_ = readers::OpenRegularFile(path, st);
    if (fd_ < 0) return false;
    // Room for one full read block plus the largest frame: 1048576 + 8 + 1048576 bytes.
    buffer_.Reset(ReadBlock + RecordHeaderSize + MaxPayload);
    if (!Ensure(FileHeaderSize)) {
        Close();
        return false;
    }
    std::memcpy(header, buffer_.Data(), FileHeaderSize);
    buffer_.Consume(FileHeaderSize);
    return true;
}

void TFramedFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.Release();
    stop_ = Record;
}

bool TFramedFile::Ensure(size_t n) {
    return buffer_.Ensure(n, [this](uint8_t* dst, size_t room) {
        return readers::ReadFd(fd_, dst, std::min(ReadBlock, room));
    });
}

TFramedFile::TNext TFramedFile::Next(uint32_t& kind, const uint8_t*& payload, uint32_t& length) {
    if (fd_ < 0) return Damaged;
    if (stop_ != Record) return stop_;
    if (!Ensure(RecordHeaderSize)) {
        // Nothing left and no read failure is a proper end; one to seven leftover bytes are a
        // header cut short.
        stop_ = (buffer_.Available() == 0 && !buffer_.Failed()) ? End : Damaged;
        return stop_;
    }
    std::memcpy(&kind, buffer_.Data(), 4);
    std::memcpy(&length, buffer_.Data() + 4, 4);
    // The length is checked before Ensure, so a damaged value never asks for more than the buffer
    // was sized for.
    if (length > MaxPayload || !Ensure(RecordHeaderSize + length)) {
        stop_ = Damaged;
        return stop_;
    }
    payload = buffer_.Data() + RecordHeaderSize;
    buffer_.Consume(RecordHeaderSize + length);
    return Record;
}

bool TPayload::Text(const char*& text, uint32_t& length) {
    uint32_t n = 0;
    // Comparing with the bytes left avoids the overflow that at_ + n could have. The text is not
    // zero-terminated.
    if (!Get(&n, 4) || n_ - at_ < n) return false;
    text = reinterpret_cast<const char*>(p_ + at_);
    length = n;
    at_ += n;
    return true;
}

void CopyText(const char* text, uint32_t length, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    size_t n = std::min<size_t>(length, size - 1);
    // With "a" and a two-byte character in a buffer of 3, n starts at 2, inside that character;
    // the cut moves back to 1 and only "a" is copied.
    if (n < length) {
        // Step back over continuation bytes so that the cut falls before a sequence's lead byte.
        size_t cut = n;
        while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
        n = cut;
    }
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

TFramedWriter::~TFramedWriter() {
    if (IsOpen()) Close();
}

bool TFramedWriter::Open(const std::string& path, const uint8_t (&header)[FileHeaderSize]) {
    if (IsOpen()) Close();
    error_.clear();
    records_ = bytes_ = 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    buffer_.clear();
    Put(header, FileHeaderSize);
    return true;
}

bool TFramedWriter::Close() {
    if (!IsOpen()) return false;
    // The descriptor is closed even when this fails, and the earlier error is kept over one from
    // close.
    Flush();
    if (::close(fd_) != 0 && error_.empty()) error_ = std::string("close failed: ") + std::strerror(errno);
    fd_ = -1;
    return error_.empty();
}

void TFramedWriter::Text(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    payload_.append(s);
}

void TFramedWriter::Frame(uint32_t kind) {
    const uint32_t length = static_cast<uint32_t>(payload_.size());
    Put(&kind, 4);
    Put(&length, 4);
    Put(payload_.data(), payload_.size());
    payload_.clear();
    ++records_;
}

void TFramedWriter::Raw(const std::string& bytes) { Put(bytes.data(), bytes.size()); }

void TFramedWriter::Put(const void* data, size_t n) {
    buffer_.append(static_cast<const char*>(data), n);
    // Counts bytes accepted into the buffer, which may not have reached the file yet.
    bytes_ += n;
    if (buffer_.size() >= ReadBlock) Flush();
}

bool TFramedWriter::Flush() {
    size_t at = 0;
    // write may take only part of the data, so the loop goes on from where it stopped. After an
    // error nothing more is written, but the buffer is still emptied and does not grow.
    while (at < buffer_.size() && error_.empty()) {
        const ssize_t w = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error_ = std::string("write failed: ") + std::strerror(errno);
            break;
        }
        at += static_cast<size_t>(w);
    }
    buffer_.clear();
    return error_.empty();
}

}  // namespace sba::sqlbd
