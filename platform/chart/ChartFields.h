#pragma once
// One list of the stored settings of each model object: the store writes and reads a model by
// walking the same list, so a setting is named once. Names are the keys of the settings file.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ChartPen.h"

namespace sba {

class TChartFields {
public:
    virtual ~TChartFields() = default;
    virtual void Field(const std::string& name, bool& v) = 0;
    virtual void Field(const std::string& name, int32_t& v) = 0;
    virtual void Field(const std::string& name, int64_t& v) = 0;
    virtual void Field(const std::string& name, uint32_t& v) = 0;
    virtual void Field(const std::string& name, double& v) = 0;
    virtual void Field(const std::string& name, std::string& v) = 0;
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
    // Lines of a text, stored as one value with line breaks.
    void Lines(const std::string& name, std::vector<std::string>& lines);
    void Pen(const std::string& name, TPen& pen);
    void Brush(const std::string& name, TBrush& brush);
    void Font(const std::string& name, TFont& font);
};

}  // namespace sba
