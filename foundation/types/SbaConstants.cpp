/*
 * Keeps the name tables that are indexed directly by enumeration value. The constant keys need no
 * preparation, while the UI names are loaded by text identifier in InitSbaConstants and emptied in
 * FinalizeSbaConstants.
 */
#include "SbaConstants.h"

#include "SbaTexts.h"

namespace sba {

const char* const ChartTypeNames[ChartTypeCount] = {"Simple",    "Correlate", "Overlay",   "Tile",
                                                    "Schema",    "Breakdown", "MultiDisp", "ExtDepend"};

// Position ties a key to its type, not spelling: sbScatter (2) is stored as "Point".
const char* const DisplayTypeKeys[DisplayTypeCount] = {"None", "Line", "Point", "Bar",     "Pie",
                                                       "Grid", "Area", "Gantt", "NoPoints"};

const char* const ValueTypeKeys[ValueTypeCount] = {"Min", "Max", "Avg", "Std", "Count", "Sum"};

const char* const DimensionKindNames[DimensionKindCount] = {
    "Discrete", "DiscreteNumber", "Sequential", "IdsDimension", "Continuous", "ContinuousNumber",
    "RelatedContinuous"};

std::string DisplayTypeUINames[DisplayTypeCount];
std::string ValueTypeUINames[ValueTypeCount];

namespace {

// Text identifiers of the UI names, in enumeration order.
constexpr uint16_t DisplayTypeTextIds[DisplayTypeCount] = {65139, 65140, 65141, 65142, 65143,
                                                          65144, 65145, 65146, 65147};
// Follows TValueType, not numeric order: vtAvg (2) takes 65406 and vtStd (3) takes 65405, so
// sorting the identifiers would swap two names.
constexpr uint16_t ValueTypeTextIds[ValueTypeCount] = {65403, 65404, 65406, 65405, 65407, 65376};

}  // namespace

void InitSbaConstants() {
    for (int i = 0; i < DisplayTypeCount; ++i) DisplayTypeUINames[i] = LoadSbaText(DisplayTypeTextIds[i]);
    for (int i = 0; i < ValueTypeCount; ++i) ValueTypeUINames[i] = LoadSbaText(ValueTypeTextIds[i]);
}

void FinalizeSbaConstants() {
    // Only the contents go; the arrays stay, so InitSbaConstants can fill them again.
    for (std::string& s : DisplayTypeUINames) s.clear();
    for (std::string& s : ValueTypeUINames) s.clear();
}

}  // namespace sba
