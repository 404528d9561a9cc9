// The four exports of our report generator's library. Its class factory is made at the first
// export call; registration writes the standard keys for this library's path.
#include <dlfcn.h>

#include <memory>
#include <mutex>

#include "ClassFactory.h"
#include "CoRG_Facade.h"

using namespace sba;

namespace {

std::once_flag started;

void EnsureStarted() {
    std::call_once(started, [] {
        TComServer& server = ComServer();
        server.SetTypeLib(&ReportGeneratorTypeLib());
        server.AddFactory(std::make_unique<TAutoObjectFactory>(server, ClassInfo_RG_Facade(),
                                                               TAutoObjectFactory::CreatorOf<CoRG_Facade>(),
                                                               TClassInstancing::ciMultiInstance,
                                                               TThreadingModel::tmApartment))
            .SetShowErrors(false);
    });
}

std::string LibraryPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname) return info.dli_fname;
    return "";
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (object) *object = nullptr;
    EnsureStarted();
    return ComServer().GetClassObject(clsid, iid, object);
}

HRESULT DllCanUnloadNow() {
    EnsureStarted();
    return ComServer().CanUnloadNow();
}

HRESULT DllRegisterServer() {
    EnsureStarted();
    const std::string path = LibraryPath();
    return path.empty() ? E_FAIL : ComServer().RegisterServer(path);
}

HRESULT DllUnregisterServer() {
    EnsureStarted();
    return ComServer().UnregisterServer();
}

}  // extern "C"
