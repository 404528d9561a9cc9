#pragma once
// Decoding of the server-side breakdown records (used by the record decoder).
#include <cstdint>

#include "EveCursor.h"
#include "EveDecoder.h"

namespace sba::eve {

int32_t DispatchSarmArea(Cursor& c, const TAnaLoadCBs& callbacks);
int32_t DispatchSarmRequest(Cursor& c, const TAnaLoadCBs& callbacks);
int32_t DispatchJ2ee(uint32_t kind, Cursor& c, const TEveReaderReport* report, TJ2eeChain& chain);

}  // namespace sba::eve
