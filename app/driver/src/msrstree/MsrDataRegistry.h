#pragma once
// The process-wide registry of measurement-data factories: a tree item gets its data object from
// the first factory registered for its node kind and type name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "MsrInfo.h"

namespace sba {

// Answers a new data object.
using TCreateMsrDataFunc = std::function<TComPtr<IMsrData>()>;

struct TRegisteredCreateMsrDataRec {
    uint8_t Kind = 0;
    std::string TypeName;
    TCreateMsrDataFunc CreateFunc;
};
using TRegisteredCreateMsrDataRecs = std::vector<TRegisteredCreateMsrDataRec>;

class TRegisteredCreateMsrData {
public:
    constexpr TRegisteredCreateMsrData() = default;
    ~TRegisteredCreateMsrData();
    TRegisteredCreateMsrData(const TRegisteredCreateMsrData&) = delete;
    TRegisteredCreateMsrData& operator=(const TRegisteredCreateMsrData&) = delete;

    // Appends, also when the kind and type name are registered already.
    void Register(uint8_t kind, const std::string& typeName, TCreateMsrDataFunc createFunc);
    // The factory of the first entry with this kind and exactly this type name (case counts);
    // nullptr when none.
    const TCreateMsrDataFunc* Find(uint8_t kind, const std::string& typeName) const;

    TRegisteredCreateMsrDataRecs Entries;  // in registration order
};

// Made when the program starts (no work at start-up), nullptr once it has ended.
extern TRegisteredCreateMsrData* MsrDataRegistry;

}  // namespace sba
