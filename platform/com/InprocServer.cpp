/*
 * Creates COM objects from server libraries loaded into this process. A ProgID leads to a CLSID
 * and the CLSID to a library file, both through HKEY_CLASSES_ROOT; the library then comes from a
 * process-wide map or is loaded into it, and its class factory makes the object. The first step
 * that fails ends the chain, and its HRESULT goes to the caller.
 */
#include "InprocServer.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "ClassFactory.h"
#include "ComPtr.h"
#include "Registry.h"
#include "SystemDirs.h"

namespace sba {

HRESULT TInprocLibrary::Load(const std::string& absolutePath) {
    if (!lib_.Load(absolutePath)) return CO_E_DLLNOTFOUND;
    getClassObject_ = lib_.Proc<decltype(getClassObject_)>("DllGetClassObject");
    canUnloadNow_ = lib_.Proc<decltype(canUnloadNow_)>("DllCanUnloadNow");
    registerServer_ = lib_.Proc<decltype(registerServer_)>("DllRegisterServer");
    unregisterServer_ = lib_.Proc<decltype(unregisterServer_)>("DllUnregisterServer");
    // The two registration exports may be missing; RegisterServer and UnregisterServer then answer
    // E_NOTIMPL.
    if (!getClassObject_ || !canUnloadNow_) {
        lib_.Unload();
        return CO_E_DLLNOTFOUND;
    }
    return S_OK;
}

HRESULT TInprocLibrary::GetClassObject(const CLSID& clsid, const IID& iid, void** object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    return getClassObject_ ? getClassObject_(clsid, iid, object) : E_UNEXPECTED;
}

HRESULT TInprocLibrary::CanUnloadNow() const { return canUnloadNow_ ? canUnloadNow_() : S_OK; }

HRESULT TInprocLibrary::RegisterServer() const { return registerServer_ ? registerServer_() : E_NOTIMPL; }

HRESULT TInprocLibrary::UnregisterServer() const { return unregisterServer_ ? unregisterServer_() : E_NOTIMPL; }

HRESULT ClassIDFromText(const std::string& progIdOrClsid, CLSID& clsid) {
    // A leading brace selects CLSID text, which is only parsed here; whether the class is
    // registered shows later, in InprocServerPath.
    if (!progIdOrClsid.empty() && progIdOrClsid[0] == '{')
        return TryStringToGUID(progIdOrClsid, clsid) ? S_OK : REGDB_E_CLASSNOTREG;
    // A backslash would turn the name into a path to a deeper key.
    if (progIdOrClsid.empty() || progIdOrClsid.find('\\') != std::string::npos) return REGDB_E_CLASSNOTREG;
    try {
        TRegistry reg(HKEY_CLASSES_ROOT);
        if (!reg.OpenKeyReadOnly(progIdOrClsid + "\\CLSID")) return REGDB_E_CLASSNOTREG;
        return TryStringToGUID(reg.ReadString(""), clsid) ? S_OK : REGDB_E_CLASSNOTREG;
    } catch (...) {
        return REGDB_E_CLASSNOTREG;
    }
}

HRESULT InprocServerPath(const CLSID& clsid, std::string& path) {
    std::string registered;
    try {
        TRegistry reg(HKEY_CLASSES_ROOT);
        if (!reg.OpenKeyReadOnly("CLSID\\" + GUIDToString(clsid) + "\\InprocServer32")) return REGDB_E_CLASSNOTREG;
        registered = reg.ReadString("");
    } catch (...) {
        return REGDB_E_CLASSNOTREG;
    }
    if (registered.empty()) return REGDB_E_CLASSNOTREG;
    std::string candidate;
    if (registered[0] == '/') {
        candidate = registered;
    } else if (registered.find('/') == std::string::npos && registered.find('\\') == std::string::npos &&
               registered != "." && registered != "..") {
        const std::string dir = GetHostExeDir();
        // A relative folder would make the result depend on the current directory. With "/opt/app"
        // and "server.so" the candidate is "/opt/app/server.so".
        if (dir.empty() || dir[0] != '/') return CO_E_DLLNOTFOUND;
        candidate = dir + (dir.back() == '/' ? "" : "/") + registered;
    } else {
        // Relative paths with a separator, such as "lib/server.so", end here, as do "." and "..".
        return CO_E_DLLNOTFOUND;
    }
    struct stat st {};
    // A directory or device of that name is refused too; path is written only after this check.
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CO_E_DLLNOTFOUND;
    path = candidate;
    return S_OK;
}

HRESULT LoadedInprocLibrary(const std::string& absolutePath, std::shared_ptr<TInprocLibrary>& library) {
    static std::mutex lock;
    // Never destroyed, so that no library is unloaded at exit: a thread of a library it loaded (the
    // text layout's worker threads) may still run its code while the exit handlers run.
    static auto& loaded = *new std::map<std::string, std::shared_ptr<TInprocLibrary>>();
    // Held during the load as well, so two threads asking for the same path share one library. The
    // mutex is not recursive: code that runs inside Load must not call back into this function.
    std::lock_guard<std::mutex> guard(lock);
    // The key is the path text, so two spellings of one file count as two entries.
    auto it = loaded.find(absolutePath);
    if (it != loaded.end()) {
        library = it->second;
        return S_OK;
    }
    auto lib = std::make_shared<TInprocLibrary>();
    HRESULT hr = lib->Load(absolutePath);
    // A failure is not remembered; the next call tries the load again.
    if (FAILED(hr)) return hr;
    loaded.emplace(absolutePath, lib);
    library = lib;
    return S_OK;
}

HRESULT CreateComObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::string path;
    HRESULT hr = InprocServerPath(clsid, path);
    if (FAILED(hr)) return hr;
    // The map holds its own reference, so the library stays loaded after lib goes out of scope and
    // the new object's code remains in place.
    std::shared_ptr<TInprocLibrary> lib;
    hr = LoadedInprocLibrary(path, lib);
    if (FAILED(hr)) return hr;
    TComPtr<IClassFactory> factory;
    hr = lib->GetClassObject(clsid, IID_IClassFactory, factory.PutOutVoid());
    if (FAILED(hr)) return hr;
    // Covers a server that reports success but hands back no factory.
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(nullptr, iid, object);
}

HRESULT CreateComObject(const std::string& progIdOrClsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    CLSID clsid;
    HRESULT hr = ClassIDFromText(progIdOrClsid, clsid);
    if (FAILED(hr)) return hr;
    return CreateComObject(clsid, iid, object);
}

}  // namespace sba
