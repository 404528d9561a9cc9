#pragma once
// The event-file format (docs/formats/eve.md): a 16-byte header, length-framed records of one kind
// per reader callback, a closing record. Little-endian throughout.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sba::eve {

constexpr char Magic[6] = {'S', 'B', 'A', 'E', 'V', 'E'};
// Version 2, written: the header and every record carry a CRC-32 of their bytes. Version 1, still
// read: no checks, so a flipped bit in a record goes unseen.
constexpr uint16_t Version = 2;
constexpr uint16_t UncheckedVersion = 1;
constexpr size_t HeaderSize = 16;
constexpr uint32_t FlagDiskShortage = 1;

constexpr size_t RecordHeaderSize = 8;  // u32 kind, u32 payload length
constexpr uint32_t MaxPayload = 1u << 20;
// Version 2: the u32 CRC-32 of a record's header and payload after the payload.
constexpr size_t CheckSize = 4;

// Record kinds: the reader callbacks in the order of SetAnaLoadCBs, and the closing record.
enum Kind : uint32_t {
    KindDataPoint = 1,
    KindTransaction = 2,
    KindTraceRoute = 3,
    KindNetworkSegment = 4,
    KindError = 5,
    KindSqlBreakdownInfo = 6,
    KindWebBreakdown = 7,
    KindSarmArea = 8,
    KindSarmRequest = 9,
    // The J2EE records, delivered through the report record of SetEVEReaderReport.
    KindJ2eeTransactionCall = 10,
    KindJ2eeUrlRequest = 11,
    KindJ2eeMethodCall = 12,
    KindClosing = 0xFFFF,
};
constexpr uint32_t ClosingPayload = 8;  // u64 count of the records before it
constexpr size_t ClosingSize = RecordHeaderSize + ClosingPayload;
// The bytes a closing record takes at the end of a stream of either version.
constexpr size_t ClosingSizeOf(bool checked) { return ClosingSize + (checked ? CheckSize : 0); }
constexpr size_t MaxClosingSize = ClosingSize + CheckSize;

// Text tags inside a payload.
constexpr uint8_t TextNil = 0;
constexpr uint8_t TextPresent = 1;

inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t LoadU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// True when the 16 bytes form a valid header of either version; Flags receives its flags, Checked
// whether the records carry their CRC (version 2, whose header is checked too and knows no other
// flags).
bool ParseHeader(const uint8_t* p, uint32_t& flags, bool& checked);
// A header of the written version.
void BuildHeader(uint8_t* p, uint32_t flags);
// True when the bytes are a closing record (any count).
bool IsClosingRecord(const uint8_t* p);
// The CRC-32 (the polynomial of zlib and gzip) of n bytes: a record's header and payload, or a
// header's first 12 bytes; crc, the CRC of bytes before them (0: none).
uint32_t RecordCheck(const uint8_t* p, size_t n, uint32_t crc = 0);
// Whether the last TailLength bytes of a stream (up to MaxClosingSize) end in a closing record
// whose check holds.
bool EndsInClosingRecord(const uint8_t* tail, size_t tailLength, bool checked);

}  // namespace sba::eve

static_assert(sizeof(double) == 8 && sizeof(int64_t) == 8, "the format stores 64-bit values");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the event-file format is read and written on little-endian machines only"
#endif
