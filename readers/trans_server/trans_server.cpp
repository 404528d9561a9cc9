// The reading library: opens one event file at a time and delivers its records, one per
// ReadNextRecordOfEveFile, through the callbacks registered in libana_ext.
#include <cstdint>

#include "AnaExt.h"
#include "EveFileReader.h"

namespace {
sba::eve::TEveFileReader reader;
}

extern "C" {

__attribute__((visibility("default"))) int32_t OpenEveFileEx(const char* fileName, int64_t* amount) {
    int64_t size = 0;
    const int32_t rc = fileName ? reader.Open(fileName, size) : -1;
    if (amount) *amount = size;
    return rc;
}

// The older open: the amount, or the open code when the file cannot be used.
__attribute__((visibility("default"))) int64_t OpenEveFile(const char* fileName) {
    int64_t size = 0;
    const int32_t rc = fileName ? reader.Open(fileName, size) : -1;
    return (rc == EVE_OPEN_OK || rc == EVE_OPEN_DISK_SHORTAGE || rc == EVE_OPEN_ABNORMAL) ? size : rc;
}

__attribute__((visibility("default"))) int32_t ReadNextRecordOfEveFile(void) {
    return reader.ReadNext(*AnaExtCallbacks(), AnaExtReport());
}

__attribute__((visibility("default"))) int32_t CloseEveFile(void) {
    reader.Close();
    return 0;
}

// Looked up by the engine and never called.
__attribute__((visibility("default"))) int32_t ReadEveFile(const char*) { return 0; }
}
