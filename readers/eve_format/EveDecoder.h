#pragma once
// Decodes the payload of one record and calls its callback with the record's fields.
#include <cstdint>

#include "EveReaderAbi.h"

namespace sba::eve {

// 0 when the payload was well formed (the callback, when registered, was called; unknown kinds
// are skipped), -1 when it is damaged (the callback is not called).
int32_t DispatchRecord(uint32_t kind, const uint8_t* payload, uint32_t length, const TAnaLoadCBs& callbacks);

}  // namespace sba::eve
