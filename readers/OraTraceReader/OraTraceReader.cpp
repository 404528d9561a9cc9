// The Oracle trace reading library: one reader, one open trace (docs/formats/oratrace.md).
#include <cstdint>
#include <memory>

#include "OraTraceFile.h"
#include "SqlLogReaderAbi.h"

namespace {
// Shared by all entry points and not locked here, so callers must not overlap their calls.
std::unique_ptr<sba::ora::TOraTraceFile> reader;
}

#define SBA_EXPORT extern "C" __attribute__((visibility("default")))

SBA_EXPORT int32_t CreateLogReader(void) {
    // A second call replaces the reader and destroys the earlier one with its state.
    reader = std::make_unique<sba::ora::TOraTraceFile>();
    return 0;
}

SBA_EXPORT int32_t FreeLogReader(void) {
    reader.reset();
    return 0;
}

SBA_EXPORT int32_t OpenLog(const char* fileName, int32_t sessions) {
    // CreateLogReader must come first; without a reader the answer is -1.
    if (!reader || !fileName) return -1;
    return reader->Open(fileName, sessions);
}

SBA_EXPORT int32_t SetInitTimeDiff(double seconds) {
    // Without a reader the value is dropped and the result is still 0.
    if (reader) reader->SetInitTimeDiff(seconds);
    return 0;
}

SBA_EXPORT int32_t SetTimScale(double scale) { return reader ? reader->SetScale(scale) : -1; }

SBA_EXPORT int32_t GetSQLData(char* buffer, double* relTime, double* elapsed, double* first, double* second,
                              double* third) {
    // Next receives the numbers by reference, so each pointer is checked before it is
    // dereferenced.
    if (!reader || !buffer || !relTime || !elapsed || !first || !second || !third) return -1;
    return reader->Next(buffer, *relTime, *elapsed, *first, *second, *third);
}
