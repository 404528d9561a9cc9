/*
 * Checks the helpers around the operating system: version names, browser lookup, shell calls,
 * colours, registry values and the dialog fix for double-byte systems. What the host would supply
 * is replaced: shell calls go to hooks, dialogs to a scripted answer and the registry to a file in
 * a temporary folder. Hooks and thread locale outlive a single call, so the fixtures reset them
 * around each test. The registry helpers build on each other: SetJetTextFormat writes what
 * JetTextFormatFor names, and ReadRegString reads it back.
 */
#include "SbaOS.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "Dialogs.h"
#include "DynLib.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(SbaOS, KindsAndNamesOfVersionRecords) {
    struct Case {
        int32_t platform, major, minor;
        int32_t kind;
        const char* name;
    };
    // Kind goes by platform, major and minor version; 5 also serves a version without a kind of
    // its own, as 4.3 on the 9x platform shows. The name is coarser: the NT platform is "WIN NT"
    // below major version 5 and "WIN 2000" from there on.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 3, 51, 0, "WIN NT"},      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1, "WIN 9x"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1, "WIN 9x"}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 1, "WIN 9x"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 3, 5, "WIN 9x"},  {VER_PLATFORM_WIN32_NT, 4, 0, 2, "WIN NT"},
        {VER_PLATFORM_WIN32_NT, 5, 0, 3, "WIN 2000"},     {VER_PLATFORM_WIN32_NT, 5, 1, 4, "WIN 2000"},
        {VER_PLATFORM_WIN32_NT, 5, 2, 6, "WIN 2000"},     {VER_PLATFORM_WIN32_NT, 6, 1, 5, "WIN 2000"},
    };
    for (const Case& c : cases) {
        TOSVersionInfo v;
        v.PlatformId = c.platform;
        v.MajorVersion = c.major;
        v.MinorVersion = c.minor;
        EXPECT_EQ(OSKindOf(v), c.kind) << c.major << "." << c.minor;
        EXPECT_EQ(OSNameOf(v), c.name) << c.major << "." << c.minor;
    }
    EXPECT_EQ(GetOSName(), "WIN 2000");
    EXPECT_EQ(GetOSKind(), 5);
}

TEST(SbaOS, ComputerNameIsUpperCase) {
    const std::string name = GetComputerNameUpper();
    EXPECT_FALSE(name.empty());
    for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
}

TEST(SbaOS, MegabytesRoundHalvesToEven) {
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2; rounding halves up would give
    // 3 for the second.
    EXPECT_EQ(BytesToRoundedMB(1572864), 2);  // 1.5 MB
    EXPECT_EQ(BytesToRoundedMB(2621440), 2);  // 2.5 MB
    EXPECT_EQ(BytesToRoundedMB(3670016), 4);  // 3.5 MB
    EXPECT_EQ(BytesToRoundedMB(0), 0);
    EXPECT_EQ(BytesToRoundedMB(1048576 + 1), 1);
    EXPECT_GT(GetAvailPageFileMB(), 0);
}

TEST(SbaOS, ShortPathIsTheLongPath) {
    std::string s = "old";
    ShortPathName("/a/long name/file.txt", s);
    EXPECT_EQ(s, "/a/long name/file.txt");
}

TEST(SbaOS, BrowserPathFromCommandLine) {
    struct Case {
        const char* commandLine;
        bool found;
        const char* path;
    };
    // The path runs from the drive letter before ":\" to the end of ".EXE", in either case, which
    // drops quotes and arguments. When no such stretch is found, the caller's text is not touched.
    const Case cases[] = {
        {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -nohome", true,
         "C:\\Program Files\\Internet Explorer\\iexplore.exe"},
        {"d:\\apps\\ff.EXE %1", true, "d:\\apps\\ff.EXE"},
        {"iexplore.exe %1", false, ""},       // no drive letter before ".EXE"
        {":\\x.exe", false, ""},              // ":\" at the very start: no drive letter
        {"browser.exe C:\\x", false, ""},     // the drive comes after ".EXE"
        {"C:\\tools\\browser %1", false, ""}, // no ".EXE"
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        EXPECT_EQ(BrowserPathFromCommandLine(c.commandLine, path), c.found) << c.commandLine;
        EXPECT_EQ(path, c.found ? c.path : "unchanged") << c.commandLine;
    }
}

