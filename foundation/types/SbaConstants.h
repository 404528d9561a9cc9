#pragma once
// Fixed name tables through which enumerations are stored in files (keys) and shown to the user
// (UI names), and the exception for malformed definition data.
#include <string>

#include "SBTypes.h"
#include "SysUtils.h"

namespace sba {

constexpr int ChartTypeCount = 8;
constexpr int DimensionKindCount = 7;

// Graph kinds 0..7: "Simple", "Correlate", "Overlay", "Tile", "Schema", "Breakdown", "MultiDisp", "ExtDepend".
extern const char* const ChartTypeNames[ChartTypeCount];
// What files store for each TDisplayType.
extern const char* const DisplayTypeKeys[DisplayTypeCount];
// What files store for each TValueType.
extern const char* const ValueTypeKeys[ValueTypeCount];
// Dimension kinds 0..6.
extern const char* const DimensionKindNames[DimensionKindCount];

// What the dialogs show for each TDisplayType and TValueType: filled from the text table by
// InitSbaConstants, empty before it.
extern std::string DisplayTypeUINames[DisplayTypeCount];
extern std::string ValueTypeUINames[ValueTypeCount];

// Fills the UI-name tables from the current texts (part of the foundation's start-up).
void InitSbaConstants();
// Clears the UI-name tables again (part of the foundation's unload).
void FinalizeSbaConstants();

// A definition or settings file is malformed; the raiser chooses the message.
class EIniFileException : public Exception {
    using Exception::Exception;
};

}  // namespace sba
