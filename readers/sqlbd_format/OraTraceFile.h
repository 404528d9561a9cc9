#pragma once
// TOraTraceFile: the one open trace of libOraTraceReader, read record by record with the times in
// seconds (ticks times the scale).
#include <cstdint>
#include <string>

#include "FramedFile.h"
#include "OraFormat.h"

namespace sba::ora {

class TOraTraceFile {
public:
    // 0 when the trace is open; -1 when it is missing, not a regular file or not a trace.
    int32_t Open(const std::string& path, int32_t sessions);
    void Close();
    // A scale above 0 replaces the header's for the open trace; others are refused (-1).
    int32_t SetScale(double scale);
    void SetInitTimeDiff(double seconds) { initTimeDiff_ = seconds; }
    // One record per call, with the results of OraFormat.h.
    int32_t Next(char* sql, double& relTime, double& elapsed, double& first, double& second, double& third);

private:
    sqlbd::TFramedFile file_;
    double scale_ = 1.0;
    double initTimeDiff_ = 0.0;
    int32_t sessions_ = 0;
    uint64_t records_ = 0;
    int32_t stop_ = 0;  // -1 or -2 once reached
};

}  // namespace sba::ora
