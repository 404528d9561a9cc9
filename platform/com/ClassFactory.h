#pragma once
// Class factories and the server object of a module (a program or an in-process server library).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AutoObject.h"
#include "TypeInfo.h"

namespace sba {

struct IClassFactory : IUnknown {
    static constexpr IID InterfaceID = IID_IClassFactory;
    using InterfaceBase = IUnknown;
    // CLASS_E_NOAGGREGATION for an outer object; *object is null on failure.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

enum class TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
enum class TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

// The registry text of a threading model ("Apartment", ...).
std::string ThreadingModelText(TThreadingModel model);

class TComServer;

// Makes the objects of one automation class. The factory lives as long as its server; its own
// reference count does not keep the module loaded.
class TAutoObjectFactory : public IClassFactory {
public:
    // Makes a new object (not yet counted, not yet initialised).
    using TCreator = std::function<TAutoObject*()>;

    TAutoObjectFactory(TComServer& server, const TClassInfo& classInfo, TCreator creator,
                       TClassInstancing instancing, TThreadingModel threadingModel);
    virtual ~TAutoObjectFactory();
    TAutoObjectFactory(const TAutoObjectFactory&) = delete;
    TAutoObjectFactory& operator=(const TAutoObjectFactory&) = delete;

    // A factory for T (a TAutoObject): the object is made with new T and initialised.
    template <class T>
    static TCreator CreatorOf() {
        return []() -> TAutoObject* { return new T(); };
    }

    const TClassInfo& ClassInfo() const { return classInfo_; }
    const CLSID& ClassID() const { return classInfo_.clsid; }
    const std::string& ClassName() const { return className_; }
    const std::string& ProgID() const { return progId_; }
    TClassInstancing Instancing() const { return instancing_; }
    TThreadingModel ThreadingModel() const { return threadingModel_; }

    // When on (the default), an error while an object is made is shown with MessageBox before
    // it is returned to the client.
    bool ShowErrors() const { return showErrors_; }
    void SetShowErrors(bool on) { showErrors_ = on; }

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
    HRESULT LockServer(int32_t lock) override;

private:
    TComServer& server_;
    const TClassInfo& classInfo_;
    TCreator creator_;
    TClassInstancing instancing_;
    TThreadingModel threadingModel_;
    std::string className_;
    std::string progId_;
    bool showErrors_ = true;
};

// The server of this module: its factories in the order they were made, its lock count, the
// type library it serves and whether it may show user interface.
class TComServer {
public:
    TComServer() = default;
    TComServer(const TComServer&) = delete;
    TComServer& operator=(const TComServer&) = delete;

    // The server takes the factory over.
    TAutoObjectFactory& AddFactory(std::unique_ptr<TAutoObjectFactory> factory);
    const std::vector<std::unique_ptr<TAutoObjectFactory>>& Factories() const { return factories_; }
    TAutoObjectFactory* FindFactory(const CLSID& clsid) const;
    // Removes every factory (unload).
    void ClearFactories();

    const TTypeLibInfo* TypeLib() const { return typeLib_; }
    void SetTypeLib(const TTypeLibInfo* typeLib) { typeLib_ = typeLib; }

    bool UIInteractive() const { return uiInteractive_; }
    void SetUIInteractive(bool on) { uiInteractive_ = on; }

    int ObjectCount() const { return ComObjectCount(); }
    int LockCount() const { return locks_.load(); }
    void Lock(bool lock) { locks_ += lock ? 1 : -1; }

    // The class object of a class (IClassFactory); CLASS_E_CLASSNOTAVAILABLE and null otherwise.
    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object) const;
    // S_OK when no object lives and no lock is held, else S_FALSE.
    HRESULT CanUnloadNow() const;

    // Standard registration of the classes and the type library for the library at path;
    // E_FAIL when the store cannot be written.
    HRESULT RegisterServer(const std::string& libraryPath) const;
    // Removes exactly the keys RegisterServer writes.
    HRESULT UnregisterServer() const;

private:
    std::vector<std::unique_ptr<TAutoObjectFactory>> factories_;
    const TTypeLibInfo* typeLib_ = nullptr;
    bool uiInteractive_ = true;
    std::atomic<int> locks_{0};
};

// The server object of this module.
TComServer& ComServer();

// The type library's key: "TypeLib\{libid}\major.minor".
std::string TypeLibVersionKey(const TTypeLibInfo& lib);

}  // namespace sba
