/*
 * Calls members of an automation object by name. The name is resolved to a dispid, the arguments
 * are laid out as Invoke expects them, and a failed HRESULT is thrown as an exception, so a caller
 * gets either a result or a throw. The method, get and put helpers share this one path and differ
 * in flags and arguments.
 */
#include "LateBinding.h"

#include "SafeCall.h"
#include "WideString.h"

namespace sba {

namespace {

DISPID MemberId(IDispatch* object, const std::string& name) {
    if (!object) throw EOleSysError("No automation object for " + name, E_POINTER);
    WideString wide(name);
    // Points into wide, which must therefore outlive the lookup.
    OLECHAR* names[1] = {wide.Get()};
    DISPID id = 0;
    const HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) throw EOleSysError("Unknown name \"" + name + "\": " + OleErrorText(hr), hr);
    return id;
}

}  // namespace

OleVariant OleInvoke(IDispatch* object, const std::string& name, uint16_t flags, const std::vector<OleVariant>& args) {
    const DISPID id = MemberId(object, name);
    std::vector<VARIANT> reversed(args.size());
    // For args (a, b, c), a lands in reversed[2]. The copies must not be cleared, or the contents
    // would be freed twice.
    for (size_t i = 0; i < args.size(); ++i) reversed[args.size() - 1 - i] = args[i].Raw();  // shallow: args keep them
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    // A put has to name its value. As the last argument it sits at index 0, the element that the
    // single named id describes.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    OleVariant result;
    EXCEPINFO excep{};
    uint32_t argErr = 0;
    const HRESULT hr = object->Invoke(id, GUID_NULL, 0, flags, &params, result.PutOut(), &excep, &argErr);
    // The texts are copied and the BSTRs, which the caller owns, are freed before either throw
    // below.
    std::string description = excep.bstrDescription ? BstrToUtf8(excep.bstrDescription) : std::string();
    std::string source = excep.bstrSource ? BstrToUtf8(excep.bstrSource) : std::string();
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    if (FAILED(hr)) {
        // When a method fails with E_FAIL, hr may be just DISP_E_EXCEPTION while scode holds
        // E_FAIL, so scode is preferred.
        if (!description.empty()) throw EOleException(description, excep.scode ? excep.scode : hr, source);
        throw EOleSysError(name + ": " + OleErrorText(hr), hr);
    }
    return result;
}

OleVariant OleCallMethod(IDispatch* object, const std::string& name, const std::vector<OleVariant>& args) {
    // Both flags are passed, so the name may belong to a method or to a readable property.
    return OleInvoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

OleVariant OleGetProperty(IDispatch* object, const std::string& name, const std::vector<OleVariant>& args) {
    return OleInvoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
}

void OleSetProperty(IDispatch* object, const std::string& name, const OleVariant& value) {
    OleInvoke(object, name, DISPATCH_PROPERTYPUT, {value});
}

TComPtr<IDispatch> OleDispatchOf(const OleVariant& value) {
    const VARIANT& v = value.Raw();
    // Only a direct, non-null VT_DISPATCH is accepted; a VT_UNKNOWN or by-reference value throws.
    if (v.vt != VT_DISPATCH || !v.pdispVal) throw EOleSysError("The automation call gave no object", E_NOINTERFACE);
    return TComPtr<IDispatch>(v.pdispVal);
}

}  // namespace sba
