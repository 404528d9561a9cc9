/*
 * Exercises the settings functions against private files: a registry file, a windows folder and a
 * program folder, each placed under a temporary directory through environment variables. Tests
 * write an input there, call a loader or getter, and check the returned value together with the
 * global it fills. Several getters keep what they read in globals or in a cached ini file, so a
 * changed input shows up only after a forced reload or a reset of the global. The fixture clears
 * that state before and after each test.
 */
#include "SbaSettings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "Clock.h"
#include "Profile.h"
#include "RegionalSettings.h"
#include "Registry.h"
#include "SbaOsConstants.h"
#include "SettingsLog.h"
#include "TestSupport.h"

namespace sba {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }

    static void ResetGlobals() {
        // Drops the cached ini files too; otherwise the next test could be answered from a file in
        // this test's directory.
        FreeSettingsIniFiles();
        RegionalSettings().Reset();
        ResetSettingsGlobals();
    }

    void SetDataPath(const std::string& value) {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        // Passing true creates the key when it is absent. A failing ASSERT here leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", value);
    }

    // A data directory named in the registry, holding the given general settings.
    std::string UseDataDir(const std::string& generalSettings) {
        std::string data = dir.file("data");
        std::filesystem::create_directories(data);
        // Empty text leaves the file out altogether, which is how a test gets the case of absent
        // general settings.
        if (!generalSettings.empty()) dir.write("data/GeneralSettings.txt", generalSettings);
        SetDataPath(data);
        return data + "/";
    }

    // Must stay the first member: the environment settings below take their paths from it while
    // they are constructed.
    test::TempDir dir;
    test::ScopedEnv registry{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv home{"SBA_HOME", dir.file("home/bin")};
};

TEST_F(SettingsTest, DataPathFromTheRegistry) {
    SetDataPath(dir.str());
    EXPECT_EQ(GetDataPath(), dir.str() + "/");
    SetDataPath(dir.str() + "/");
    // A separator already at the end is not doubled, and the backslash in the next case counts as
    // one too.
    EXPECT_EQ(GetDataPath(), dir.str() + "/");
    SetDataPath("C:\\Data\\");
    EXPECT_EQ(GetDataPath(), "C:\\Data\\");
    EXPECT_EQ(GetExtFolder(), "C:\\Data\\sb_ext");
}

TEST_F(SettingsTest, DataPathFallsBackToTheInstalledFolder) {
    EXPECT_EQ(GetDataPath(), "");  // no registry key at all
    SetDataPath("");
    EXPECT_EQ(GetDataPath(), "");  // empty value, no data folder
    std::filesystem::create_directories(dir.file("home/bin"));
    std::filesystem::create_directories(dir.file("home/data"));
    // SBA_HOME names home/bin, while the fallback is the data folder beside it, home/data. It is
    // used only once that folder exists; until then the result is empty.
    EXPECT_EQ(GetDataPath(), dir.file("home/data") + "/");
    EXPECT_EQ(GetExtFolder(), dir.file("home/data") + "/sb_ext");
}

TEST_F(SettingsTest, DefaultsWhenTheGeneralSettingsFileIsAbsent) {
    UseDataDir("");
    LoadGeneralSettingsGlobals();
    EXPECT_EQ(DelStr, "<#>");
    EXPECT_EQ(ChartWidth, 780);
    EXPECT_EQ(ChartHeight, 480);
    EXPECT_TRUE(IgnSizeOnGElemnts);
    EXPECT_TRUE(IsJ2EEEnabled());
    EXPECT_EQ(GetProductRegName(), "Stormbench");
    EXPECT_EQ(GetListDelimiter(), ',');
    TMemIniFile* ini = GetGeneralSettingsIni();
    EXPECT_EQ(ini->ReadString("IniFileSettings", "AlternativeDelimiter", ","), ",");
    EXPECT_EQ(ini->ReadInteger("General", "StartAutoGranularity", 10), 10);
    // A comma as decimal point clashes with the comma delimiter and calls for the alternative, but
    // the default alternative is a comma as well.
    DecimalChar = ',';
    EXPECT_EQ(ApplyAlternativeDelimiter(), ',');  // the default alternative leaves it unchanged
}

