// The reading library with scripted amounts (the records are read as usual): 0 for every file, or
// with SBA_SCRIPTED_BIG_AMOUNT 1050 MiB, plus one byte for a file whose name ends in "_plus1.eve".
// With SBA_SCRIPTED_OLD_OPEN only the older open is offered, answering the true amount.
#include <cstdint>
#include <cstring>

#include "AnaExt.h"
#include "EveFileReader.h"

namespace {
sba::eve::TEveFileReader reader;
}

extern "C" {
#ifdef SBA_SCRIPTED_OLD_OPEN
__attribute__((visibility("default"))) int64_t OpenEveFile(const char* fileName) {
    int64_t size = 0;
    const int32_t rc = fileName ? reader.Open(fileName, size) : -1;
    return rc == 0 || rc == -42 || rc == -43 ? size : rc;
}
#else
__attribute__((visibility("default"))) int32_t OpenEveFileEx(const char* fileName, int64_t* amount) {
    int64_t size = 0;
    const int32_t rc = fileName ? reader.Open(fileName, size) : -1;
    int64_t scripted = 0;
#ifdef SBA_SCRIPTED_BIG_AMOUNT
    const size_t n = fileName ? std::strlen(fileName) : 0;
    scripted = 1050LL * 1048576 + (n >= 10 && std::strcmp(fileName + n - 10, "_plus1.eve") == 0 ? 1 : 0);
#endif
    if (amount) *amount = scripted;
    return rc;
}
#endif
__attribute__((visibility("default"))) int32_t ReadNextRecordOfEveFile(void) {
    return reader.ReadNext(*AnaExtCallbacks(), AnaExtReport());
}
__attribute__((visibility("default"))) int32_t CloseEveFile(void) {
    reader.Close();
    return 0;
}
}