class ShellHooksTest : public ::testing::Test {
protected:
    // The hooks of these tests capture local variables by reference, so they must be gone before
    // another test can call them.
    void TearDown() override { SetShellHooks({}); }
};

TEST_F(ShellHooksTest, WithoutHooksNothingHappens) {
    std::string path = "unchanged";
    GetDefaultBrowserPath(path);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(GetBrowserKind(), "IE");
    EXPECT_FALSE(ShellOpen("/tmp/report.html", "", "", "Open"));
    EXPECT_FALSE(OpenURLInBrowser("http://localhost/"));
    EXPECT_EQ(FindProcessMainWindow(1234), 0);
    EXPECT_FALSE(CloseProcessMainWindow(1234));
}

TEST_F(ShellHooksTest, BrowserKind) {
    std::string commandLine;
    TShellHooks hooks;
    // The lambda reads commandLine at each call, so assigning the variable changes the browser
    // without setting the hooks again.
    hooks.BrowserCommandLine = [&](std::string& line) {
        line = commandLine;
        return true;
    };
    SetShellHooks(hooks);
    commandLine = "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" %1";
    EXPECT_EQ(GetBrowserKind(), "IE");
    commandLine = "C:\\Apps\\Navigator\\netscp.exe %1";
    EXPECT_EQ(GetBrowserKind(), "NC");
    // No program path can be cut from this line, and the kind falls back to the same "IE" as
    // without hooks.
    commandLine = "no browser here";
    EXPECT_EQ(GetBrowserKind(), "IE");
}