TEST_F(SettingsTest, InstalledGeneralSettingsHoldTheDefaults) {
    std::string file = test::SourceDir() + "/data/GeneralSettings.txt";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // The reads below pass a default that differs from the expected value, so a missing key fails
    // the test instead of passing by accident. For StartInt, for example, -1 tells a missing key
    // from the stored 0.
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString("IniFileSettings", "DelStr", ""), "<#>");
    EXPECT_EQ(ini.ReadString("IniFileSettings", "AlternativeDelimiter", ""), ",");
    EXPECT_EQ(ini.ReadInteger("HTML report", "ChartWidth", 0), 780);
    EXPECT_EQ(ini.ReadInteger("HTML report", "ChartHeight", 0), 480);
    EXPECT_TRUE(ini.ReadBool("HTML report", "IgnSizeOnGElemnts", false));
    EXPECT_TRUE(ini.ReadBool("General", "EnableJ2EE", false));
    EXPECT_EQ(ini.ReadInteger("General", "StartAutoGranularity", 0), 10);
    EXPECT_EQ(ini.ReadInteger("General", "GIntervalNumber", 0), 5);
    EXPECT_EQ(ini.ReadInteger("General", "MaxBaseGranularity", 0), 1);
    EXPECT_FALSE(ini.ValueExists("General", "ProductRegName"));
    for (int i = 0; i < 5; ++i) {
        std::string sec = "GranInterval" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger(sec, "StartInt", -1), 0) << sec;
        EXPECT_EQ(ini.ReadInteger(sec, "EndInt", -1), 1) << sec;
        EXPECT_EQ(ini.ReadInteger(sec, "IntVal", -1), 1) << sec;
    }
}

TEST_F(SettingsTest, GeneralSettingsAreReadAndCached) {
    // The odd spelling is deliberate input: section names match in any letter case, blanks around
    // a key and its value are trimmed, and only the first character of "English=;x" becomes the
    // list delimiter.
    std::string data = UseDataDir(
        "[iniFILEsettings]\nDelStr = ;; \n[HTML Report]\nChartWidth=1024\nChartHeight=abc\nIgnSizeOnGElemnts=0\n"
        "[General]\nEnableJ2EE=true\nProductRegName=Tuning\n[Delimiter]\nEnglish=;x\n");
    LoadGeneralSettingsGlobals();
    EXPECT_EQ(DelStr, ";;");
    EXPECT_EQ(ChartWidth, 1024);
    EXPECT_EQ(ChartHeight, 480);  // no number: the default
    EXPECT_FALSE(IgnSizeOnGElemnts);
    EXPECT_TRUE(IsJ2EEEnabled());  // "true" is no number: the default
    EXPECT_EQ(GetProductRegName(), "Tuning");
    EXPECT_EQ(GetListDelimiter(), ';');
    // A value assigned to the global wins over the one in the file.
    ListDelimiter = '\t';
    EXPECT_EQ(GetListDelimiter(), '\t');

    TMemIniFile* first = GetGeneralSettingsIni();
    // The file changes on disk, yet the getter hands back the same object with the old values.
    // Only the call with true reads the file again.
    dir.write("data/GeneralSettings.txt", "[General]\nEnableJ2EE=0\n");
    EXPECT_EQ(GetGeneralSettingsIni(), first);
    EXPECT_TRUE(IsJ2EEEnabled());  // the cached copy
    GetGeneralSettingsIni(true);
    EXPECT_FALSE(IsJ2EEEnabled());

    dir.write("data/ChartGroups.ini", "[Group]\nA=1\n");
    EXPECT_EQ(GetChartGroupsIni()->FileName(), data + "ChartGroups.ini");
    EXPECT_EQ(GetChartGroupsIni()->ReadInteger("group", "a", 0), 1);
}

TEST_F(SettingsTest, ProductNameFromProductIni) {
    UseDataDir("[General]\nEnableJ2EE=1\n");
    // With no ProductRegName in the general settings, the name comes from product.ini in the
    // program folder. Removing that file changes the next answer, so this getter does not store
    // the name.
    std::string product = dir.write("home/bin/product.ini", "[General]\nProductName=Stormbench Tuning\n");
    EXPECT_EQ(GetProductRegName(), "Stormbench Tuning");
    std::filesystem::remove(product);
    EXPECT_EQ(GetProductRegName(), "Stormbench");
}

