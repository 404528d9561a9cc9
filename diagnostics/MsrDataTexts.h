#pragma once
// What the J2EE and SARM data objects share: the layer kind of a layer name, and the texts and
// values of the statistics columns. Numbers are fixed-point with the regional decimal separator.
#include <array>
#include <cstdint>
#include <string>

#include "MsrStatistics.h"
#include "Variant.h"

namespace sba {

// Kinds 3 to 7 are the layer kinds: methods and sub-areas that name themselves.
constexpr uint8_t FirstLayerKind = 3;
constexpr uint8_t LastLayerKind = 7;
inline bool IsLayerKind(uint8_t kind) { return kind >= FirstLayerKind && kind <= LastLayerKind; }

using TLayerTable = std::array<const char*, 8>;

// The position of the first entry equal, without regard to case, to the layer name up to its first
// "."; Unmatched when none is.
uint8_t LayerKindOf(const std::string& layerName, const TLayerTable& table, uint8_t unmatched);

// Columns 2 to 9 as text ("" without data); false for any other column.
bool StatisticsText(const TMsrStatistics& stats, int32_t column, std::string& text);
// Columns 2 to 9 as values (also without data); false for any other column.
bool StatisticsValue(const TMsrStatistics& stats, int32_t column, Variant& value);
// Column 0: the name, three blanks and PctOfCaller with one decimal and "%".
std::string NameColumnText(const std::string& name, const TMsrStatistics& stats);
// Column 12.
std::string WorstText(bool worst);

}  // namespace sba
