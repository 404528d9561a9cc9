#pragma once
// The fields of a display-settings entry that a series reads and writes. The entries belong to
// their display-settings list; a series only points at one.
#include <cstdint>

#include "Forms.h"

namespace sba {

struct TUIInfo {
    TColor Color = 0;
    bool Active = false;
    double Scale = 0;
    uint8_t ScaleState = 0;  // 0 undefined, 1 user, 2 auto, 3 standardized
};

}  // namespace sba