TEST_F(ShellHooksTest, ShellOpenAnswersByTheShellsCode) {
    std::string seenFile, seenParams, seenDir;
    // The shell's code decides the answer: 33 and 42 count as success, 2 and 32 as failure. The
    // hook captures it by reference, so each step below sets the code it needs.
    int code = 42;
    TShellHooks hooks;
    hooks.BrowserCommandLine = [](std::string& line) {
        line = "C:\\b\\view.exe %1";
        return true;
    };
    hooks.Open = [&](const std::string& f, const std::string& p, const std::string& d) {
        seenFile = f;
        seenParams = p;
        seenDir = d;
        return code;
    };
    hooks.CloseMainWindow = [](int64_t pid) { return pid == 7; };
    SetShellHooks(hooks);

    EXPECT_TRUE(ShellOpen("a.html", "-x", "/tmp", "Caption"));
    EXPECT_EQ(seenFile, "a.html");
    EXPECT_EQ(seenParams, "-x");
    EXPECT_EQ(seenDir, "/tmp");
    std::vector<TDialogRequest> shown;
    // Stands in for the user: a message box is recorded and answered with IDOK instead of waiting
    // for input.
    TScopedModalAnswer answer([&](const TDialogRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    code = 2;
    EXPECT_FALSE(ShellOpen("a.html", "", "", "Caption"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(shown[0].Caption, "Caption");
    EXPECT_FALSE(shown[0].Text.empty());
    code = 32;
    // The global suppresses the box but not the failure: the answer is still false and the count
    // of dialogs stays at 1.
    HideMessages = true;
    EXPECT_FALSE(ShellOpen("a.html", "", "", "Caption"));
    HideMessages = false;
    EXPECT_EQ(shown.size(), 1u);
    code = 33;
    // The program comes from the browser's command line, cut after ".exe", and the address is
    // passed as its parameter, so "%1" does not appear.
    EXPECT_TRUE(OpenURLInBrowser("http://localhost/page"));
    EXPECT_EQ(seenFile, "C:\\b\\view.exe");
    EXPECT_EQ(seenParams, "http://localhost/page");
    EXPECT_EQ(seenDir, "");
    EXPECT_TRUE(CloseProcessMainWindow(7));
    EXPECT_FALSE(CloseProcessMainWindow(8));
}

TEST(SbaOS, Colours) {
    uint8_t a = 0, b = 0, c = 0;
    // The value is 0x7FC8640A; the top byte 0x7F belongs to none of the three parts and is
    // ignored.
    SplitColor(0x7FC86400 | 0x0A, a, b, c);
    EXPECT_EQ(a, 0xC8);
    EXPECT_EQ(b, 0x64);
    EXPECT_EQ(c, 0x0A);
    EXPECT_EQ(MakeColor(200, 100, 10), 0xC8640A);
    // Each part is cut to its low byte: 0x1C8 gives 0xC8, -1 gives 0xFF and 0x10A gives 0x0A.
    EXPECT_EQ(MakeColor(0x1C8, -1, 0x10A), 0xC8FF0A);

    int32_t color = 0x7FC8640A;  // bytes 200, 100, 10 under a top byte
    // Each byte is scaled by itself: 200 * 1.5 = 300 is capped at 255, 100 gives 150 and 10 gives
    // 15. The top byte is gone from the result.
    ScaleColor(color, 1.5);
    EXPECT_EQ(color, MakeColor(255, 150, 15));

    struct Case {
        uint8_t x;
        double factor;
        uint8_t result;
    };
    // The product is cut, not rounded, so 99.9 gives 99. Results outside 0 to 255 stop at the
    // nearer end: 300 gives 255 and -14 gives 0.
    const Case cases[] = {{100, 0.999, 99}, {10, 30.0, 255}, {7, 0.0, 0}, {7, -2.0, 0}, {255, 1.0, 255}};
    for (const Case& k : cases) {
        uint8_t x = k.x;
        ScaleColorByte(x, k.factor);
        EXPECT_EQ(x, k.result) << int(k.x) << " * " << k.factor;
    }
}

TEST(SbaOS, JetTextFormats) {
    // Comma and tab have names of their own, the other single characters are wrapped in
    // "Delimited()", and the longer text passes through as it is.
    EXPECT_EQ(JetTextFormatFor(","), "CSVDelimited");
    EXPECT_EQ(JetTextFormatFor("\t"), "TabDelimited");
    EXPECT_EQ(JetTextFormatFor(";"), "Delimited(;)");
    EXPECT_EQ(JetTextFormatFor("|"), "Delimited(|)");
    EXPECT_EQ(JetTextFormatFor("FixedLength"), "FixedLength");
}

class RegistryTest : public ::testing::Test {
protected:
    // Has to be declared before file_, which uses it: members are built in the order of their
    // declaration.
    test::TempDir dir_;
    test::ScopedEnv file_{"SBA_REGISTRY_FILE", dir_.file("registry.ini")};
};

TEST_F(RegistryTest, ReadRegString) {
    {
        TRegistry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("\\.htm", true));
        reg.WriteString("", "htmlfile");
        reg.WriteString("Empty", "");
        reg.WriteInteger("Number", 5);
    }
    std::string v = "old";
    EXPECT_TRUE(ReadRegString(HKEY_CLASSES_ROOT, "\\.htm", "", v));
    EXPECT_EQ(v, "htmlfile");
    v = "old";
    // An empty value counts as found but leaves the caller's text as it was, so true does not mean
    // that v was written.
    EXPECT_TRUE(ReadRegString(HKEY_CLASSES_ROOT, "\\.htm", "Empty", v));
    EXPECT_EQ(v, "old");
    EXPECT_FALSE(ReadRegString(HKEY_CLASSES_ROOT, "\\.htm", "Missing", v));
    EXPECT_FALSE(ReadRegString(HKEY_CLASSES_ROOT, "\\.html", "", v));
    // The value exists but is an integer, and it is reported like one that is absent. The failed
    // reads leave v untouched.
    EXPECT_FALSE(ReadRegString(HKEY_CLASSES_ROOT, "\\.htm", "Number", v));
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, "\\.htm", "", v));
    EXPECT_EQ(v, "old");
}

// Gives the time with its nanoseconds, so that a rewrite within the same second can still be told
// apart. If stat fails, the zeroed struct yields time 0.
struct timespec ModifiedAt(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST_F(RegistryTest, SetJetTextFormat) {
    // An empty format is nothing to set and succeeds even without the key, while a real format
    // needs the key to exist.
    EXPECT_TRUE(SetJetTextFormat(""));
    EXPECT_FALSE(SetJetTextFormat("Delimited(;)"));  // the key is never created
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(reg.KeyExists(JetTextEngineKey));
        ASSERT_TRUE(reg.OpenKey(JetTextEngineKey, true));
    }
    EXPECT_TRUE(SetJetTextFormat(JetTextFormatFor(";")));
    std::string v;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, JetTextEngineKey, "Format", v));
    EXPECT_EQ(v, "Delimited(;)");

    const std::string file = dir_.file("registry.ini");
    const std::string before = test::ReadWholeFile(file);
    const struct timespec t0 = ModifiedAt(file);
    EXPECT_TRUE(SetJetTextFormat("Delimited(;)"));  // equal: nothing written
    EXPECT_TRUE(SameTime(ModifiedAt(file), t0));
    EXPECT_EQ(test::ReadWholeFile(file), before);

    EXPECT_TRUE(SetJetTextFormat(JetTextFormatFor("\t")));
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, JetTextEngineKey, "Format", v));
    EXPECT_EQ(v, "TabDelimited");
}

