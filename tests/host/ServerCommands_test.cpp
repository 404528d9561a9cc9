// The host registers the automation server and drives it as a script client.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "CommandRuns.h"
#include "Registry.h"
#include "SbaOS.h"
#include "TestSupport.h"

namespace sba {

namespace {

// Registers and unregisters the automation server through the sba program, then reads the store
// with TRegistry in the test's own process to see what the commands left behind. The fixture names
// a fresh store for each test before the first command runs. Registrations are counted, so the
// keys go when the last one is undone. The client tests register first, because the client finds a
// class and its library through the store, and failures are told apart by the HRESULT printed. The
// order of kClasses matters: entry 0 is created by CLSID, and entry 2 must belong to
// KestrelCOM.SbaCOM_Report.
const char* const kClasses[] = {"{496CA07E-4880-4A99-9F7D-25BF373AC411}", "{70D805A0-DF7F-4EE8-AAF5-988BBF0B7455}",
                                "{3DC021E9-7D57-40D3-8154-E4586D9B7975}", "{6DF6139A-1D92-4CBE-B8D9-34E0E13DA8B8}",
                                "{149521AD-BF3A-4A5E-814B-86958B3CD693}", "{60BE399B-52D8-48CD-B58E-F43300B19DA3}"};
// This key holds the library's name as its default value and RefCount beside it, so removing the
// key removes the count too.
const char* const kWin32Key = "TypeLib\\{914DBA96-F081-44D2-B0B2-44F986A55072}\\1.0\\0\\win32";

// dir has to stay the first member: members are initialised in the order they are declared, and
// the scoped variables after it build their paths from it. Destruction runs the other way, so the
// folder outlives them.
class ServerCommandsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv reg{"SBA_REGISTRY_FILE", dir.file("store/registry.ini")};
    test::ScopedEnv win{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv home{"SBA_HOME", std::nullopt};

    static bool KeyExists(const std::string& key) { return TRegistry(HKEY_CLASSES_ROOT).KeyExists(key); }
    // An empty name reads the default value of the key. A key that does not open gives
    // "<missing>", which a failed comparison shows apart from a value that is there but empty.
    static std::string Value(const std::string& key, const std::string& name) {
        TRegistry r(HKEY_CLASSES_ROOT);
        return r.OpenKeyReadOnly(key) ? r.ReadString(name) : "<missing>";
    }
    // Gives 0 both when the key is gone and when it has no RefCount, so a test that needs the key
    // removed must check that separately.
    static int32_t RefCount() {
        TRegistry r(HKEY_CLASSES_ROOT);
        if (!r.OpenKeyReadOnly(kWin32Key) || !r.ValueExists("RefCount")) return 0;
        return r.ReadInteger("RefCount");
    }
};

}  // namespace

// The count goes 1, 2, 1, 0. At 1 the keys must still be there, and the step to 0 takes them away.
TEST_F(ServerCommandsTest, RegisterCountsAndUnregisterUndoes) {
    RunResult r = RunSba("register");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("0x00000000"), std::string::npos) << r.out;
    for (const char* clsid : kClasses) {
        const std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
        // A bare file name is stored, not a path; the client later looks for it in the programs'
        // folder or the one SBA_HOME names.
        EXPECT_EQ(Value(key, ""), "libkestrelcom.so") << clsid;
        EXPECT_EQ(Value(key, "ThreadingModel"), "Apartment") << clsid;
    }
    EXPECT_EQ(Value("KestrelCOM.SbaCOM_Report\\CLSID", ""), kClasses[2]);
    EXPECT_EQ(Value(kWin32Key, ""), "libkestrelcom.so");
    EXPECT_EQ(RefCount(), 1);

    EXPECT_EQ(RunSba("register").status, 0);
    EXPECT_EQ(RefCount(), 2);
    EXPECT_EQ(RunSba("unregister").status, 0);
    EXPECT_EQ(RefCount(), 1);
    for (const char* clsid : kClasses) EXPECT_TRUE(KeyExists(std::string("CLSID\\") + clsid + "\\InprocServer32"));
    EXPECT_TRUE(KeyExists("KestrelCOM.Sba_KestrelCOMInterface"));

