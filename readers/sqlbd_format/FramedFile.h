#pragma once
// Files of length-framed records after a fixed 16-byte header (docs/formats/sbl.md, oratrace.md):
// each record is u32 kind, u32 payload length and the payload, little-endian. TFramedFile reads one
// file through one buffer; TFramedWriter writes one; TPayload reads the fields of one payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ReadBuffer.h"

namespace sba::sqlbd {

constexpr size_t FileHeaderSize = 16;
constexpr size_t RecordHeaderSize = 8;
constexpr uint32_t MaxPayload = 1u << 20;

class TFramedFile {
public:
    enum TNext { Record, End, Damaged };

    TFramedFile() = default;
    ~TFramedFile() { Close(); }
    TFramedFile(const TFramedFile&) = delete;
    TFramedFile& operator=(const TFramedFile&) = delete;

    // Opens a regular file (a FIFO or folder is refused without blocking) and reads its header.
    // False when it cannot be opened or is shorter than the header.
    bool Open(const std::string& path, uint8_t (&header)[FileHeaderSize]);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The next record: Record with kind and payload (valid until the next call), End when the data
    // ends at a record boundary, Damaged for a record cut short or longer than MaxPayload. End and
    // Damaged repeat once reached.
    TNext Next(uint32_t& kind, const uint8_t*& payload, uint32_t& length);

private:
    bool Ensure(size_t n);

    int fd_ = -1;
    readers::TReadBuffer buffer_;
    TNext stop_ = Record;  // End or Damaged once reached
};

// The fields of one payload, read in order; every read fails once the payload is short.
class TPayload {
public:
    TPayload(const uint8_t* p, uint32_t n) : p_(p), n_(n) {}
    bool F64(double& v) { return Get(&v, 8); }
    bool I32(int32_t& v) { return Get(&v, 4); }
    bool U64(uint64_t& v) { return Get(&v, 8); }
    // u32 length and that many bytes.
    bool Text(const char*& text, uint32_t& length);
    bool AtEnd() const { return at_ == n_; }
    // The bytes not read yet.
    const uint8_t* Rest() const { return p_ + at_; }
    uint32_t RestLength() const { return n_ - at_; }

private:
    bool Get(void* v, uint32_t size) {
        if (n_ - at_ < size) return false;
        std::memcpy(v, p_ + at_, size);
        at_ += size;
        return true;
    }
    const uint8_t* p_;
    uint32_t n_;
    uint32_t at_ = 0;
};

// Copies a text into a caller's buffer of Size bytes: at most Size - 1 bytes, never cutting a UTF-8
// sequence, zero-terminated.
void CopyText(const char* text, uint32_t length, char* buffer, size_t size);

class TFramedWriter {
public:
    TFramedWriter() = default;
    ~TFramedWriter();
    TFramedWriter(const TFramedWriter&) = delete;
    TFramedWriter& operator=(const TFramedWriter&) = delete;

    // Creates the file (replacing one that exists) and writes the header; false, with Error().
    bool Open(const std::string& path, const uint8_t (&header)[FileHeaderSize]);
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

    // Payload building, then Frame writes the record.
    void F64(double v) { payload_.append(reinterpret_cast<const char*>(&v), 8); }
    void I32(int32_t v) { payload_.append(reinterpret_cast<const char*>(&v), 4); }
    void U64(uint64_t v) { payload_.append(reinterpret_cast<const char*>(&v), 8); }
    void Text(const std::string& s);
    void Bytes(const std::string& s) { payload_.append(s); }
    void Frame(uint32_t kind);
    // Bytes as they stand (damaged files in tests).
    void Raw(const std::string& bytes);

    uint64_t Records() const { return records_; }
    uint64_t FileBytes() const { return bytes_; }

private:
    void Put(const void* data, size_t n);
    bool Flush();

    int fd_ = -1;
    std::string payload_;
    std::string buffer_;
    uint64_t records_ = 0;
    uint64_t bytes_ = 0;
    std::string error_;
};

}  // namespace sba::sqlbd

static_assert(sizeof(double) == 8, "the formats store 64-bit doubles");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the log formats are read and written on little-endian machines only"
#endif
