#pragma once
// TSblLogReader: the one open log of libsblogreader, read record by record.
#include <cstdint>
#include <string>

#include "FramedFile.h"
#include "SblFormat.h"

namespace sba::sbl {

class TSblLogReader {
public:
    // 0 when the log is open; -1 when it is missing, not a regular file or not a log.
    int32_t Open(const std::string& path);
    void Close();
    // 0 and the text (zero-terminated, at most 263 bytes) when known; -1 otherwise.
    int32_t SessionId(char* buffer) const { return Info(sessionId_, buffer); }
    int32_t IpAddress(char* buffer) const { return Info(ip_, buffer); }
    int32_t LoginName(char* buffer) const { return Info(login_, buffer); }
    // 0 and the time of the first statement, -1 when the log has none before its end.
    int32_t FirstTimeStamp(int32_t& seconds);
    // One record per call: a statement (0), a skipped record (1), the end (-1) or damage (-3).
    int32_t Next(char* sql, double& first, double& second, double& third, int32_t& seconds);
    void SetTimeDiff(int32_t seconds) { timeDiff_ = seconds; }

private:
    static int32_t Info(const std::string& value, char* buffer);

    sqlbd::TFramedFile file_;
    std::string path_;
    std::string sessionId_, ip_, login_;
    bool hasSession_ = false;
    // A record read ahead by Open that is not the session record.
    bool held_ = false;
    uint32_t heldKind_ = 0;
    std::string heldPayload_;
    int32_t timeDiff_ = 0;
    int32_t stop_ = 0;  // -1 or -3 once reached
};

}  // namespace sba::sbl
