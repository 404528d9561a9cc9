#pragma once
// TStrAppender: builds long texts (SQL conditions, value lists of thousands of items) from pieces
// with an optional one-character separator. Pieces go into a fixed buffer; the text itself grows
// only when the buffer is full, so building stays linear in the number of pieces.
#include <array>
#include <cstdint>
#include <string>

namespace sba {

class TStrAppender {
public:
    static constexpr int32_t BufferSize = 32000;
    // A flush happens when a piece would take the buffer beyond this many characters.
    static constexpr int32_t FlushLimit = 31999;

    TStrAppender(bool useSep, char sep) : useSep_(useSep), sep_(sep) {}

    // Appends s, preceded by the separator when one is used and something is held already.
    void Append(const std::string& s);
    // Append(a) then Append(b).
    void AppendPair(const std::string& a, const std::string& b);
    // Everything appended so far; the builder stays usable and unchanged.
    std::string GetText() const;

private:
    // One character beyond FlushLimit for a separator placed before a flush.
    std::array<char, BufferSize + 1> buffer_{};
    std::string text_;
    int32_t pos_ = 0;
    bool useSep_;
    char sep_;
};

}  // namespace sba
