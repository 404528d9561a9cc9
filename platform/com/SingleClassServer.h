/*
 * Generates the entry points through which a host loads, unloads, registers and unregisters a
 * one-class COM library. Each export first makes sure the one-time setup has run, which hands the
 * type library and a class factory to the server object from ComServer(), and then forwards its
 * work to that object. Registration also needs the library's own file path, which ModulePathOf
 * finds from the address of a function inside the library.
 */
#pragma once
// The four exports of an in-process server library that serves one apartment-threaded automation
// class of its own type library. The class factory is made at the first export call;
// registration writes the standard keys for the library's own path. Used once per library, at
// file scope:
//   SBA_SINGLE_CLASS_SERVER_EXPORTS(MyTypeLib(), ClassInfo_My(), CoMy)
#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>

#include "ClassFactory.h"

namespace sba::detail {

// Asks the dynamic loader which loaded module contains the address, so the answer is the library
// itself and not the host program when the address belongs to the library. Gives "" when no module
// matches or the loader has no name for it; DllRegisterServer turns that into E_FAIL and registers
// nothing.
inline std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) && info.dli_fname) return info.dli_fname;
    return "";
}

}  // namespace sba::detail

// TYPELIB must be an lvalue, since its address is taken. The arguments are expanded inside a
// lambda without captures, so they can name only what is visible at file scope. call_once makes
// concurrent first calls wait for the setup; if the setup throws, the flag stays unset and the
// next export call tries again. The flag and the starter sit in an unnamed namespace, but the
// exports have fixed C names, so a second use in one library would clash. DllGetClassObject nulls
// the out pointer before the setup can fail.
#define SBA_SINGLE_CLASS_SERVER_EXPORTS(TYPELIB, CLASSINFO, CLASS)                                                 \
    namespace {                                                                                                    \
    std::once_flag sbaServerStarted;                                                                               \
    void SbaEnsureServerStarted() {                                                                                \
        std::call_once(sbaServerStarted, [] {                                                                      \
            ::sba::TComServer& server = ::sba::ComServer();                                                        \
            server.SetTypeLib(&(TYPELIB));                                                                         \
            server                                                                                                 \
                .AddFactory(std::make_unique<::sba::TAutoObjectFactory>(                                           \
                    server, CLASSINFO, ::sba::TAutoObjectFactory::CreatorOf<CLASS>(),                              \
                    ::sba::TClassInstancing::ciMultiInstance, ::sba::TThreadingModel::tmApartment))                \
                .SetShowErrors(false);                                                                             \
        });                                                                                                        \
    }                                                                                                              \
    }                                                                                                              \
    extern "C" {                                                                                                   \
    ::sba::HRESULT DllGetClassObject(const ::sba::CLSID& clsid, const ::sba::IID& iid, void** object) {            \
        if (object) *object = nullptr;                                                                             \
        SbaEnsureServerStarted();                                                                                  \
        return ::sba::ComServer().GetClassObject(clsid, iid, object);                                              \
    }                                                                                                              \
    ::sba::HRESULT DllCanUnloadNow() {                                                                             \
        SbaEnsureServerStarted();                                                                                  \
        return ::sba::ComServer().CanUnloadNow();                                                                  \
    }                                                                                                              \
    ::sba::HRESULT DllRegisterServer() {                                                                           \
        SbaEnsureServerStarted();                                                                                  \
        const std::string path = ::sba::detail::ModulePathOf(reinterpret_cast<const void*>(&SbaEnsureServerStarted)); \
        return path.empty() ? ::sba::E_FAIL : ::sba::ComServer().RegisterServer(path);                            \
    }                                                                                                              \
    ::sba::HRESULT DllUnregisterServer() {                                                                         \
        SbaEnsureServerStarted();                                                                                  \
        return ::sba::ComServer().UnregisterServer();                                                              \
    }                                                                                                              \
    }