TEST_F(SettingsTest, InstallMode) {
    // The registry key is built from ProductRegName, so the name has to be set before the install
    // mode is loaded.
    ProductRegName = "Stormbench";
    EXPECT_EQ(GetProductRegKey(), "SOFTWARE\\Halvardco\\Stormbench\\CurrentVersion");
    // With no InstallMode value stored, the result is not a workstation install.
    LoadInstallMode();
    EXPECT_FALSE(IsWorkstationInstall);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(GetProductRegKey(), true));
    reg.WriteString("InstallMode", "WORKSTATION");
    LoadInstallMode();
    EXPECT_TRUE(IsWorkstationInstall);
    reg.WriteString("InstallMode", "Server");
    LoadInstallMode();
    EXPECT_FALSE(IsWorkstationInstall);
}

TEST_F(SettingsTest, UniqIdCounter) {
    EXPECT_EQ(GetUniqIdCounter(), "1");
    EXPECT_EQ(GetUniqIdCounter(), "2");
    EXPECT_EQ(GetUniqIdCounter(), "3");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(SbaUniqIdKey, false));
    // The registry holds the next number to give out, not the last one given: after "1", "2" and
    // "3" it reads "4". With no value stored, counting starts at 1.
    EXPECT_EQ(reg.ReadString("UniqId"), "4");
    reg.WriteString("UniqId", "not a number");
    EXPECT_THROW(GetUniqIdCounter(), EConvertError);
    // The last number is given once; past it the counter refuses and stays.
    reg.WriteString("UniqId", "9223372036854775806");
    EXPECT_EQ(GetUniqIdCounter(), "9223372036854775806");
    EXPECT_THROW(GetUniqIdCounter(), Exception);
    // This is the largest signed 64-bit number. It can be stored as the next value but not counted
    // past, so the call throws and leaves it in place.
    EXPECT_EQ(reg.ReadString("UniqId"), "9223372036854775807");
}

TEST_F(SettingsTest, UniqIdCounterAcrossProcesses) {
    // Four processes taking 25 numbers each must produce 100 different ones, and the next call
    // then gives 101. This holds only if reading the number and storing its successor act as one
    // step across processes.
    constexpr int kProcesses = 4;
    constexpr int kCalls = 25;
    pid_t pids[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        pids[p] = ::fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            std::ofstream out(dir.file("ids" + std::to_string(p)));
            for (int c = 0; c < kCalls; ++c) out << GetUniqIdCounter() << "\n";
            // _exit skips destructors and exit handlers, so the stream must be closed by hand for
            // its buffer to reach the file. In return the child does not run the fixture's
            // teardown on the directory it shares with the parent.
            out.close();
            ::_exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        // The children are all waited for before their files are read, so the lists are complete.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> seen;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir.file("ids" + std::to_string(p)));
        std::string id;
        while (in >> id) EXPECT_TRUE(seen.insert(id).second) << id << " handed out twice";
    }
    // The set drops duplicates, so its size reaches 100 only if no number was lost or repeated.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kProcesses * kCalls));
    EXPECT_EQ(GetUniqIdCounter(), std::to_string(kProcesses * kCalls + 1));
}

TEST_F(SettingsTest, EnglishUser) {
    EXPECT_FALSE(IsEnglishUser());  // missing
    // An empty language and the exact text "ENU" count as English. Lower case does not, and
    // neither does a missing entry, unlike an empty one.
    struct Case { const char* language; bool english; } cases[] = {
        {"", true}, {"ENU", true}, {"enu", false}, {"DEU", false}, {"ENG", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", c.language));
        EXPECT_EQ(IsEnglishUser(), c.english) << c.language;
    }
}

TEST_F(SettingsTest, DecimalPointAndDataDelimiter) {
    EXPECT_EQ(GetDecimalPoint(), '.');  // no sDecimal
    // A blank means the decimal point has not been read yet, so the next call goes to the profile
    // again. Of the value ",x" only the first character is taken.
    DecimalChar = ' ';
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ",x"));
    EXPECT_EQ(GetDecimalPoint(), ',');
    EXPECT_EQ(DecimalChar, ',');
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", "."));
    EXPECT_EQ(GetDecimalPoint(), ',');  // stored once

    UseDataDir("[IniFileSettings]\nAlternativeDelimiter=;\n");
    // The decimal point is still ',' from above and equals the data delimiter, so the alternative
    // ';' takes over.
    EXPECT_EQ(ApplyAlternativeDelimiter(), ';');
    EXPECT_EQ(DataDelimiter, ';');
    DataDelimiter = ',';
    dir.write("data/GeneralSettings.txt", "[IniFileSettings]\nAlternativeDelimiter=\n");
    GetGeneralSettingsIni(true);
    // The 'q' is a marker: an empty alternative leaves the delimiter at ',', yet the saved copy is
    // still overwritten with it.
    SavedDataDelimiter = 'q';
    EXPECT_EQ(ApplyAlternativeDelimiter(), ',');
    EXPECT_EQ(SavedDataDelimiter, ',');
    DecimalChar = '.';
    DataDelimiter = ',';
    dir.write("data/GeneralSettings.txt", "[IniFileSettings]\nAlternativeDelimiter=;\n");
    GetGeneralSettingsIni(true);
    EXPECT_EQ(ApplyAlternativeDelimiter(), ',');  // no clash with the decimal point

    DataDelimiter = ';';
    // Forcing the comma puts the former delimiter into SavedDataDelimiter, and restoring takes it
    // from there, so the two calls belong together as a pair.
    ForceCommaDataDelimiter();
    EXPECT_EQ(DataDelimiter, ',');
    EXPECT_EQ(SavedDataDelimiter, ';');
    RestoreDataDelimiter();
    EXPECT_EQ(DataDelimiter, ';');
}

