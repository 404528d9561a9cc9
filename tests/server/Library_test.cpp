// The server library as a client loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "ClassFactory.h"
#include "ComPtr.h"
#include "InprocServer.h"
#include "KestrelCOM_TLB.h"
#include "Registry.h"
#include "SafeCall.h"
#include "SbaOS.h"
#include "SettingsLog.h"
#include "TestSupport.h"

using namespace sba;

namespace {

std::string LibraryPath() { return test::BinaryDir() + "/bin/libkestrelcom.so"; }

using test::CountOf;

// Paired by index with kInterfaces: entry i here is the class whose object must answer to the
// interface at entry i there. A new class needs an entry in both tables at the same position, and
// the literal 6 in the factory loop must grow with them.
const CLSID* const kClasses[] = {&CLASS_Sba_KestrelCOMInterface, &CLASS_SbaCOM_Result, &CLASS_SbaCOM_Report,
                                 &CLASS_SbaCOM_ReportManager, &CLASS_SbaCOM_ResultManager, &CLASS_SbaCOM_Statistics};
const IID* const kInterfaces[] = {&ISba_KestrelCOMInterface::InterfaceID, &ISba_Result::InterfaceID,
                                  &ISba_Report::InterfaceID, &ISba_ReportManager::InterfaceID,
                                  &ISba_ResultManager::InterfaceID, &ISba_Statistics::InterfaceID};

}  // namespace

TEST(KestrelLibrary, ExportsExactlyTheFourServerFunctions) {
    // Lists the dynamic symbols the built library defines, so the check sees what a loader could
    // resolve rather than what the sources declare.
    FILE* p = ::popen(("nm -D --defined-only " + LibraryPath()).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // The name is the last space-separated field, so "0000000000001a20 T DllGetClassObject"
        // yields "DllGetClassObject". On a line without a space, rfind gives npos, and npos + 1
        // wraps to 0, which keeps the whole line.
        names.insert(s.substr(s.rfind(' ') + 1));
    }
    // A nonzero status means nm itself failed, which is reported here instead of as a puzzling
    // mismatch of names.
    ASSERT_EQ(::pclose(p), 0);
    // Comparing whole sets makes an extra export fail the test just as a missing one does.
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"}));
}

TEST(KestrelLibrary, FactoriesMakeDistinctObjectsAndUnloadFollowsThem) {
    test::TempDir windows;
    test::ScopedEnv windowsEnv("SBA_WINDOWS_DIR", windows.str());
    test::ScopedEnv registryEnv("SBA_REGISTRY_FILE", windows.file("registry.ini"));
    // The session class, first in kClasses, cannot be created without this key, so it has to exist
    // before the loop starts.
    TRegistry(HKEY_LOCAL_MACHINE).OpenKey(JetTextEngineKey, true);
    TInprocLibrary lib;
    ASSERT_EQ(lib.Load(LibraryPath()), S_OK) << lib.Error();
    for (size_t i = 0; i < 6; ++i) {
        TComPtr<IClassFactory> factory;
        ASSERT_EQ(lib.GetClassObject(*kClasses[i], IID_IClassFactory, factory.PutOutVoid()), S_OK) << i;
        TComPtr<IUnknown> a, b;
        ASSERT_EQ(factory->CreateInstance(nullptr, *kInterfaces[i], a.PutOutVoid()), S_OK) << i;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, b.PutOutVoid()), S_OK) << i;
        EXPECT_FALSE(SameComObject(a.Get(), b.Get())) << "two distinct objects";
        for (IUnknown* obj : {a.Get(), b.Get()}) {
            TComPtr<IUnknown> probe(obj);
            EXPECT_TRUE(probe.As<IDispatch>());
            TComPtr<IUnknown> iface;
            EXPECT_EQ(obj->QueryInterface(*kInterfaces[i], iface.PutOutVoid()), S_OK);
        }
        EXPECT_EQ(lib.CanUnloadNow(), S_FALSE) << "objects live";
        // The non-null start value proves that the failing call itself clears the out pointer. The
        // expected code, 0x80040110, is CLASS_E_NOAGGREGATION, since a non-null outer object is
        // passed.
        void* outerObj = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(factory->CreateInstance(a.Get(), IID_IUnknown, &outerObj), MakeHResult(0x80040110u));
        EXPECT_EQ(outerObj, nullptr);
        // The references taken in the inner loop have already gone out of scope, so these two
        // assignments drop the last ones. The factory is still held when S_OK is expected next, so
        // a factory reference alone must not keep the library loaded; only objects and LockServer
        // do.
        a = nullptr;
        b = nullptr;
        EXPECT_EQ(lib.CanUnloadNow(), S_OK) << "after the last Release";
        factory->LockServer(1);
        EXPECT_EQ(lib.CanUnloadNow(), S_FALSE) << "a lock keeps it";
        factory->LockServer(0);
        EXPECT_EQ(lib.CanUnloadNow(), S_OK);
    }
    // An unregistered class id must give 0x80040111, CLASS_E_CLASSNOTAVAILABLE, and again
    // overwrite the non-null pointer with null.
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(lib.GetClassObject(MakeGUID("{00000000-1111-2222-3333-444444444444}"), IID_IClassFactory, &none),
              MakeHResult(0x80040111u));
    EXPECT_EQ(none, nullptr);
}

