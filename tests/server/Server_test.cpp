// The server in process: start-up, the silent factory and the registration helpers.
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "KestrelCOM_IMP.h"
#include "KestrelCOM_Registration.h"
#include "Registry.h"
#include "SbaChartData.h"
#include "SbaChartDataClasses.h"
#include "SettingsLog.h"
#include "TestSupport.h"

using namespace sba;

namespace {

using test::CountOf;

// Thrown once and expected twice below, so the raised text and the checked text cannot drift
// apart.
const char* const kJetMessage =
    "Analysis cannot synchronize Microsoft Jet delimiter with the regional setting list-separator.";

// Fails in Initialize rather than in the constructor, so an object already exists when the error
// is raised. That is what gives the ComObjectCount checks below something to prove.
class TJetFailing : public TKestrelAutoObject<ISba_Statistics> {
public:
    TJetFailing() : TKestrelAutoObject("TJetFailing") {}
    void Initialize() override { throw Exception(kJetMessage); }
    SBA_ISBA_STATISTICS_METHODS(SBA_KESTREL_STUB)
};

// The null pointer is just a type tag that picks the DispInfoOf overload. The description must be
// that of ISba_Statistics, the interface TJetFailing implements.
const TClassInfo kFailingClass{"JetFailing", MakeGUID("{0C7A5E11-2B3D-4F6A-8E9C-1D2B3A4C5E6F}"), "Test.JetFailing", "",
                               &DispInfoOf(static_cast<ISba_Statistics*>(nullptr))};

}  // namespace

TEST(KestrelServer, StartupLogsOnceMakesTheFactoriesInOrderAndIsNotInteractive) {
    test::TempDir windows, temp;
    test::ScopedEnv windowsEnv("SBA_WINDOWS_DIR", windows.str());
    test::ScopedEnv tempEnv("TMPDIR", temp.str());
    const std::string log = temp.file("settings.log");
    // Must be written before the first KestrelCOMInitialize, or the start-up lines would not reach
    // this log file.
    windows.write("RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + log + "\n");
    KestrelCOMInitialize();
    // The repeated call must change nothing: the log still holds one begin and one end, and there
    // are six factories, not twelve.
    KestrelCOMInitialize();
    const std::string text = test::ReadWholeFile(log);
    EXPECT_EQ(CountOf(text, "KestrelCOM_IMP initialization - begin"), 1) << text;
    EXPECT_EQ(CountOf(text, "KestrelCOM_IMP initialization - end"), 1);
    EXPECT_LT(text.find("initialization - begin"), text.find("initialization - end"));

    const char* order[] = {"Sba_KestrelCOMInterface", "SbaCOM_Result", "SbaCOM_Report", "SbaCOM_ReportManager",
                           "SbaCOM_ResultManager", "SbaCOM_Statistics"};
    const auto& factories = ComServer().Factories();
    // An assertion, because the loop below indexes up to 5 and a shorter list would be read past
    // its end.
    ASSERT_EQ(factories.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(factories[i]->ClassName(), order[i]);
        EXPECT_EQ(factories[i]->ProgID(), std::string("KestrelCOM.") + order[i]);
        EXPECT_EQ(factories[i]->Instancing(), TClassInstancing::ciMultiInstance);
        EXPECT_EQ(factories[i]->ThreadingModel(), TThreadingModel::tmApartment);
        EXPECT_FALSE(factories[i]->ShowErrors());
    }
    EXPECT_FALSE(ComServer().UIInteractive());
    for (const char* name : {"TSba_ChartData", "TSba_CorrelateData", "TSba_OverlayData", "TSba_SingleChartData"})
        EXPECT_NE(FindChartDataClass(name), nullptr) << name;
    EXPECT_EQ(FormatSeriesNameHook, &FormatSeriesName);
    EXPECT_EQ(FormatSeriesHintHook, &FormatSeriesHint);
    // Undoes the process-wide part of start-up, so later tests start without factories, chart data
    // classes or the series name hook.
    KestrelCOMFinalize();
    EXPECT_TRUE(ComServer().Factories().empty());
    EXPECT_EQ(FindChartDataClass("TSba_OverlayData"), nullptr);
    EXPECT_EQ(FormatSeriesNameHook, nullptr);
    // The emptied settings are reloaded while SBA_WINDOWS_DIR still points here; otherwise the
    // process would keep log settings that name a file in this test's own folder.
    windows.write("RORudozaro80.ini", "");
    LoadLogSettings();
}

TEST(KestrelServer, SilentFactoryReturnsTheErrorAndNeverAsks) {
    int asked = 0;
    // Stands in for the user: counts the questions and answers OK, so the test cannot block on a
    // dialog.
    TScopedModalAnswer hook([&](const TDialogRequest&) {
        ++asked;
        return IDOK;
    });
    // Taken as a baseline, since objects made elsewhere in the process may still be counted.
    const int before = ComObjectCount();
    TComServer server;
    TSba_SilentObjectFactory silent(server, kFailingClass, TAutoObjectFactory::CreatorOf<TJetFailing>(),
                                    TClassInstancing::ciMultiInstance, TThreadingModel::tmApartment);
    // A non-null start value, so the null found afterwards shows that the failed call cleared the
    // pointer.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(silent.CreateInstance(nullptr, IID_IDispatch, &obj), E_UNEXPECTED);
    EXPECT_EQ(obj, nullptr);
    TErrorInfoTexts info = TakeErrorInfoTexts();
    EXPECT_EQ(info.description, kJetMessage);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ComObjectCount(), before) << "no object is left";

    // Same class and creator, but the plain factory shows errors: asked goes from 0 to 1, while
    // the client gets the same code and text as before.
    TAutoObjectFactory plain(server, kFailingClass, TAutoObjectFactory::CreatorOf<TJetFailing>(),
                             TClassInstancing::ciMultiInstance, TThreadingModel::tmApartment);
    EXPECT_TRUE(plain.ShowErrors());
    EXPECT_EQ(plain.CreateInstance(nullptr, IID_IDispatch, &obj), E_UNEXPECTED);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TakeErrorInfoTexts().description, kJetMessage) << "the client still gets the text";
    EXPECT_EQ(ComObjectCount(), before);
}