    EXPECT_EQ(RunSba("unregister").status, 0);
    EXPECT_EQ(RefCount(), 0);
    EXPECT_FALSE(KeyExists(kWin32Key));
    EXPECT_FALSE(KeyExists("TypeLib\\{914DBA96-F081-44D2-B0B2-44F986A55072}"));
    // The whole CLSID key must be gone here, while the check at count 1 looked at its
    // InprocServer32 subkey.
    for (const char* clsid : kClasses) EXPECT_FALSE(KeyExists(std::string("CLSID\\") + clsid));
    EXPECT_FALSE(KeyExists("KestrelCOM.Sba_KestrelCOMInterface"));
}

TEST_F(ServerCommandsTest, OurReportGeneratorAndViewerAreRegisteredWithTheServerAndGoWithItsLastRegistration) {
    struct Companion {
        const char *progId, *clsid, *library;
    };
    const Companion companions[] = {
        {"ReportGeneratorLib.RG_Facade", "{0D4B6F2A-3C8E-4A1D-9F57-E2B6C8A4D130}", "/bin/libreport_generator.so"},
        {"RTSXDLGLib.RtsViewer", "{E4B81F3C-2D67-4A95-B0C8-5F1A7D39E642}", "/bin/librts_viewer.so"}};
    // Two registrations, so that the first unregister has to leave the companions in place and the
    // second has to remove them.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunSba("register").status, 0);
    for (const Companion& c : companions) {
        const std::string server = std::string("CLSID\\") + c.clsid + "\\InprocServer32";
        EXPECT_EQ(Value(std::string(c.progId) + "\\CLSID", ""), c.clsid);
        // These libraries are stored with their folder, which depends on where the build lies, so
        // the end of the path is compared.
        EXPECT_TRUE(Value(server, "").ends_with(c.library)) << Value(server, "");
        EXPECT_EQ(Value(server, "ThreadingModel"), "Apartment");
    }
    EXPECT_EQ(RunSba("unregister").status, 0);
    for (const Companion& c : companions)
        EXPECT_TRUE(KeyExists(std::string("CLSID\\") + c.clsid + "\\InprocServer32")) << "still registered once";
    EXPECT_EQ(RunSba("unregister").status, 0);
    for (const Companion& c : companions) {
        EXPECT_FALSE(KeyExists(std::string("CLSID\\") + c.clsid));
        EXPECT_FALSE(KeyExists(c.progId));
    }
}

TEST_F(ServerCommandsTest, ConcurrentRegistrationsCountBoth) {
    // std::launch::async makes both runs start at once on threads of their own; the default policy
    // could put each off until get() and run them one after the other. If register did not guard
    // its read and write of the count, both processes could read 0 and write 1, and the final
    // count would be 1 instead of 2.
    auto a = std::async(std::launch::async, [] { return RunSba("register"); });
    auto b = std::async(std::launch::async, [] { return RunSba("register"); });
    EXPECT_EQ(a.get().status, 0);
    EXPECT_EQ(b.get().status, 0);
    EXPECT_EQ(RefCount(), 2);
}

TEST_F(ServerCommandsTest, RegisterFailsWhenTheStoreCannotBeWritten) {
    // A plain file stands where the store's folder would have to be, so registry.ini cannot be
    // made below it. This variable overrides the fixture's until the test ends.
    test::ScopedEnv blocked("SBA_REGISTRY_FILE", dir.write("plainfile", "x") + "/registry.ini");
    RunResult r = RunSba("register");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("0x80004005"), std::string::npos) << r.out;
    RunResult missing = RunSba("register " + dir.file("nolib.so"));
    EXPECT_EQ(missing.status, 1);
    // CO_E_DLLNOTFOUND. The store is still blocked here, yet the code differs from the E_FAIL
    // above, so the missing library is reported ahead of the store.
    EXPECT_NE(missing.out.find("0x800401F8"), std::string::npos) << missing.out;
}

