/*
 * Translates legend column types to their saved names and back, and copies column objects.
 */
#include "SbaLegendColumns.h"

#include <array>

#include "SysUtils.h"

namespace sba {

namespace {

// The index is the type number, so the order must match TLegendColumnType: entry 9 is "Real Min",
// the name of lcRealMin. Entry 8 is empty for lcNoType and keeps the later ones in place.
const std::array<std::string, LegendColumnTypeCount> kTypeNames = {
    "Color",     "Scale",    "Measurement", "Min",          "Max",          "Avg",        "Med",
    "Std",       "",         "Real Min",    "Real Max",     "Real Avg",     "Real Std",   "Corr Val",
    "Corr Dir",  "Machine Name", "Monitor Type", "Real Count", "Real Sum", "Graph Name"};

// Gives LegendColumnTypeName something lasting to refer to when the type is 20 or more.
const std::string kEmpty;

}  // namespace

const std::string& LegendColumnTypeName(uint8_t type) {
    return type < LegendColumnTypeCount ? kTypeNames[type] : kEmpty;
}

uint8_t LegendColumnTypeFromName(const std::string& name) {
    if (name.empty()) return lcNoType;
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name) return static_cast<uint8_t>(i);
    return lcNoType;
}

void TLegendColumn::CopyFrom(const TLegendColumn& other) {
    Name = other.Name;
    ColumnType = other.ColumnType;
    Width = other.Width;
    Visible = other.Visible;
}

void TLegendColumn::Assign(const TPersistent& source) {
    const auto* src = dynamic_cast<const TLegendColumn*>(&source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    CopyFrom(*src);
}

}  // namespace sba
