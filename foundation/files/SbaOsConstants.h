#pragma once
// Operating-system names and kinds as the engine stores and compares them.
#include <cstdint>

namespace sba {

// Names held in OSName; a section of the general settings is named after it.
constexpr const char* OSNameWin9x = "WIN 9x";      // not the NT platform
constexpr const char* OSNameWinNT = "WIN NT";      // NT platform below version 5
constexpr const char* OSNameWin2000 = "WIN 2000";  // NT platform, version 5 or later

// Kinds answered by GetOSKind.
constexpr int32_t OSKindWin3 = 0;        // major version 3
constexpr int32_t OSKindWin9x = 1;       // consumer platform 4.0, 4.10, 4.90
constexpr int32_t OSKindWinNT4 = 2;      // version 4 on the NT platform
constexpr int32_t OSKindWin2000 = 3;     // version 5.0
constexpr int32_t OSKindWinXP = 4;       // version 5.1
constexpr int32_t OSKindOther = 5;       // anything else
constexpr int32_t OSKindWin2003 = 6;     // version 5.2

}  // namespace sba
