#pragma once
// In-process servers seen from the client: a loaded server library with its four exports, and the
// creation call that finds a class through the registry store.
#include <memory>
#include <string>

#include "DynLib.h"
#include "OleAuto.h"

namespace sba {

class TInprocLibrary {
public:
    // Loads the library at an absolute path; CO_E_DLLNOTFOUND when it cannot be loaded or lacks
    // the exports.
    HRESULT Load(const std::string& absolutePath);
    const std::string& Path() const { return lib_.Path(); }
    const std::string& Error() const { return lib_.Error(); }

    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

private:
    TDynLib lib_;
    HRESULT (*getClassObject_)(const CLSID&, const IID&, void**) = nullptr;
    HRESULT (*canUnloadNow_)() = nullptr;
    HRESULT (*registerServer_)() = nullptr;
    HRESULT (*unregisterServer_)() = nullptr;
};

// The class of a ProgID ("Lib.Class") or a CLSID text ("{...}"): REGDB_E_CLASSNOTREG when the
// store knows no such ProgID.
HRESULT ClassIDFromText(const std::string& progIdOrClsid, CLSID& clsid);

// The library file registered for a class: a bare file name is looked for in the executable's
// folder only (GetHostExeDir), an absolute path is kept; anything else, or a file that is not
// there, gives CO_E_DLLNOTFOUND. REGDB_E_CLASSNOTREG when the class has no server entry.
HRESULT InprocServerPath(const CLSID& clsid, std::string& path);

// The server library at an absolute path, loaded once per process and kept loaded, also at exit.
HRESULT LoadedInprocLibrary(const std::string& absolutePath, std::shared_ptr<TInprocLibrary>& library);

// The creation call: ProgID or CLSID -> store -> library -> DllGetClassObject -> CreateInstance.
// The interface comes back counted in *object (null on failure).
HRESULT CreateComObject(const std::string& progIdOrClsid, const IID& iid, void** object);
HRESULT CreateComObject(const CLSID& clsid, const IID& iid, void** object);

}  // namespace sba
