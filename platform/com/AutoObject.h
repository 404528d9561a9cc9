#pragma once
// Automation objects: counted objects with a dual interface, that belong to the thread that
// created them.
//
//   class TThing : public TAutoImplements<IThing> {
//       HRESULT Get_Name(BSTR* value) override {
//           return Guard(IThing::InterfaceID, [&] { *value = BstrFromUtf8(name_); }, value);
//       }
//   };
//
// Guard is SafeCall plus the apartment rule: on the owning thread the body runs at once; from
// another thread, when the owner is the apartment thread, it runs there through Synchronize (in
// the owner's ProcessMessages) and its result and error info come back to the caller; an object
// of any other thread answers RPC_E_WRONG_THREAD.
#include <string>
#include <string_view>
#include <thread>

#include "Apartment.h"
#include "ComObject.h"
#include "Dispatch.h"
#include "SafeCall.h"

namespace sba {

class TAutoObject : public TComObject {
public:
    TAutoObject() : owner_(std::this_thread::get_id()) {}

    std::thread::id OwnerThread() const { return owner_; }

    // The ProgID named by the error info of failed calls (set by the class factory).
    const std::string& ProgID() const { return progId_; }
    void SetProgID(std::string progId) { progId_ = std::move(progId); }

    template <class F, class... Outs>
    HRESULT Guard(const IID& iid, F&& body, Outs*... outs) noexcept {
        (detail::ClearOutOnEntry(outs), ...);
        const std::thread::id self = std::this_thread::get_id();
        if (self == owner_) return detail::RunGuarded(progId_, iid, body, outs...);
        if (owner_ != MainThreadID()) {
            SetErrorInfoTexts(OleErrorText(RPC_E_WRONG_THREAD), progId_, iid);
            return RPC_E_WRONG_THREAD;
        }
        HRESULT hr = E_UNEXPECTED;
        IErrorInfo* info = nullptr;
        try {
            Synchronize([&] {
                hr = detail::RunGuarded(progId_, iid, body, outs...);
                GetErrorInfo(0, &info);
            });
        } catch (...) {
            (detail::FreeOut(outs), ...);
            return HandleSafeCallException(progId_, iid);
        }
        SetErrorInfo(0, info);
        if (info) info->Release();
        return hr;
    }

private:
    std::thread::id owner_;
    std::string progId_;
};

// Implements the dual interface Iface (and IDispatch) from its table.
template <class Iface, class Base = TAutoObject>
class TAutoImplements : public TComImplements<Base, Iface> {
public:
    using TComImplements<Base, Iface>::TComImplements;

    static const TInterfaceInfo& InterfaceInfo() { return DispInfoOf(static_cast<const Iface*>(nullptr)); }

    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** typeInfo) override {
        if (typeInfo) *typeInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* dispids) override {
        return DispatchGetIDsOfNames(InterfaceInfo(), names, count, dispids);
    }
    HRESULT Invoke(DISPID dispid, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override {
        return DispatchInvoke(InterfaceInfo(), static_cast<Iface*>(this), dispid, flags, params, result, excepInfo,
                              argErr);
    }
};

}  // namespace sba
