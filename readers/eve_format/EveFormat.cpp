#include "EveFormat.h"

#include <zlib.h>

namespace sba::eve {
namespace {
constexpr size_t CheckedHeaderBytes = 12;
}

uint32_t RecordCheck(const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

bool ParseHeader(const uint8_t* p, uint32_t& flags, bool& checked) {
    if (std::memcmp(p, Magic, sizeof Magic) != 0) return false;
    uint16_t version;
    std::memcpy(&version, p + 6, 2);
    if (version != Version && version != UncheckedVersion) return false;
    checked = version == Version;
    flags = LoadU32(p + 8);
    if (!checked) return LoadU32(p + 12) == 0;
    return (flags & ~FlagDiskShortage) == 0 && LoadU32(p + 12) == RecordCheck(p, CheckedHeaderBytes);
}

void BuildHeader(uint8_t* p, uint32_t flags) {
    std::memcpy(p, Magic, sizeof Magic);
    std::memcpy(p + 6, &Version, 2);
    std::memcpy(p + 8, &flags, 4);
    const uint32_t check = RecordCheck(p, CheckedHeaderBytes);
    std::memcpy(p + 12, &check, 4);
}

bool IsClosingRecord(const uint8_t* p) {
    return LoadU32(p) == KindClosing && LoadU32(p + 4) == ClosingPayload;
}

bool EndsInClosingRecord(const uint8_t* tail, size_t tailLength, bool checked) {
    const size_t n = ClosingSizeOf(checked);
    if (tailLength < n) return false;
    const uint8_t* closing = tail + tailLength - n;
    return IsClosingRecord(closing) && (!checked || LoadU32(closing + ClosingSize) == RecordCheck(closing, ClosingSize));
}

}  // namespace sba::eve
