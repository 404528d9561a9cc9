#include "EveFormat.h"

namespace sba::eve {

bool ParseHeader(const uint8_t* p, uint32_t& flags) {
    if (std::memcmp(p, Magic, sizeof Magic) != 0) return false;
    uint16_t version;
    std::memcpy(&version, p + 6, 2);
    if (version != Version) return false;
    flags = LoadU32(p + 8);
    return LoadU32(p + 12) == 0;
}

void BuildHeader(uint8_t* p, uint32_t flags) {
    std::memcpy(p, Magic, sizeof Magic);
    std::memcpy(p + 6, &Version, 2);
    std::memcpy(p + 8, &flags, 4);
    std::memset(p + 12, 0, 4);
}

bool IsClosingRecord(const uint8_t* p) {
    return LoadU32(p) == KindClosing && LoadU32(p + 4) == ClosingPayload;
}

}  // namespace sba::eve
