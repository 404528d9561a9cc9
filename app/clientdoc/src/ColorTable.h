#pragma once
// The colours handed out to a graph's series: a fixed palette of 35 colours less the two
// background colours of the display settings, given out evenly (every colour once before any
// colour twice), with fixed colours for measurements whose names hold status or tier words.
// Colours are 0x00BBGGRR.
#include <array>
#include <cstdint>
#include <string>

#include "Forms.h"

namespace sba {

constexpr int32_t PaletteSize = 35;

// Palette entry Index mod 35.
TColor GetPaletteColor(int32_t index);
// Red and blue exchanged; the top byte dropped; a negative colour (top bit set) gives 0.
TColor SwapRedBlue(TColor colour);
// Red, green and blue each 255 minus itself; the top byte dropped.
TColor InvertColor(TColor colour);

class TColorTable {
public:
    struct TUsage {
        int32_t Index = 0;
        int32_t Count = 0;
    };

    // Reads [Display] DefBackColor and WindowsColor of the general settings (white by default).
    TColorTable();

    void ResetUsage();
    TColor NextColor() { return colors_[static_cast<size_t>(NextIndex())]; }
    // The first colour used exactly Level times, counted; when none, Level goes up once and the
    // search repeats; still none gives 0 uncounted.
    int32_t NextIndex();
    // Position of Colour among the usable colours, 0 when absent.
    int32_t IndexOfColor(TColor colour) const;
    void MarkUsed(int32_t index);
    void MarkColorUsed(TColor colour) { MarkUsed(IndexOfColor(colour)); }
    // The fixed colour of the first status or tier word in the upper-cased name, unless its entry
    // was already used; otherwise (and for an empty name or no word) NextColor.
    TColor GetColorForName(const std::string& name);

    int32_t Count() const { return count_; }
    int32_t Level() const { return level_; }
    TColor Color(int32_t index) const { return colors_.at(static_cast<size_t>(index)); }
    const TUsage& Usage(int32_t index) const { return usage_.at(static_cast<size_t>(index)); }

private:
    std::array<TColor, PaletteSize> colors_{};
    std::array<TUsage, PaletteSize> usage_{};
    int32_t count_ = 0;
    int32_t level_ = 0;
};

}  // namespace sba
