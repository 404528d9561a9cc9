// The four exports of the server library. The server starts once per load, before any export
// answers, and stops when the library is unloaded (KestrelCOM_IMP).
#include <dlfcn.h>

#include <mutex>

#include "KestrelCOM_IMP.h"
#include "KestrelCOM_Registration.h"

using namespace sba;

namespace {

std::once_flag started;
bool startFailed = false;

bool EnsureStarted() {
    std::call_once(started, [] {
        try {
            KestrelCOMInitialize();
        } catch (...) {
            startFailed = true;
        }
    });
    return !startFailed;
}

std::string LibraryPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname)
        return GetLongPathForm(info.dli_fname);
    return "";
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (object) *object = nullptr;
    if (!EnsureStarted()) return E_UNEXPECTED;
    return KestrelDllGetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() {
    if (!EnsureStarted()) return S_OK;
    return KestrelDllCanUnloadNow();
}

HRESULT DllRegisterServer() {
    if (!EnsureStarted()) return E_UNEXPECTED;
    return KestrelDllRegisterServer(LibraryPath());
}

HRESULT DllUnregisterServer() {
    if (!EnsureStarted()) return E_UNEXPECTED;
    return KestrelDllUnregisterServer();
}

}  // extern "C"
