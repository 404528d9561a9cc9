/*
 * Reads an event file, plain or zlib-compressed, and delivers its records one per call through
 * callbacks. Open first obtains the data size and the last bytes, directly for a plain file and by
 * a full decompressing pass for a compressed one, then parses the header and decides whether the
 * file ended normally. ReadNext takes one frame at a time from a buffer that Pull refills, checks
 * it and passes the payload to DispatchRecord. The flags abnormal_, finished_ and failed_ carry
 * the verdict from call to call until Close resets them.
 */
#include "EveFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "EveDecoder.h"
#include "EveFormat.h"

namespace sba::eve {
namespace {

constexpr size_t BufferSize = 2u << 20;  // holds the longest record
constexpr size_t InputSize = 1u << 20;
constexpr int32_t OpenUnreadable = -1;
constexpr int32_t OpenNotEventFile = -2;

// Looks at the last four characters and folds ASCII letters only, so the locale plays no part:
// "A.GZL" matches, "a.gz" does not.
bool HasCompressedExt(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".gzl";
}

// pread leaves the descriptor's offset alone, so the stream still starts at byte 0 after Open has
// looked at the header and the tail. Reaching the end of the file before n bytes counts as
// failure.
bool PreadAll(int fd, uint8_t* dst, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, dst, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        dst += r;
        n -= static_cast<size_t>(r);
        at += r;
    }
    return true;
}

}  // namespace

int32_t TEveFileReader::Open(const std::string& path, int64_t& amount) {
    Close();
    amount = 0;
    path_ = path;
    j2ee_.Reset();
    compressed_ = HasCompressedExt(path);
    struct stat st {};
    fd_ = readers::OpenRegularFile(path, st);
    if (fd_ < 0) return OpenUnreadable;

    uint8_t header[HeaderSize];
    uint8_t tail[MaxClosingSize];
    size_t tailLength = 0;
    if (!compressed_) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size < HeaderSize || !PreadAll(fd_, header, HeaderSize, 0)) {
            Close();
            return OpenNotEventFile;
        }
        // The header is left out of the tail: a file of HeaderSize + 5 bytes gives a tail of 5.
        const size_t last = static_cast<size_t>(std::min<uint64_t>(size - HeaderSize, MaxClosingSize));
        if (PreadAll(fd_, tail, last, static_cast<off_t>(size - last))) tailLength = last;
        total_ = size;
    } else {
        int64_t size = 0;
        const int32_t rc = ScanCompressed(size, tail, tailLength);
        if (rc != 0) {
            Close();
            return rc;
        }
        total_ = static_cast<uint64_t>(size);
    }
    // From here both kinds of file take the same path: the header is read through the stream,
    // decompressed where needed.
    if (!OpenStream() || !Ensure(HeaderSize)) {
        Close();
        return OpenNotEventFile;
    }
    std::memcpy(header, buffer_.Data(), HeaderSize);
    uint32_t flags = 0;
    if (!ParseHeader(header, flags, checked_)) {
        Close();
        return OpenNotEventFile;
    }
    buffer_.Consume(HeaderSize);
    // The header counts as read, because total_ includes it.
    consumed_ = HeaderSize;
    // Must follow ParseHeader, which sets checked_: with checks on, each record is CheckSize bytes
    // longer, the closing one too.
    abnormal_ = abnormal_ || !EndsInClosingRecord(tail, tailLength, checked_);
    amount = static_cast<int64_t>(total_);
    // An abnormal end takes precedence over the disk shortage flag.
    if (abnormal_) return EVE_OPEN_ABNORMAL;
    return (flags & FlagDiskShortage) ? EVE_OPEN_DISK_SHORTAGE : EVE_OPEN_OK;
}

// Decompresses the whole file into a scratch buffer, counting the bytes and keeping the last ones,
// then rewinds fd_ for the reading pass. amount is set only on success.
int32_t TEveFileReader::ScanCompressed(int64_t& amount, uint8_t* tail, size_t& tailLength) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return OpenUnreadable;
    std::vector<uint8_t> in(InputSize), out(InputSize);
    uint64_t produced = 0;
    bool ended = false, inputEnd = false;
    int32_t result = 0;
    tailLength = 0;
    while (!ended) {
        if (z.avail_in == 0 && !inputEnd) {
            const ssize_t r = readers::ReadFd(fd_, in.data(), in.size());
            if (r < 0) {
                result = OpenUnreadable;
                break;
            }
            if (r == 0) inputEnd = true;
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(r);
        }
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = out.size() - z.avail_out;
        // Keep the last bytes of the stream for the closing-record check.
        if (got >= MaxClosingSize) {
            std::memcpy(tail, out.data() + got - MaxClosingSize, MaxClosingSize);
            tailLength = MaxClosingSize;
        } else if (got > 0) {
            // Slides the window of last bytes. If MaxClosingSize were 24, with 24 bytes held and
            // 10 new ones, keep would be 14: the last 14 held bytes move to the front and the 10
            // follow. The ranges can overlap, hence memmove.
            const size_t keep = std::min(tailLength, MaxClosingSize - got);
            std::memmove(tail, tail + tailLength - keep, keep);
            std::memcpy(tail + keep, out.data(), got);
            tailLength = keep + got;
        }
        produced += got;
        if (rc == Z_STREAM_END) {
            // Z_BUF_ERROR says that inflate could make no progress, which is final only when the
            // input has run out too.
            ended = true;
        } else if (rc == Z_BUF_ERROR || (rc == Z_OK && got == 0 && z.avail_in == 0 && inputEnd)) {
            if (inputEnd && z.avail_in == 0) break;  // the stream was cut
        } else if (rc != Z_OK) {
            result = OpenUnreadable;  // the compressed data is damaged
            break;
        }
    }
    inflateEnd(&z);
    if (result != 0) return result;
    // A cut stream is judged like a plain file: by whether its data ends in a closing record.
    if (produced < HeaderSize) return OpenNotEventFile;
    // The reading pass inflates from the first compressed byte again.
    if (::lseek(fd_, 0, SEEK_SET) != 0) return OpenUnreadable;
    amount = static_cast<int64_t>(produced);
    return 0;
}

