#pragma once
// One list of the stored settings of each model object: the store writes and reads a model by
// walking the same list, so a setting is named once. Names are the keys of the settings file.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ChartPen.h"

namespace sba {

// The range a stored number is read within: what the layout can compute with.
struct TSettingRange {
    double Min, Max;
};
inline constexpr TSettingRange kPercentSetting{0, 100};          // margins, widths and depths in percent
inline constexpr TSettingRange kPositionSetting{-1000, 1000};    // axis positions, percent of the plot
inline constexpr TSettingRange kPixelSetting{-16384, 16384};     // sizes and places in pixels
inline constexpr TSettingRange kFontHeightSetting{-1000, 1000};  // pixels (negative: the em)
inline constexpr TSettingRange kAngleSetting{-360, 360};         // degrees
inline constexpr TSettingRange kCountSetting{0, 1000};           // rows, ticks

class TChartFields {
public:
    virtual ~TChartFields() = default;
    virtual void Field(const std::string& name, bool& v) = 0;
    virtual void Field(const std::string& name, int32_t& v) = 0;
    virtual void Field(const std::string& name, int64_t& v) = 0;
    virtual void Field(const std::string& name, uint32_t& v) = 0;
    virtual void Field(const std::string& name, double& v) = 0;
    virtual void Field(const std::string& name, std::string& v) = 0;
    // A number the layout computes with; a reader takes it within Range (a double that is no
    // number keeps its value).
    virtual void Field(const std::string& name, int32_t& v, TSettingRange) { Field(name, v); }
    virtual void Field(const std::string& name, double& v, TSettingRange) { Field(name, v); }
    void Field(const std::string& name, uint8_t& v) {
        int32_t u = v;
        Field(name, u);
        v = static_cast<uint8_t>(u);
    }

    template <class E>
        requires std::is_enum_v<E>
    void Field(const std::string& name, E& e) {
        int32_t u = static_cast<int32_t>(e);
        Field(name, u);
        e = static_cast<E>(u);
    }
    // Lines of a text (a title), stored as one value; a line break inside a line stays inside it.
    virtual void Lines(const std::string& name, std::vector<std::string>& lines) = 0;
    void Pen(const std::string& name, TPen& pen);
    void Brush(const std::string& name, TBrush& brush);
    void Font(const std::string& name, TFont& font);
};

}  // namespace sba