TEST_F(ServerCommandsTest, ClientCreatesTheSessionObjectAndCallsIt) {
    RunResult unregistered = RunSba("client");
    EXPECT_EQ(unregistered.status, 1);
    // REGDB_E_CLASSNOTREG: nothing has been registered in this store yet.
    EXPECT_NE(unregistered.out.find("0x80040154"), std::string::npos) << unregistered.out;

    // Checked before register as well, since the check after it proves nothing if the key was
    // there from the start.
    EXPECT_FALSE(TRegistry(HKEY_LOCAL_MACHINE).KeyExists(JetTextEngineKey));
    ASSERT_EQ(RunSba("register").status, 0);
    EXPECT_TRUE(TRegistry(HKEY_LOCAL_MACHINE).KeyExists(JetTextEngineKey));
    RunResult r = RunSba("client");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("CreateComObject KestrelCOM.Sba_KestrelCOMInterface: 0x00000000"), std::string::npos) << r.out;
    // The same method is called twice, once by name through Invoke and once directly on the
    // interface, so both ways into the object are covered.
    EXPECT_NE(r.out.find("Invoke GetSba_ResultManager: 0x00000000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ISba_KestrelCOMInterface.GetSba_ResultManager: 0x00000000"), std::string::npos) << r.out;
    // Register made the text engine's key, and the session object wrote its format there.
    TRegistry engine(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(engine.OpenKeyReadOnly(JetTextEngineKey));
    EXPECT_EQ(engine.ReadString("Format"), "CSVDelimited");
    // S_OK means that the library counts no live objects or locks, so the client has released what
    // it created.
    EXPECT_NE(r.out.find("DllCanUnloadNow: 0x00000000"), std::string::npos) << r.out;

    RunResult byClsid = RunSba(std::string("client ") + kClasses[0]);
    EXPECT_EQ(byClsid.status, 0) << byClsid.out;

    // A store entry for a class the library does not serve.
    const std::string unknown = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    {
        // The block ends w before the client process reads the store.
        TRegistry w(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(w.OpenKey("CLSID\\" + unknown + "\\InprocServer32", true));
        w.WriteString("", "libkestrelcom.so");
    }
    RunResult stray = RunSba("client " + unknown);
    EXPECT_EQ(stray.status, 1);
    // CLASS_E_CLASSNOTAVAILABLE, not the code for an unregistered class: the store entry is found
    // and the library loads, but it has no factory for this CLSID.
    EXPECT_NE(stray.out.find("0x80040111"), std::string::npos) << stray.out;
}

TEST_F(ServerCommandsTest, ClientLoadsOnlyFromTheExecutableFolder) {
    ASSERT_EQ(RunSba("register").status, 0);
    // SBA_HOME names a folder without the library; copies in the current folder and on the
    // library search path stay unloaded.
    test::TempDir home, work;
    const std::string real = test::BinaryDir() + "/bin/libkestrelcom.so";
    std::filesystem::copy_file(real, work.file("libkestrelcom.so"));
    test::ScopedEnv homeEnv("SBA_HOME", home.str());
    // Both the real library's folder and the copy's are on the search path, so a plain load by
    // bare name would succeed and the test would catch it.
    test::ScopedEnv search("LD_LIBRARY_PATH", test::BinaryDir() + "/bin:" + work.str());
    RunResult r = RunSba("client", work.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("0x800401F8"), std::string::npos) << r.out;

    // A relative path in the store is refused the same way; an absolute one is used as it is.
    {
        TRegistry w(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(w.OpenKey(std::string("CLSID\\") + kClasses[0] + "\\InprocServer32", true));
        // The client runs in the work folder, where this path does name an existing copy; it must
        // be refused for being relative, not for being absent.
        w.WriteString("", "./libkestrelcom.so");
    }
    EXPECT_NE(RunSba("client", work.str()).out.find("0x800401F8"), std::string::npos);
    {
        TRegistry w(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(w.OpenKey(std::string("CLSID\\") + kClasses[0] + "\\InprocServer32", true));
        w.WriteString("", real);
    }
    // SBA_HOME still names the empty folder, so success here comes from the absolute path alone.
    EXPECT_EQ(RunSba("client", work.str()).status, 0);
}

TEST_F(ServerCommandsTest, HelpListsTheCommands) {
    RunResult r = RunSba("--help");
    EXPECT_EQ(r.status, 0);
    // The argument lists are matched along with the names, so a change to a command's arguments
    // has to be made here too.
    for (const char* command : {"register [library]", "unregister [library]", "client [ProgID|{CLSID}]"})
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
}

}  // namespace sba
