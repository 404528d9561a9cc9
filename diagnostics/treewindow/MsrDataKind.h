#pragma once
// The kind of a tree item's data object (0 to 7) whatever its family.
#include <cstdint>

#include "J2EEMsrData.h"
#include "MsrInfo.h"
#include "SARMMsrData.h"

namespace sba {

// False for nil data.
inline bool MsrDataKindOf(IMsrData* data, uint8_t& kind) {
    if (!data) return false;
    if (data->IsSARMData()) {
        auto sarm = AsSARMMsrData(data);
        kind = sarm ? sarm->GetKind() : 0;
    } else {
        auto j2ee = AsJ2EEMsrData(data);
        kind = j2ee ? j2ee->GetKind() : 0;
    }
    return true;
}

}  // namespace sba
