// BSTR allocation: a 32-bit byte length, the units, a zero unit.
#include <cstdlib>
#include <cstring>

#include "OleAuto.h"

namespace sba {

extern "C" {

// The limit on len keeps prefix, units and final zero within 32 bits: at most 2147483643 units, or
// 4294967286 bytes plus 6. For len 3 the prefix holds 6 and the block is 12 bytes. A null text
// gives len zero units for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t len) {
    if (len > (UINT32_MAX - 8) / 2) return nullptr;
    const size_t bytes = size_t(len) * 2;
    auto* block = static_cast<char*>(std::malloc(4 + bytes + 2));
    if (!block) return nullptr;
    const uint32_t byteLen = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLen, 4);
    auto* units = reinterpret_cast<OLECHAR*>(block + 4);
    if (text)
        std::memcpy(units, text, bytes);
    else
        std::memset(units, 0, bytes);
    units[len] = 0;
    return units;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    uint32_t len = 0;
    while (text[len]) ++len;
    return SysAllocStringLen(text, len);
}

// The pointer handed out lies 4 bytes into the block, so free needs it moved back.
void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<char*>(text) - 4);
}

uint32_t SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t byteLen;
    std::memcpy(&byteLen, reinterpret_cast<char*>(text) - 4, 4);
    return byteLen;
}

uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }

}  // extern "C"

}  // namespace sba
