#pragma once
// Type tables of dispatch interfaces and automation classes: what a type library holds.
#include <string_view>
#include <vector>

#include "OleAuto.h"

namespace sba {

enum : uint16_t {
    PARAMFLAG_FIN = 1,
    PARAMFLAG_FOUT = 2,
    PARAMFLAG_FRETVAL = 8,
};

enum class TInvokeKind : uint16_t {
    Method = DISPATCH_METHOD,
    PropertyGet = DISPATCH_PROPERTYGET,
    PropertyPut = DISPATCH_PROPERTYPUT,
    PropertyPutRef = DISPATCH_PROPERTYPUTREF,
};

struct TParamInfo {
    std::string_view name;
    VARTYPE vt;  // VT_HRESULT for an HRESULT value
    uint16_t flags;
};

struct TMethodInfo;

// Converts the arguments, calls the method on the interface pointer and writes back its out
// values and retval. *called tells whether the method ran (its failure is then the result).
using TDispThunk = HRESULT (*)(void* iface, const TMethodInfo& method, DISPPARAMS* params, VARIANT* result,
                               uint32_t* argErr, bool* called);

struct TMethodInfo {
    DISPID dispid;
    TInvokeKind kind;
    std::string_view name;
    std::string_view help;
    std::vector<TParamInfo> params;  // in the method's order; a retval is last
    TDispThunk thunk;

    // The parameters a caller passes (all but the retval).
    size_t ArgCount() const;
};

// A dual interface derived from IDispatch: methods in table order.
struct TInterfaceInfo {
    std::string_view name;
    IID iid;
    std::string_view help;
    std::vector<TMethodInfo> methods;
};

struct TClassInfo {
    std::string_view name;
    CLSID clsid;
    std::string_view progId;
    std::string_view help;
    const TInterfaceInfo* defaultInterface;
};

struct TTypeLibInfo {
    std::string_view name;
    GUID libid;
    uint16_t majorVersion;
    uint16_t minorVersion;
    LCID lcid;
    std::string_view help;
    std::vector<const TInterfaceInfo*> interfaces;
    std::vector<const TClassInfo*> classes;
};

}  // namespace sba
