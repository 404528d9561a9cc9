#pragma once
// The Oracle trace file (docs/formats/oratrace.md): header "SBAORA" with the trace's time scale,
// session, statement and time-jump records, and an end record.
#include <cstddef>
#include <cstdint>

#include "FramedFile.h"

namespace sba::ora {

constexpr char Magic[6] = {'S', 'B', 'A', 'O', 'R', 'A'};
constexpr uint16_t Version = 1;

enum Kind : uint32_t {
    KindSession = 1,    // i32 serial number: a new session (the next virtual user) begins
    KindStatement = 2,  // f64 relative time, f64 elapsed, f64 first, f64 second, f64 third (ticks), text SQL
    KindTimeJump = 3,   // empty: the trace clock jumped
    KindEnd = 0xFFFF,   // u64 number of records before it
};

constexpr size_t SqlBufferSize = 8193;

// The results of GetSQLData.
constexpr int32_t ReadStatement = 0;
constexpr int32_t ReadNewSession = 1;
constexpr int32_t ReadError = -1;
constexpr int32_t ReadEnd = -2;
constexpr int32_t ReadTimeJump = -3;
constexpr int32_t ReadSkipped = 2;

// Scale: seconds per tick of the trace clock, above 0.
void BuildHeader(uint8_t (&header)[sqlbd::FileHeaderSize], double scale);
bool ParseHeader(const uint8_t (&header)[sqlbd::FileHeaderSize], double& scale);

}  // namespace sba::ora
