/*
 * Reduces the fixed palette to a table of usable colours and hands them out by use count. The
 * constructor fills colors_ and count_ once; afterwards only usage_ and level_ change, so
 * ResetUsage restarts the distribution without reading the settings again. Picks by name and picks
 * in sequence share the same counts, so a colour taken by name is passed over by NextIndex until
 * the level catches up with it.
 */
#include "ColorTable.h"

#include <set>

#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr TColor Palette[PaletteSize] = {
    0xFF3399, 0x669933, 0x6633CC, 0x33CCFF, 0x990000, 0xCCCC99, 0x336699,  // 0..6
    0x6699FF, 0x66CCCC, 0xCCCCFF, 0xFF9999, 0x66FFFF, 0x99CC66, 0x6633FF,  // 7..13
    0x999999, 0x00CC00, 0x000000, 0x009999, 0x999933, 0xFF3333, 0xCCCC33,  // 14..20
    0x99CCFF, 0xFF9900, 0x003366, 0xCC00FF, 0xFF99CC, 0x0066FF, 0x006600,  // 21..27
    0x000099, 0xCC6699, 0x666666, 0x660099, 0x669999, 0x666633, 0x996666,  // 28..34
};

struct TNamedColor {
    const char* Word;
    TColor Color;
};

// Tested in this order; the first word found decides.
constexpr TNamedColor NamedColors[] = {
    {"FAIL", 0x6633CC},     {"STOP", 0x0066FF},       {"PASS", 0x006600},      {"LOAD", 0x33CCFF},
    {"READY", 0x990000},    {"RUN", 0x006600},        {"QUIT", 0x000099},      {"ERROR", 0x6633CC},
    {"ABORT", 0x0066FF},    {"DATABASE", 0xFF3399},   {"SIEBELSERVER", 0x669933}, {"WEBSERVER", 0x6633CC},
    {"SARMIO", 0x33CCFF},   {"INFRA", 0x990000},      {"DB", 0xFF3399},        {"EJB", 0x669933},
    {"JNDI", 0x6633CC},     {"WEB", 0x33CCFF},        {"DNS", 0x0066FF},       {"CONNECTION", 0x003366},
    {"BUFFER", 0x990000},   {"RECEIVE", 0x999933},    {"SSL", 0x33CCFF},       {"FTP", 0x006600},
    {"NETWORK", 0x999933},  {"SERVER", 0x990000},     {"CLIENT", 0x660099},
};

TColor SettingsColor(const char* key) {
    return static_cast<TColor>(GetGeneralSettingsIni()->ReadInteger("Display", key, static_cast<int32_t>(clWhite)));
}

}  // namespace

TColor GetPaletteColor(int32_t index) {
    int32_t i = index % PaletteSize;
    // The remainder keeps the sign of the dividend in C++: -1 % 35 is -1, which this moves to 34.
    if (i < 0) i += PaletteSize;
    return Palette[i];
}

TColor SwapRedBlue(TColor colour) {
    if (static_cast<int32_t>(colour) < 0) return 0;
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

TColor InvertColor(TColor colour) { return (~colour) & 0xFFFFFF; }

TColorTable::TColorTable() {
    const TColor defBack = SettingsColor("DefBackColor");
    const TColor window = SettingsColor("WindowsColor");
    std::set<TColor> excluded = {defBack, window};
    if (defBack == clBlack || window == clBlack) excluded.insert({0x00FFFF, 0xF0FBFF});
    if (defBack == 0xF2FFFF || window == 0xF2FFFF) excluded.insert(clWhite);

    // Entry 0 goes in without the exclusion test, so count_ is at least 1 and NextColor has a
    // colour to return.
    colors_[0] = GetPaletteColor(0);
    count_ = 1;
    for (int32_t i = 1;; ++i) {
        TColor c = GetPaletteColor(i);
        // Seeing the first colour again means the index has wrapped at 35. This relies on the
        // colour of entry 0 occurring only once in Palette.
        if (c == colors_[0]) break;
        if (!excluded.count(c)) colors_[static_cast<size_t>(count_++)] = c;
    }
    ResetUsage();
}

void TColorTable::ResetUsage() {
    for (int32_t j = 0; j < PaletteSize; ++j) usage_[static_cast<size_t>(j)] = TUsage{j, 0};
    level_ = 0;
}

// With three colours each used once and level_ at 0, the first pass finds nothing, level_ becomes
// 1, and the second pass returns 0 and raises its count to 2.
int32_t TColorTable::NextIndex() {
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t j = 0; j < count_; ++j) {
            TUsage& u = usage_[static_cast<size_t>(j)];
            if (u.Count == level_) {
                ++u.Count;
                return j;
            }
        }
        if (pass == 0) ++level_;
    }
    return 0;
}

int32_t TColorTable::IndexOfColor(TColor colour) const {
    for (int32_t j = 0; j < count_; ++j)
        if (colors_[static_cast<size_t>(j)] == colour) return j;
    return 0;
}

void TColorTable::MarkUsed(int32_t index) {
    if (index < 0 || index >= count_) return;
    ++usage_[static_cast<size_t>(index)].Count;
}

TColor TColorTable::GetColorForName(const std::string& name) {
    if (name.empty()) return NextColor();
    const std::string upper = UpperCase(name);
    // Words match anywhere in the name, so longer words must stand before those they contain:
    // "WebServer time" stops at WEBSERVER and never reaches WEB or SERVER.
    for (const auto& named : NamedColors) {
        if (upper.find(named.Word) == std::string::npos) continue;
        if (usage_[static_cast<size_t>(IndexOfColor(named.Color))].Count >= 1) return NextColor();
        MarkColorUsed(named.Color);
        return named.Color;
    }
    return NextColor();
}

}  // namespace sba
