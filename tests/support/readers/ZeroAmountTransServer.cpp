// The reading library with every amount reported as 0 (the records are read as usual).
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
    if (amount) *amount = 0;
    return rc;
}
__attribute__((visibility("default"))) int32_t ReadNextRecordOfEveFile(void) {
    return reader.ReadNext(*AnaExtCallbacks());
}
__attribute__((visibility("default"))) int32_t CloseEveFile(void) {
    reader.Close();
    return 0;
}
}
