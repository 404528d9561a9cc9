// The Siebel log reading library: one reader, one open log (docs/formats/sbl.md).
#include <cstdint>
#include <memory>

#include "SblLogReader.h"
#include "SqlLogReaderAbi.h"

namespace {
// The single reader behind all the exports; null before CreateLogReader and after FreeLogReader,
// when the reading calls answer -1.
std::unique_ptr<sba::sbl::TSblLogReader> reader;
}

#define SBA_EXPORT extern "C" __attribute__((visibility("default")))

SBA_EXPORT int32_t CreateLogReader(void) {
    // A second call replaces the reader, and the old one is destroyed with whatever it held.
    reader = std::make_unique<sba::sbl::TSblLogReader>();
    return 0;
}

SBA_EXPORT int32_t FreeLogReader(void) {
    reader.reset();
    return 0;
}

SBA_EXPORT int32_t OpenLog(const char* fileName) {
    if (!reader || !fileName) return -1;
    return reader->Open(fileName);
}

SBA_EXPORT int32_t GetSessionID(char* buffer) { return reader ? reader->SessionId(buffer) : -1; }
SBA_EXPORT int32_t GetIPAddress(char* buffer) { return reader ? reader->IpAddress(buffer) : -1; }
SBA_EXPORT int32_t GetLoginName(char* buffer) { return reader ? reader->LoginName(buffer) : -1; }

SBA_EXPORT int32_t GetFirstTimeStamp(int32_t* seconds) {
    int32_t s = 0;
    const int32_t rc = reader ? reader->FirstTimeStamp(s) : -1;
    // The caller's value is written only on success; a null pointer is accepted and the result
    // code still returned.
    if (seconds && rc == 0) *seconds = s;
    return rc;
}

SBA_EXPORT int32_t GetSQLData(char* buffer, double* first, double* second, double* third, int32_t* seconds) {
    // Every pointer is checked first because the next line turns them into references.
    if (!reader || !buffer || !first || !second || !third || !seconds) return -1;
    return reader->Next(buffer, *first, *second, *third, *seconds);
}

SBA_EXPORT int32_t SetTimeDiff(int32_t seconds) {
    if (reader) reader->SetTimeDiff(seconds);
    return 0;
}
