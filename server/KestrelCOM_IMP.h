#pragma once
// The automation classes of the server, the silent class factory, and the start-up and unload
// of the server library. Every method answers E_NOTIMPL, naming itself in the error info, until
// its behaviour is built.
#include <string>

#include "AutoObject.h"
#include "ClassFactory.h"
#include "KestrelCOM_TLB.h"
#include "SbaCOM_Result.h"
#include "SbaCOM_ResultManager.h"
#include "Sba_KestrelCOMInterface.h"

namespace sba {

namespace detail {
inline void ClearStubOut(BSTR* p) {
    if (p) *p = nullptr;
}
inline void ClearStubOut(VARIANT* p) { VariantInit(p); }
template <class I>
    requires std::is_base_of_v<IUnknown, I>
void ClearStubOut(I** p) {
    if (p) *p = nullptr;
}
template <class T>
void ClearStubOut(const T&) {}
}  // namespace detail

// An automation class of the server whose methods are not built yet.
template <class Iface>
class TKestrelAutoObject : public TAutoImplements<Iface> {
public:
    explicit TKestrelAutoObject(const char* className) : className_(className) {}
    void Initialize() override {}
    const char* ClassName() const { return className_; }

protected:
    template <class... A>
    HRESULT NotImplemented(const char* method, A... args) {
        (detail::ClearStubOut(args), ...);
        return this->Guard(Iface::InterfaceID, [&] {
            throw EOleSysError(std::string(className_) + "." + method + " is not implemented", E_NOTIMPL);
        });
    }

private:
    const char* className_;
};

#define SBA_KESTREL_ARG_NAME(dir, type, name) name
#define SBA_KESTREL_STUB(dispid, kind, cpp, name, help, ...)                               \
    ::sba::HRESULT cpp(SBA_PP_MAP(SBA_DISP_DECL_PARAM, __VA_ARGS__)) override {            \
        return this->NotImplemented(#cpp __VA_OPT__(, ) SBA_PP_MAP(SBA_KESTREL_ARG_NAME, __VA_ARGS__)); \
    }

// The factory of every class of the server: an error while it makes an object goes back to the
// client and is never shown.
class TSba_SilentObjectFactory : public TAutoObjectFactory {
public:
    TSba_SilentObjectFactory(TComServer& server, const TClassInfo& classInfo, TCreator creator,
                             TClassInstancing instancing, TThreadingModel threadingModel);
};

// Start-up of the server (once per load, before any export answers): the foundation, then the
// factories in the library's order and the non-interactive mode. Unload runs in reverse.
void KestrelCOMInitialize();
void KestrelCOMFinalize();
bool KestrelCOMInitialized();

}  // namespace sba