TEST(KestrelServer, BareFileNamesAndLongPaths) {
    struct Case {
        const char* path;
        const char* bare;
    };
    // Both slash kinds separate folders. A path that ends in a separator has no file name to cut
    // out, so "/x/" comes back whole.
    const Case bare[] = {{"/x/a/../bin/./libkestrelcom.so", "libkestrelcom.so"},
                         {"C:\\Prog~1\\kestrel.dll", "kestrel.dll"},
                         {"libkestrelcom.so", "libkestrelcom.so"},
                         {"/x/", "/x/"},
                         {"", ""}};
    for (const Case& c : bare) EXPECT_EQ(ExtractBareFileName(c.path), c.bare) << c.path;
    EXPECT_EQ(GetLongPathForm("/x/a/../bin/./libkestrelcom.so"), "/x/bin/libkestrelcom.so");
    test::TempDir dir;
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    // Makes the relative name resolve against a known folder. The working directory belongs to the
    // whole process, so it is put back before the result is checked.
    ASSERT_EQ(::chdir(dir.str().c_str()), 0);
    const std::string resolved = GetLongPathForm("sub/../lib.so");
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(resolved, dir.str() + "/lib.so");
}

TEST(KestrelServer, RegisteredFileNamesAndCounts) {
    test::TempDir dir;
    test::ScopedEnv reg("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    // A failed ASSERT inside the lambda leaves the lambda, not the test. The empty value name
    // addresses the key's default value.
    auto setDefault = [](const std::string& key, const std::string& value) {
        TRegistry r(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(r.OpenKey(key, true));
        r.WriteString("", value);
    };
    auto readDefault = [](const std::string& key) {
        TRegistry r(HKEY_CLASSES_ROOT);
        return r.OpenKeyReadOnly(key) ? r.ReadString("") : std::string("<missing>");
    };
    struct Case {
        const char* before;
        const char* after;
    };
    // Just the folder part goes: the ",1" after the file name survives, and an empty value stays
    // empty.
    const Case cases[] = {{"/x/a/../bin/./libkestrelcom.so", "libkestrelcom.so"},
                          {"/opt/k/libkestrelcom.so,1", "libkestrelcom.so,1"},
                          {"libkestrelcom.so", "libkestrelcom.so"},
                          {"", ""}};
    for (const Case& c : cases) {
        setDefault("Test\\Key", c.before);
        SetRegisteredFileName("Test\\Key");
        EXPECT_EQ(readDefault("Test\\Key"), c.after) << c.before;
    }
    SetRegisteredFileName("Test\\Missing");
    EXPECT_EQ(readDefault("Test\\Missing"), "<missing>") << "a missing key is not made";

    EXPECT_EQ(ChangeRegistrationCount("Test\\Missing", 1), -1) << "the key is not created";
    // The steps build on one another: 0+1=1, 1+1=2, 2-1=1, then 1-5 stops at 0 and a further -1
    // stays there.
    const struct {
        int32_t delta;
        int32_t count;
    } steps[] = {{1, 1}, {1, 2}, {-1, 1}, {-5, 0}, {-1, 0}};
    for (const auto& s : steps) EXPECT_EQ(ChangeRegistrationCount("Test\\Key", s.delta), s.count);
    TRegistry r(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(r.OpenKeyReadOnly("Test\\Key"));
    EXPECT_FALSE(r.ValueExists("RefCount")) << "absent when 0";
    EXPECT_EQ(GetTypeLibWin32Key(KestrelCOMTypeLib()), "TypeLib\\{914DBA96-F081-44D2-B0B2-44F986A55072}\\1.0\\0\\win32");
}
