#pragma once
// The base of every interface. An interface is a struct of pure virtual methods in table order,
// C types only, nothing thrown, no virtual destructor. It names its IID and the interface it
// extends:
//
//   struct IThing : IUnknown {
//       static constexpr IID InterfaceID = MakeGUID("{...}");
//       using InterfaceBase = IUnknown;
//       virtual HRESULT GetCount(int32_t* count) = 0;
//   };
#include <cstdint>

#include "ComTypes.h"

namespace sba {

struct IUnknown {
    static constexpr IID InterfaceID = IID_IUnknown;
    using InterfaceBase = void;

    // E_POINTER for a null out pointer; E_NOINTERFACE and null for an IID the object lacks.
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

}  // namespace sba