bool TEveFileReader::OpenStream() {
    buffer_.Reset(BufferSize);
    failed_ = finished_ = false;
    consumed_ = records_ = 0;
    if (compressed_) {
        // inflateInit needs the allocator and input fields set beforehand; zeroed, they select
        // zlib's default allocators and no input.
        z_ = z_stream{};
        if (inflateInit(&z_) != Z_OK) return false;
        // Set only after inflateInit succeeded, so that Close never ends a state that was not set
        // up.
        zInit_ = true;
        zEnded_ = false;
        zIn_.resize(InputSize);
    }
    return true;
}

// Can be called repeatedly: a second call finds zInit_ false and fd_ at -1. Open relies on this,
// calling it first and again on its failures.
void TEveFileReader::Close() {
    if (zInit_) inflateEnd(&z_);
    zInit_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.Release();
    zIn_.clear();
    zIn_.shrink_to_fit();
    abnormal_ = finished_ = failed_ = checked_ = false;
    total_ = consumed_ = records_ = 0;
}

// For compressed data, fills dst completely unless the stream ends or is cut, so a short count is
// followed by 0 on the next call. An error gives -1 even if some bytes were already decompressed.
ssize_t TEveFileReader::Pull(uint8_t* dst, size_t n) {
    if (!compressed_) return readers::ReadFd(fd_, dst, n);
    z_.next_out = dst;
    z_.avail_out = static_cast<uInt>(n);
    bool inputEnd = false;
    while (z_.avail_out > 0 && !zEnded_) {
        if (z_.avail_in == 0) {
            const ssize_t r = readers::ReadFd(fd_, zIn_.data(), zIn_.size());
            if (r < 0) return -1;
            if (r == 0) inputEnd = true;
            z_.next_in = zIn_.data();
            z_.avail_in = static_cast<uInt>(r);
        }
        const uInt before = z_.avail_out;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            zEnded_ = true;
        } else if (rc == Z_BUF_ERROR || (rc == Z_OK && before == z_.avail_out && inputEnd)) {
            if (inputEnd) break;  // cut stream: what was decompressed is all there is
        } else if (rc != Z_OK) {
            return -1;
        }
    }
    return static_cast<ssize_t>(n - z_.avail_out);
}

bool TEveFileReader::Ensure(size_t n) {
    return buffer_.Ensure(n, [this](uint8_t* dst, size_t room) { return Pull(dst, room); });
}

int32_t TEveFileReader::Damaged() {
    failed_ = true;
    return -1;
}

int32_t TEveFileReader::ReadNext(const TAnaLoadCBs& callbacks, const TEveReaderReport* report) {
    if (fd_ < 0 || failed_) return -1;
    if (finished_) return 100;
    // The end of the data before a closing record: the normal end of an abnormally ended file.
    auto endOfData = [this]() -> int32_t {
        // Open saw a closing record at the end of a normally ended file, so running out of data
        // before reaching it is damage.
        if (buffer_.Failed() || !abnormal_) return Damaged();
        finished_ = true;
        return 100;
    };
    if (!Ensure(RecordHeaderSize)) return endOfData();
    const uint32_t kind = LoadU32(buffer_.Data());
    const uint32_t length = LoadU32(buffer_.Data() + 4);
    // The length comes from the file, so it is bounded before it enters the frame size or a
    // request to the buffer.
    if (length > MaxPayload) return Damaged();
    const size_t frame = RecordHeaderSize + length + (checked_ ? CheckSize : 0);
    if (!Ensure(frame)) return endOfData();
    // Taken after the last Ensure for this frame, and not used once Consume has run.
    const uint8_t* payload = buffer_.Data() + RecordHeaderSize;
    // A record whose bytes fail their check is refused, and the records after it with it: its
    // length may be what changed.
    if (checked_ && LoadU32(payload + length) != RecordCheck(buffer_.Data(), RecordHeaderSize + length))
        return Damaged();
    if (kind == KindClosing) {
        // The closing record holds the number of records before it: after three delivered records
        // its payload must be 3. In a file judged abnormal it has no place.
        if (abnormal_ || length != ClosingPayload || LoadU64(payload) != records_) return Damaged();
        buffer_.Consume(frame);
        consumed_ += frame;
        if (Ensure(1) || buffer_.Failed()) return Damaged();  // nothing may follow the closing record
        finished_ = true;
        return 100;
    }
    if (DispatchRecord(kind, payload, length, callbacks, report, j2ee_) != 0) return Damaged();
    buffer_.Consume(frame);
    consumed_ += frame;
    // Counted only after a successful dispatch, for the comparison with the closing record.
    ++records_;
    if (abnormal_) return EVE_OPEN_ABNORMAL;
    // Rounded down and held to 99, because 100 means the end: 500 of 2000 bytes gives 25, 1999
    // gives 99. For compressed files both numbers are decompressed sizes.
    return static_cast<int32_t>(std::min<uint64_t>(consumed_ * 100 / total_, 99));
}

}  // namespace sba::eve