TEST_F(SettingsTest, DecimalPointSwitch) {
    // SetDecimalPoint can wait for the regional settings to follow the profile, so the test runs
    // it under a scaled clock.
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "DEU"));
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    // Checking for ',' first makes the '.' found after the switch proof of a real change.
    ASSERT_EQ(RegionalSettings().DecimalSeparator(), ',');
    const std::string log = dir.file("switch.log");
    dir.write("windows/" + std::string(ProductIniName), "[Log]\nEnabled=1\nFileName=" + log + "\nLogMsgs=flw\n");
    LoadLogSettings();
    SetDecimalPoint();
    // The logged line shows ',' because it reports the decimal point found before the switch, not
    // the one set by it.
    EXPECT_EQ(test::ReadWholeFile(log), "SetDecimalPoint: Decimal point is ,\r\n");
    // An empty ini turns the log off again before the test goes on.
    dir.write("windows/" + std::string(ProductIniName), "");
    LoadLogSettings();
    EXPECT_EQ(SavedDecimal, ",");
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ".");
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), '.');
    RestoreDecimalPoint();
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ",");
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), ',');

    // Hidden messages leave the decimal point alone.
    HideMessages = true;
    SetDecimalPoint();
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ",");
}

TEST_F(SettingsTest, DecimalPointSwitchForEnglishUsersAndMissingValues) {
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "ENU"));
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    // An English user's decimal point is left as it is, even when it is a comma.
    SetDecimalPoint();
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ",");

    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "DEU"));
    TMemIniFile profile(ProfileFileName());
    profile.DeleteKey("Intl", "sDecimal");
    // TMemIniFile changes only its copy in memory until UpdateFile writes it out; without this
    // call the profile would still hold sDecimal.
    profile.UpdateFile();
    // Starts from ',' so that the '.' expected below must have been stored by the call. A missing
    // entry is saved as '.'.
    SavedDecimal = ",";
    SetDecimalPoint();
    EXPECT_EQ(SavedDecimal, ".");
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), ".");
    // The 'x' is a marker that would be overwritten if restoring wrote anything.
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", "x"));
    RestoreDecimalPoint();  // saved "." writes nothing back
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", ""), "x");
}

TEST_F(SettingsTest, DecimalSwitchWaitIsBounded) {
    TScaledClock fast(1000);
    TScopedClock scoped(fast);
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "DEU"));
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    // A plain file in place of the windows folder makes writes below it fail. The override has to
    // come after the two profile writes above, which need the usable folder.
    dir.write("blocker", "x");
    test::ScopedEnv unwritable("SBA_WINDOWS_DIR", dir.file("blocker"));
    SetDecimalPoint();  // the profile cannot be written; the wait gives up
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), ',');
}

TEST(OsConstants, Names) {
    EXPECT_STREQ(OSNameWin9x, "WIN 9x");
    EXPECT_STREQ(OSNameWinNT, "WIN NT");
    EXPECT_STREQ(OSNameWin2000, "WIN 2000");
    EXPECT_EQ(OSKindWin2003, 6);
}

}  // namespace sba
