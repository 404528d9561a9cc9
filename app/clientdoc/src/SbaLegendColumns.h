#pragma once
// The legend's columns: what a column shows (its type), the names under which the types are saved,
// and the column objects a chart document hands to its series infos.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"

namespace sba {

enum TLegendColumnType : uint8_t {
    lcColor = 0,
    lcScale = 1,
    lcMeasurement = 2,
    lcMin = 3,
    lcMax = 4,
    lcAvg = 5,
    lcMed = 6,
    lcStd = 7,
    lcNoType = 8,  // no column type: its cells are "N/A"
    lcRealMin = 9,
    lcRealMax = 10,
    lcRealAvg = 11,
    lcRealStd = 12,
    lcCorrVal = 13,
    lcCorrDir = 14,
    lcMachineName = 15,
    lcMonitorType = 16,
    lcRealCount = 17,
    lcRealSum = 18,
    lcGraphName = 19
};
constexpr int LegendColumnTypeCount = 20;

// The saved name of a type ("Color", "Real Min", ...); empty for type 8 and unknown types.
const std::string& LegendColumnTypeName(uint8_t type);
// The type saved under Name, compared with case; 8 for an unknown name.
uint8_t LegendColumnTypeFromName(const std::string& name);

class TLegendColumn : public TPersistent {
public:
    TLegendColumn() = default;
    // Name, ColumnType, Width and Visible of Other.
    void CopyFrom(const TLegendColumn& other);
    // Source must be a TLegendColumn (EInvalidCast otherwise).
    void Assign(const TPersistent& source) override;

    std::string Name;  // caption
    uint8_t ColumnType = lcColor;
    int32_t Width = 0;
    bool Visible = true;
};

// A series info's own columns; entries may be nil.
using TLegendColumnsArray = std::vector<std::unique_ptr<TLegendColumn>>;

}  // namespace sba
