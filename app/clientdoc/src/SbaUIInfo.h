#pragma once
// One measurement's display settings: the entry a display-settings list keeps per title. The
// entries belong to their list; a series only points at one and reads and writes its fields.
#include <cstdint>
#include <string>

#include "Forms.h"

namespace sba {

constexpr int ScaleStateCount = 4;
// How a scale was chosen: 0 "Undefined", 1 "User", 2 "Auto", 3 "Std" (standardized).
extern const char* const ScaleStateNames[ScaleStateCount];

struct TUIInfo {
    uint8_t Flag = 0;
    std::string Title;
    TColor Color = 0;  // 0x00BBGGRR
    bool Active = false;
    double Scale = 0;
    uint8_t ScaleState = 0;  // 0 undefined, 1 user, 2 auto, 3 standardized
    int32_t Generation = 0;  // when the entry was last touched
};

}  // namespace sba