TEST(KestrelLibrary, WithoutTheTextEnginesKeyTheSessionObjectIsNotMadeAndNothingHoldsTheLibrary) {
    test::TempDir windows;
    test::ScopedEnv windowsEnv("SBA_WINDOWS_DIR", windows.str());
    // The registry file sits in a fresh temporary directory and the text engine's key is never
    // created, which is the condition that makes creation fail.
    test::ScopedEnv registryEnv("SBA_REGISTRY_FILE", windows.file("registry.ini"));
    TInprocLibrary lib;
    ASSERT_EQ(lib.Load(LibraryPath()), S_OK) << lib.Error();
    TComPtr<IClassFactory> factory;
    ASSERT_EQ(lib.GetClassObject(CLASS_Sba_KestrelCOMInterface, IID_IClassFactory, factory.PutOutVoid()), S_OK);
    void* session = reinterpret_cast<void*>(0x1);
    EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IDispatch, &session)));
    EXPECT_EQ(session, nullptr);
    // The failed creation leaves its reason in the COM error info, so the client gets a readable
    // message besides the HRESULT.
    EXPECT_EQ(TakeErrorInfoTexts().description,
              "Analysis cannot synchronize Microsoft Jet delimiter with the regional setting list-separator.");
    factory = nullptr;
    // S_OK here shows that the failed creation left no object counted as live.
    EXPECT_EQ(lib.CanUnloadNow(), S_OK);
}

TEST(KestrelLibrary, StartupRunsOncePerLoad) {
    test::TempDir windows, temp;
    test::ScopedEnv windowsEnv("SBA_WINDOWS_DIR", windows.str());
    test::ScopedEnv tempEnv("TMPDIR", temp.str());
    const std::string log = temp.file("settings.log");
    windows.write("RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + log + "\n");
    // The log file outlives each load, so its counts accumulate: one begin and one end after the
    // first pass, two of each after the second. The library object is scoped to the loop body, so
    // the second pass starts with a new load.
    for (int load = 1; load <= 2; ++load) {
        TInprocLibrary lib;
        ASSERT_EQ(lib.Load(LibraryPath()), S_OK);
        // Repeated calls into the same load must not run startup again; if they did, the first
        // pass would count more than 1.
        lib.CanUnloadNow();
        lib.CanUnloadNow();
        const std::string text = test::ReadWholeFile(log);
        EXPECT_EQ(CountOf(text, "KestrelCOM_IMP initialization - begin"), load) << text;
        EXPECT_EQ(CountOf(text, "KestrelCOM_IMP initialization - end"), load);
    }
}
