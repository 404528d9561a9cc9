/*
 * Computes the CRC-32 of an event stream and uses it to build and test the header and the closing
 * record. The lookup tables are made at compile time and nothing else is kept between calls. Only
 * the tail test checks a length, so other callers must supply enough bytes.
 */
#include "EveFormat.h"

namespace sba::eve {
namespace {

constexpr size_t CheckedHeaderBytes = 12;

// Slicing by 8 of the reflected CRC-32 polynomial: Table[k][b] is the CRC of byte b followed by
// k zero bytes. Records are short, where a table per byte position beats the general libraries.
struct TCrcTables {
    uint32_t Table[8][256];
};

constexpr TCrcTables MakeCrcTables() {
    TCrcTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.Table[0][b] = c;
    }
    // Each table extends the previous one by a zero byte, so table k - 1 must be complete before
    // table k.
    for (int k = 1; k < 8; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            t.Table[k][b] = (t.Table[k - 1][b] >> 8) ^ t.Table[0][t.Table[k - 1][b] & 0xFF];
    return t;
}

constexpr TCrcTables CrcTables = MakeCrcTables();

uint32_t LittleU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t RecordCheck(const uint8_t* p, size_t n, uint32_t crc) {
    const auto& t = CrcTables.Table;
    // Undoes the inversion of the return, so a check can continue from an earlier one; crc 0
    // starts from all ones.
    uint32_t c = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = LittleU32(p) ^ c;
        const uint32_t hi = LittleU32(p + 4);
        // The first of eight bytes has seven after it and takes table 7, the last takes table 0.
        // For n = 20 this loop handles 16 bytes, the next one 4.
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; ++p, --n) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool ParseHeader(const uint8_t* p, uint32_t& flags, bool& checked) {
    if (std::memcmp(p, Magic, sizeof Magic) != 0) return false;
    uint16_t version;
    std::memcpy(&version, p + 6, 2);
    if (version != Version && version != UncheckedVersion) return false;
    checked = version == Version;
    flags = LoadU32(p + 8);
    // The unchecked version needs a zero word here and accepts any flags.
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