TEST_F(RegistryTest, SetJetTextFormatOverAnIntegerValue) {
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(JetTextEngineKey, true));
        // The value starts out as an integer, which ReadRegString would not return; setting the
        // format has to replace it with a string.
        reg.WriteInteger("Format", 3);
    }
    EXPECT_TRUE(SetJetTextFormat("CSVDelimited"));
    std::string v;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, JetTextEngineKey, "Format", v));
    EXPECT_EQ(v, "CSVDelimited");
}

class DoubleByteDialogFixTest : public ::testing::Test {
protected:
    // Starting from 0 makes a change visible, since the fix sets LocaleEnglishUS, the value
    // restored afterwards.
    void SetUp() override { SetThreadLocale(0); }
    void TearDown() override { SetThreadLocale(LocaleEnglishUS); }
};

TEST_F(DoubleByteDialogFixTest, NotOnSingleByteOrJapaneseSystems) {
    const std::string folder = OutsideLibraryFolder();
    EXPECT_FALSE(ApplyDoubleByteDialogFixWith(false, 1033, folder));
    // Being double-byte is not enough: with the Japanese language the fix stays away and the
    // locale is not changed.
    EXPECT_FALSE(ApplyDoubleByteDialogFixWith(true, LangJapanese, folder));
    EXPECT_EQ(GetThreadLocale(), 0u);
    ApplyDoubleByteDialogFix();  // this system is single-byte
    EXPECT_EQ(GetThreadLocale(), 0u);
}

TEST_F(DoubleByteDialogFixTest, MissingLibraryEndsSilently) {
    test::TempDir dir;
    EXPECT_FALSE(ApplyDoubleByteDialogFixWith(true, 1033, dir.str() + "/"));
    EXPECT_EQ(GetThreadLocale(), 0u);
}

TEST_F(DoubleByteDialogFixTest, CallsTheLibraryAndSetsTheLocale) {
    test::ScopedEnv home("SBA_HOME", std::nullopt);
    const std::string folder = OutsideLibraryFolder();
    TDynLib watch;  // keeps the library loaded so that its call count survives the fix's unload
    ASSERT_TRUE(watch.Load(folder + "libqnvdata.so")) << watch.Error();
    auto count = watch.Proc<int (*)()>("qnv_overwrite_count");
    ASSERT_NE(count, nullptr);
    const int before = count();
    // The fix has to call the library once and then set the locale; the count is compared with the
    // one taken before.
    EXPECT_TRUE(ApplyDoubleByteDialogFixWith(true, 2052, folder));
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(GetThreadLocale(), LocaleEnglishUS);
}

TEST(SbaOS, OutsideLibraryFolder) {
    {
        // The inner scope ends this setting before the same variable is set again below, so that
        // the two do not overlap.
        test::ScopedEnv home("SBA_HOME", "/opt/sba");
        EXPECT_EQ(OutsideLibraryFolder(), "/opt/sba/");
    }
    test::ScopedEnv home("SBA_HOME", std::nullopt);
    const std::string folder = OutsideLibraryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
}

}  // namespace
}  // namespace sba
