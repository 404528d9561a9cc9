/*
 * Creates automation objects for clients and keeps the module's registration and unload state. A
 * client asks the server for a class object by CLSID, receives the matching factory as
 * IClassFactory and calls CreateInstance, which makes, counts, initialises and queries the object
 * in that order. An exception during creation becomes an HRESULT with error info. CanUnloadNow
 * joins the live object count with the lock count that LockServer changes. Registration and its
 * removal walk the same factory list and type library, so both must be set up first.
 */
#include "ClassFactory.h"

#include "Dialogs.h"
#include "Registry.h"
#include "SafeCall.h"

namespace sba {

std::string ThreadingModelText(TThreadingModel model) {
    switch (model) {
    case TThreadingModel::tmSingle: return "";
    case TThreadingModel::tmApartment: return "Apartment";
    case TThreadingModel::tmFree: return "Free";
    case TThreadingModel::tmBoth: return "Both";
    case TThreadingModel::tmNeutral: return "Neutral";
    }
    return "";
}

// The server and classInfo are held by reference and must outlive the factory; the class name and
// ProgID are copied.
TAutoObjectFactory::TAutoObjectFactory(TComServer& server, const TClassInfo& classInfo, TCreator creator,
                                       TClassInstancing instancing, TThreadingModel threadingModel)
    : server_(server),
      classInfo_(classInfo),
      creator_(std::move(creator)),
      instancing_(instancing),
      threadingModel_(threadingModel),
      className_(classInfo.name),
      progId_(classInfo.progId) {}

TAutoObjectFactory::~TAutoObjectFactory() = default;

HRESULT TAutoObjectFactory::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    // No reference is added here: the factory's count is fixed, and its life ends when the server
    // drops it.
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TAutoObjectFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Chosen before the try block so that the handler can name the interface in the error info; a
    // class without a default interface reports IUnknown.
    const IID& errorIID = classInfo_.defaultInterface ? classInfo_.defaultInterface->iid : IID_IUnknown;
    TAutoObject* obj = nullptr;
    try {
        obj = creator_();
        // A new object has a count of 0. Counting it before Initialize keeps it alive if that code
        // takes and releases a reference to it.
        obj->ObjAddRef();
        obj->SetProgID(progId_);
        obj->Initialize();
        // On success the query raises the count from 1 to 2 and the release leaves 1, the client's
        // own. If the interface is lacking, the release takes the count to 0 and destroys the
        // object.
        HRESULT hr = obj->ObjQueryInterface(iid, object);
        obj->ObjRelease();
        return hr;
    } catch (...) {
        // Null when the creator itself raised; after a failed Initialize this drops the factory's
        // reference.
        if (obj) obj->ObjRelease();
        HRESULT hr = HandleSafeCallException(progId_, errorIID);
        if (showErrors_) {
            // The texts are taken out for the message box and set again after it, so the client
            // still finds them. A failure to show the box is swallowed and leaves hr as it was.
            TErrorInfoTexts texts = TakeErrorInfoTexts();
            try {
                MessageBox(texts.description, className_, MB_OK | MB_ICONSTOP);
            } catch (...) {
            }
            SetErrorInfoTexts(texts.description, texts.source, texts.guid);
        }
        return hr;
    }
}

HRESULT TAutoObjectFactory::LockServer(int32_t lock) {
    // Every nonzero value adds one lock and zero takes one away, so clients must pair their calls.
    server_.Lock(lock != 0);
    return S_OK;
}

TAutoObjectFactory& TComServer::AddFactory(std::unique_ptr<TAutoObjectFactory> factory) {
    // The list holds pointers, so the returned reference stays valid when the list grows, until
    // ClearFactories.
    factories_.push_back(std::move(factory));
    return *factories_.back();
}

TAutoObjectFactory* TComServer::FindFactory(const CLSID& clsid) const {
    // Searches in the order of adding; with two factories for one CLSID the earlier one answers.
    for (const auto& f : factories_)
        if (f->ClassID() == clsid) return f.get();
    return nullptr;
}

void TComServer::ClearFactories() { factories_.clear(); }

HRESULT TComServer::GetClassObject(const CLSID& clsid, const IID& iid, void** object) const {
    if (!object) return E_POINTER;
    *object = nullptr;
    TAutoObjectFactory* f = FindFactory(clsid);
    if (!f) return CLASS_E_CLASSNOTAVAILABLE;
    return f->QueryInterface(iid, object);
}

HRESULT TComServer::CanUnloadNow() const { return ObjectCount() == 0 && LockCount() == 0 ? S_OK : S_FALSE; }

std::string TypeLibVersionKey(const TTypeLibInfo& lib) {
    return "TypeLib\\" + GUIDToString(lib.libid) + "\\" + std::to_string(lib.majorVersion) + "." +
           std::to_string(lib.minorVersion);
}

namespace {

void WriteDefault(const std::string& key, const std::string& value) {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(key, true)) throw ERegistryException("Cannot create registry key " + key);
    reg.WriteString("", value);
}

void WriteNamed(const std::string& key, const std::string& name, const std::string& value) {
    TRegistry reg(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(key, true)) throw ERegistryException("Cannot create registry key " + key);
    reg.WriteString(name, value);
}

}  // namespace

HRESULT TComServer::RegisterServer(const std::string& libraryPath) const {
    try {
        TRegistryLock lock;
        for (const auto& f : factories_) {
            const std::string clsidKey = "CLSID\\" + GUIDToString(f->ClassID());
            WriteDefault(clsidKey, f->ClassName());
            WriteDefault(clsidKey + "\\InprocServer32", libraryPath);
            const std::string model = ThreadingModelText(f->ThreadingModel());
            // An empty model text means that no ThreadingModel value is written.
            if (!model.empty()) WriteNamed(clsidKey + "\\InprocServer32", "ThreadingModel", model);
            WriteDefault(clsidKey + "\\ProgID", f->ProgID());
            WriteDefault(f->ProgID(), f->ClassName());
            WriteDefault(f->ProgID() + "\\CLSID", GUIDToString(f->ClassID()));
        }
        if (typeLib_) {
            const std::string key = TypeLibVersionKey(*typeLib_);
            WriteDefault(key, std::string(typeLib_->help));
            WriteDefault(key + "\\" + std::to_string(typeLib_->lcid) + "\\win32", libraryPath);
        }
        return S_OK;
    } catch (...) {
        // Exceptions stop here, since callers expect an HRESULT.
        return E_FAIL;
    }
}

HRESULT TComServer::UnregisterServer() const {
    try {
        TRegistryLock lock;
        TRegistry reg(HKEY_CLASSES_ROOT);
        for (const auto& f : factories_) {
            reg.DeleteKey("CLSID\\" + GUIDToString(f->ClassID()));
            reg.DeleteKey(f->ProgID());
        }
        if (typeLib_) {
            reg.DeleteKey(TypeLibVersionKey(*typeLib_));
            // The library's own key goes when no other version is left in it.
            const std::string libKey = "TypeLib\\" + GUIDToString(typeLib_->libid);
            if (reg.OpenKey(libKey, false)) {
                TStringList keys, values;
                reg.GetKeyNames(keys);
                reg.GetValueNames(values);
                reg.CloseKey();
                if (keys.Count() == 0 && values.Count() == 0) reg.DeleteKey(libKey);
            }
        }
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

TComServer& ComServer() {
    // Built on the first call; the language makes that initialisation thread-safe.
    static TComServer server;
    return server;
}

}  // namespace sba
