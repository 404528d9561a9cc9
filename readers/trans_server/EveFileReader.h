#pragma once
// TEveFileReader: one open event file, plain or under zlib, read record by record through a
// fixed buffer (docs/formats/eve.md).
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "EveDecoder.h"
#include "EveReaderAbi.h"
#include "ReadBuffer.h"

namespace sba::eve {

class TEveFileReader {
public:
    TEveFileReader() = default;
    ~TEveFileReader() { Close(); }
    TEveFileReader(const TEveFileReader&) = delete;
    TEveFileReader& operator=(const TEveFileReader&) = delete;

    // 0, -42 or -43 with the amount set (the file stays open), or a code below -43 / -1 for a file
    // that cannot be used (closed again).
    int32_t Open(const std::string& path, int64_t& amount);
    // Delivers the next record; answers the percentage read (100 at the end), -43 per record of an
    // abnormally ended file, -1 for a damaged file or when no file is open. The J2EE records go to
    // the report record's handlers (skipped without one).
    int32_t ReadNext(const TAnaLoadCBs& callbacks, const TEveReaderReport* report = nullptr);
    void Close();

private:
    bool OpenStream();
    // Makes at least n bytes available in the buffer; false when the stream ends first or fails.
    bool Ensure(size_t n);
    // Reads raw bytes (decompressed for ".gzl") into dst; -1 on error, 0 at the end.
    ssize_t Pull(uint8_t* dst, size_t n);
    int32_t Damaged();
    // For ".gzl": one decompressing pass for the amount and the last bytes.
    int32_t ScanCompressed(int64_t& amount, uint8_t* tail, size_t& tailLength);

    std::string path_;
    int fd_ = -1;
    bool compressed_ = false;
    bool zInit_ = false;
    bool zEnded_ = false;
    z_stream z_{};
    std::vector<uint8_t> zIn_;
    readers::TReadBuffer buffer_;
    // Damaged: no more records.
    bool failed_ = false;
    bool finished_ = false;
    bool abnormal_ = false;
    // Version 2: the records carry their CRC.
    bool checked_ = false;
    uint64_t total_ = 0;
    uint64_t consumed_ = 0;
    uint64_t records_ = 0;
    TJ2eeChain j2ee_;
};

}  // namespace sba::eve
