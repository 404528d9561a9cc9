#pragma once
// TEveWriter: writes an event file (docs/formats/eve.md), plain or under zlib (".gzl"). One method
// per record kind, with the arguments of its reader callback in order; NULL texts are written as nil.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace sba::eve {

class TEveWriter {
public:
    struct Options {
        bool DiskShortage = false;  // mark the file as written while a disk ran short
        bool Compressed = false;    // the stream under zlib
    };

    TEveWriter() = default;
    ~TEveWriter();
    TEveWriter(const TEveWriter&) = delete;
    TEveWriter& operator=(const TEveWriter&) = delete;

    // Creates the file (replacing one that exists) and writes the header. False, with Error(), when
    // the file cannot be created.
    bool Open(const std::string& path, const Options& options);
    // Writes the closing record (unless Abnormal) and closes the file. False on a write error.
    bool Close(bool abnormal = false);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

    void DataPoint(double time, const char* name, double value, int32_t vuserId, const char* group);
    void Transaction(double startTime, double endTime, const char* name, int64_t instanceId, int64_t fatherInstanceId,
                     double thinkTime, double wastedTime, int32_t status, int32_t vuserId, const char* group,
                     int16_t kind);
    void TraceRoute(const char* sourceName, const char* sourceIp, const char* destName, const char* destIp,
                    int32_t skip, double endTime, int32_t value);
    void NetworkSegment(const char* hopName, const char* hopIp, int32_t value, int32_t skip, int32_t hopIndex,
                        double endTime);
    void ErrorRecord(const char* message, int32_t messageId, int64_t instanceId, double endTime, int32_t line,
                     const char* action, int32_t iteration, int32_t vuserId, const char* group);
    void SqlBreakdownInfo(const char* text, int64_t instanceId);
    // Components in the callback's order (DNS Resolution, Connection, Server, Network, FTP
    // Authentication, Receive, Size, First Buffer, SSL Handshaking, Error, Client); Ints are HTTP
    // status, retry count, last socket error, socket function error, breakdown stage error, server IP.
    void WebBreakdown(double startTime, double endTime, const char* name, int64_t instanceId, int64_t fatherInstanceId,
                      double thinkTime, double wastedTime, int32_t vuserId, const char* group,
                      const double (&components)[11], int16_t mainUrl, const char* contentType,
                      const int32_t (&ints)[6], const char* referenceName, int32_t sarmClickId);
    void SarmArea(const char* col1, const char* col2, const char* col3, const char* col4, const char* col5,
                  int32_t areaIndex, int32_t parentIndex);
    void SarmRequest(int32_t areaIndex, int32_t clickId, double serverTime, double networkTime, const char* server,
                     const char* script);
    // Statistics of J2EE records: count, sum, maximum, minimum, sum of squares.
    struct TStats {
        int32_t Count = 0;
        double Sum = 0, Max = 0, Min = 0, SumSq = 0;
    };
    void J2eeTransactionCall(const char* path, double time, const TStats& stats);
    // Under the file's last transaction call.
    void J2eeUrlRequest(const char* url, const char* host, const char* process, double time, const TStats& stats);
    // OfUrlRequest: the call belongs to the file's last URL request (else to the last transaction call).
    void J2eeMethodCall(const char* layer, const char* className, const char* method, const char* sql,
                        bool ofUrlRequest, double time, int32_t count, const TStats& total, const TStats& net,
                        int32_t flag1, int32_t flag2);
    // A record of any kind with a ready payload (kinds this reader skips, damaged records in tests).
    void Raw(uint32_t kind, const std::string& payload);

    // Records written (the closing record not counted) and the bytes of the stream so far
    // (uncompressed: the amount the reader reports).
    uint64_t Records() const { return records_; }
    uint64_t StreamBytes() const { return streamBytes_; }

private:
    void Put(const void* data, size_t n);
    void F64(double v) { payload_.append(reinterpret_cast<const char*>(&v), 8); }
    void I64(int64_t v) { payload_.append(reinterpret_cast<const char*>(&v), 8); }
    void I32(int32_t v) { payload_.append(reinterpret_cast<const char*>(&v), 4); }
    void I16(int16_t v) { payload_.append(reinterpret_cast<const char*>(&v), 2); }
    void Text(const char* s);
    void Frame(uint32_t kind);
    bool Flush(bool finish);
    bool WriteAll(const uint8_t* data, size_t n);
    void Fail(const std::string& why);

    int fd_ = -1;
    bool compressed_ = false;
    bool zInit_ = false;
    z_stream z_{};
    std::string payload_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> zOut_;
    uint64_t records_ = 0;
    uint64_t streamBytes_ = 0;
    std::string error_;
};

}  // namespace sba::eve
