#pragma once
// The token file format shared by the token reader library and the token writer (docs/formats/evescan.md).
#include <cstddef>
#include <cstdint>

namespace sba::evetokens {

// Eight bytes open every file: the magic and the format version.
inline constexpr char Magic[7] = {'S', 'B', 'A', 'E', 'V', 'T', 'K'};
inline constexpr uint8_t Version = 1;
inline constexpr size_t HeaderSize = 8;

// Type byte of each token; the value follows little-endian.
enum TokenType : uint8_t {
    TokInteger = 0,     // 4 bytes, signed
    TokDouble = 1,      // 8 bytes, IEEE 754
    TokString = 2,      // 4-byte unsigned length, then that many bytes (no terminator)
    TokEndOfRecord = 3,  // nothing
    TokEndOfFile = 4,   // nothing; the last token of a complete file
};

// Longest text a reader hands out; callers pass a buffer of at least MaxText + 1 bytes.
inline constexpr int MaxText = 2047;
// Longest text a writer accepts (a reader cuts longer texts to the caller's capacity).
inline constexpr uint32_t MaxStoredText = 64u * 1024u * 1024u;

}  // namespace sba::evetokens
