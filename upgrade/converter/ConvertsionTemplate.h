#pragma once
// TConvertsionTemplate: one conversion template (a step from FVersion to TVersion described by a
// data-directory file), and the process-wide conversion policy table.
#include <cstdint>

namespace sba {

class TConvertsionTemplate {
public:
    int32_t FVersion = 7;
    int32_t TVersion = 7;
    bool UpdateDimentions = false;
    bool RemoveGraphTable = false;
};

struct TSesVersionInfo {
    int32_t FVersion = 7;
    int32_t TVersion = 7;
    uint8_t ConvPolicy = 0;
};

// The conversion policy of a session version: 2 uses no progress window.
uint8_t ConversionPolicyOf(int32_t version);

}  // namespace sba
