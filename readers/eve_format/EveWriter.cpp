/*
 * Builds event records in memory and writes them to a file, plain or through zlib. A record method
 * appends its fields to payload_, Frame adds the record header and CRC, Put collects the bytes in
 * buffer_, and Flush compresses them if asked and passes them to WriteAll. Errors do not stop the
 * caller: the first one is kept and makes Close return false. Open must come before the record
 * methods, and Close must follow them to write what is still buffered.
 */
#include "EveWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EveFormat.h"

namespace sba::eve {
namespace {
constexpr size_t BufferSize = 1u << 20;
}

// Closes without a closing record, so a file whose owner never called Close does not look
// complete.
TEveWriter::~TEveWriter() {
    if (IsOpen()) Close(true);
}

bool TEveWriter::Open(const std::string& path, const Options& options) {
    // A file still open is ended as abnormal before the state is reset for the new one.
    if (IsOpen()) Close(true);
    error_.clear();
    records_ = 0;
    streamBytes_ = 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    compressed_ = options.Compressed;
    buffer_.clear();
    buffer_.reserve(BufferSize);
    if (compressed_) {
        z_ = z_stream{};
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) {
            Fail("zlib initialisation failed");
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Tells Close that there is a deflate state to release.
        zInit_ = true;
        zOut_.resize(BufferSize);
    }
    uint8_t header[HeaderSize];
    BuildHeader(header, options.DiskShortage ? FlagDiskShortage : 0);
    // The header goes through Put like the records, so it is compressed with them and counts in
    // streamBytes_.
    Put(header, sizeof header);
    return true;
}

bool TEveWriter::Close(bool abnormal) {
    if (!IsOpen()) return false;
    if (!abnormal) {
        // Taken before Frame raises records_, so the closing record states only the records before
        // it.
        const uint64_t count = records_;
        payload_.assign(reinterpret_cast<const char*>(&count), 8);
        Frame(KindClosing);
        --records_;  // the closing record is not counted
    }
    // Needed even with an empty buffer, since zlib writes the end of its stream only when told to
    // finish.
    Flush(true);
    if (zInit_) deflateEnd(&z_);
    zInit_ = false;
    if (::close(fd_) != 0) Fail(std::string("close failed: ") + std::strerror(errno));
    fd_ = -1;
    return error_.empty();
}

void TEveWriter::Fail(const std::string& why) {
    // Later errors are often results of the first, so only the first is kept.
    if (error_.empty()) error_ = why;
}

void TEveWriter::Text(const char* s) {
    // Nil takes one byte, an empty text two (tag and terminator), and "ab" four, so a reader can
    // tell nil from empty.
    if (!s) {
        payload_.push_back(static_cast<char>(TextNil));
        return;
    }
    payload_.push_back(static_cast<char>(TextPresent));
    payload_.append(s);
    payload_.push_back('\0');
}

// Turns the collected payload into one record. SqlBreakdownInfo("ab", 1) has a payload of 12 bytes
// and takes 24 in the stream: 8 of header, 12 of payload, 4 of CRC.
void TEveWriter::Frame(uint32_t kind) {
    // An oversized record is dropped whole, before any byte of it reaches the stream. The payload
    // must still be cleared, or it would run into the next record.
    if (payload_.size() > MaxPayload) {
        Fail("record longer than the format allows");
        payload_.clear();
        return;
    }
    const uint32_t length = static_cast<uint32_t>(payload_.size());
    uint8_t header[RecordHeaderSize];
    std::memcpy(header, &kind, 4);
    std::memcpy(header + 4, &length, 4);
    // The inner call covers the header and its result seeds the outer one, which gives the CRC of
    // both as if they were contiguous.
    const uint32_t check = RecordCheck(reinterpret_cast<const uint8_t*>(payload_.data()), payload_.size(),
                                       RecordCheck(header, RecordHeaderSize));
    Put(header, RecordHeaderSize);
    Put(payload_.data(), payload_.size());
    Put(&check, CheckSize);
    payload_.clear();
    ++records_;
}

void TEveWriter::Put(const void* data, size_t n) {
    if (!IsOpen()) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    streamBytes_ += n;
    while (n > 0) {
        // Never zero here, because a full buffer is flushed at once below. With 1048570 bytes held
        // and n = 8, six bytes fill the buffer and two go into the emptied one.
        const size_t room = BufferSize - buffer_.size();
        const size_t take = n < room ? n : room;
        buffer_.insert(buffer_.end(), p, p + take);
        p += take;
        n -= take;
        if (buffer_.size() == BufferSize) Flush(false);
    }
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool TEveWriter::WriteAll(const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(std::string("write failed: ") + std::strerror(errno));
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Empties the buffer even after a failure, so Put can go on and the kept error is reported by
// Close.
bool TEveWriter::Flush(bool finish) {
    bool ok = true;
    if (!compressed_) {
        ok = WriteAll(buffer_.data(), buffer_.size());
    } else {
        z_.next_in = buffer_.data();
        z_.avail_in = static_cast<uInt>(buffer_.size());
        const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            // The output buffer is reused in every round, so its content must be written before
            // the next one.
            z_.next_out = zOut_.data();
            z_.avail_out = static_cast<uInt>(zOut_.size());
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) {
                Fail("zlib compression failed");
                ok = false;
                break;
            }
            // WriteAll stands first so that it runs even after an earlier failure. A full output
            // buffer may mean more is waiting, so the loop repeats; room left over means the input
            // is used up, though finishing also waits for the end of the stream.
            ok = WriteAll(zOut_.data(), zOut_.size() - z_.avail_out) && ok;
        } while (z_.avail_out == 0 || (finish && rc != Z_STREAM_END));
    }
    buffer_.clear();
    return ok;
}

// Fields are packed without padding: name "a" and a nil group make 8 + 3 + 8 + 4 + 1 = 24 bytes.
void TEveWriter::DataPoint(double time, const char* name, double value, int32_t vuserId, const char* group) {
    F64(time);
    Text(name);
    F64(value);
    I32(vuserId);
    Text(group);
    Frame(KindDataPoint);
}

void TEveWriter::Transaction(double startTime, double endTime, const char* name, int64_t instanceId,
                             int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t status,
                             int32_t vuserId, const char* group, int16_t kind) {
    F64(startTime);
    F64(endTime);
    Text(name);
    I64(instanceId);
    I64(fatherInstanceId);
    F64(thinkTime);
    F64(wastedTime);
    I32(status);
    I32(vuserId);
    Text(group);
    // Two bytes, not four; widening it would change the payload's length.
    I16(kind);
    Frame(KindTransaction);
}

void TEveWriter::TraceRoute(const char* sourceName, const char* sourceIp, const char* destName, const char* destIp,
                            int32_t skip, double endTime, int32_t value) {
    Text(sourceName);
    Text(sourceIp);
    Text(destName);
    Text(destIp);
    // The zeros here and below fill fields that have no parameter, so that those after them keep
    // their places.
    I32(0);
    I32(0);
    I32(skip);
    F64(0.0);
    F64(0.0);
    F64(endTime);
    I32(0);
    I32(value);
    Frame(KindTraceRoute);
}

void TEveWriter::NetworkSegment(const char* hopName, const char* hopIp, int32_t value, int32_t skip,
                                int32_t hopIndex, double endTime) {
    Text(hopName);
    Text(hopIp);
    I32(0);
    // Value precedes skip here, the reverse of TraceRoute.
    I32(value);
    I32(skip);
    I32(0);
    I32(0);
    I32(0);
    I32(hopIndex);
    F64(endTime);
    Text(nullptr);
    Frame(KindNetworkSegment);
}

void TEveWriter::ErrorRecord(const char* message, int32_t messageId, int64_t instanceId, double endTime,
                             int32_t line, const char* action, int32_t iteration, int32_t vuserId,
                             const char* group) {
    Text(message);
    I32(messageId);
    I64(instanceId);
    F64(endTime);
    I32(line);
    Text(action);
    I32(iteration);
    I32(vuserId);
    Text(group);
    // Two trailing fields without a parameter; they still belong to the payload.
    I32(0);
    I32(0);
    Frame(KindError);
}

void TEveWriter::SqlBreakdownInfo(const char* text, int64_t instanceId) {
    Text(text);
    I64(instanceId);
    Frame(KindSqlBreakdownInfo);
}

void TEveWriter::WebBreakdown(double startTime, double endTime, const char* name, int64_t instanceId,
                              int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t vuserId,
                              const char* group, const double (&components)[11], int16_t mainUrl,
                              const char* contentType, const int32_t (&ints)[6], const char* referenceName,
                              int32_t sarmClickId) {
    F64(startTime);
    F64(endTime);
    Text(name);
    I64(instanceId);
    I64(fatherInstanceId);
    F64(thinkTime);
    F64(wastedTime);
    I32(vuserId);
    Text(group);
    // The array parameters fix the lengths at 11 and 6 at compile time, so no caller can shift the
    // fields that follow.
    for (double v : components) F64(v);
    I16(mainUrl);
    Text(contentType);
    for (int32_t v : ints) I32(v);
    Text(referenceName);
    I32(sarmClickId);
    Frame(KindWebBreakdown);
}

// The payload is taken as it is, but Frame still applies the size limit and adds a matching CRC,
// so damage made this way lies in the content, not in the check.
void TEveWriter::Raw(uint32_t kind, const std::string& payload) {
    payload_ = payload;
    Frame(kind);
}

}  // namespace sba::eve
