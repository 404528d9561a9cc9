/*
 * Exercises ini-style profile strings, the regional settings they feed and the lookup of system
 * directories, all steered through environment variables. The fixture points SBA_WINDOWS_DIR at a
 * temporary directory, so a written string lands in the win.ini below it and can be compared byte
 * for byte. A write to the Intl section must show at once in the shared object behind
 * RegionalSettings(), which is why the fixture resets that object after each test.
 */
#include "Profile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "RegionalSettings.h"
#include "SystemDirs.h"
#include "TestSupport.h"

namespace sba {

class ProfileTest : public ::testing::Test {
protected:
    void TearDown() override { RegionalSettings().Reset(); }
    test::TempDir dir;
    // Declared after dir because its initializer uses it; members are built in declaration order.
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", dir.file("win")};
};

TEST_F(ProfileTest, MissingEmptyAndWritten) {
    EXPECT_EQ(ProfileFileName(), dir.file("win") + "/win.ini");
    std::string v = "unchanged";
    EXPECT_FALSE(ReadProfileString("Intl", "sLanguage", v));
    EXPECT_EQ(v, "unchanged");
    EXPECT_EQ(GetProfileString("Intl", "sLanguage", "def"), "def");
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", ""));
    // Section and key match without regard to case. An entry written with an empty value counts as
    // present, so the read answers true and overwrites v, unlike the missing entry above.
    EXPECT_TRUE(ReadProfileString("intl", "SLANGUAGE", v));
    EXPECT_EQ(v, "");
    ASSERT_TRUE(WriteProfileString("Intl", "sLanguage", "DEU"));
    EXPECT_EQ(GetProfileString("Intl", "sLanguage", ""), "DEU");
    EXPECT_EQ(test::ReadWholeFile(ProfileFileName()), "[Intl]\nsLanguage=DEU\n");
}

TEST_F(ProfileTest, IntlWritesReachTheRegionalSettings) {
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), '.');
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ","));
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), ',');
    ASSERT_TRUE(WriteProfileString("Intl", "sList", ";"));
    EXPECT_EQ(RegionalSettings().ListSeparator(), ';');
    // The key alone is not enough: sDecimal in another section must leave the comma in place.
    ASSERT_TRUE(WriteProfileString("Other", "sDecimal", "x"));
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), ',');
    ASSERT_TRUE(WriteProfileString("Intl", "sDecimal", ""));  // an empty value leaves the locale alone
    EXPECT_EQ(RegionalSettings().DecimalSeparator(), ',');
}

TEST_F(ProfileTest, UnwritableProfileAnswersFalse) {
    dir.write("blocker", "a file, not a folder");
    // With a plain file where the directory should be, win.ini cannot be created below it; the
    // write answers false and the later read falls back to the default.
    test::ScopedEnv bad("SBA_WINDOWS_DIR", dir.file("blocker"));
    EXPECT_FALSE(WriteProfileString("Intl", "sDecimal", "."));
    EXPECT_EQ(GetProfileString("Intl", "sDecimal", "d"), "d");
}

TEST(RegionalSettings, DefaultsAndReset) {
    TRegionalSettings rs;
    EXPECT_EQ(rs.DecimalSeparator(), '.');
    EXPECT_EQ(rs.ThousandSeparator(), ',');
    EXPECT_EQ(rs.ListSeparator(), ',');
    EXPECT_EQ(rs.TimeSeparator(), ':');
    EXPECT_EQ(rs.DateSeparator(), '/');
    EXPECT_EQ(rs.Language(), "ENU");
    EXPECT_EQ(rs.LanguageName(), "English");
    EXPECT_EQ(rs.LanguageId(), 1033);
    rs.SetTimeSeparator('.');
    rs.SetLanguage("FRA");
    rs.SetSystemLanguage("French", 1036);
    EXPECT_EQ(rs.TimeSeparator(), '.');
    EXPECT_EQ(rs.LanguageName(), "French");
    rs.Reset();
    EXPECT_EQ(rs.TimeSeparator(), ':');
    EXPECT_EQ(rs.Language(), "ENU");
}

TEST(SystemDirs, EnvironmentOverrides) {
    test::TempDir dir;
    {
        test::ScopedEnv w("SBA_WINDOWS_DIR", "/some/win");
        EXPECT_EQ(GetWindowsDir(), "/some/win/");
    }
    {
        test::ScopedEnv w("SBA_WINDOWS_DIR", std::nullopt);
        // The trailing slash is dropped from the configuration directory, while GetWindowsDir
        // answers with one.
        test::ScopedEnv x("XDG_CONFIG_HOME", dir.str() + "/");
        EXPECT_EQ(ConfigHome(), dir.str());
        EXPECT_EQ(GetWindowsDir(), dir.str() + "/stormbench/");
        test::ScopedEnv nx("XDG_CONFIG_HOME", std::nullopt);
        test::ScopedEnv h("HOME", "/home/u");
        EXPECT_EQ(ConfigHome(), "/home/u/.config");
    }
    {
        test::ScopedEnv t("TMPDIR", "/var/tmp");
        EXPECT_EQ(GetTempDir(), "/var/tmp/");
        // An empty TMPDIR is not used as a path; the answer falls back to /tmp/.
        test::ScopedEnv e("TMPDIR", "");
        EXPECT_EQ(GetTempDir(), "/tmp/");
    }
    {
        test::ScopedEnv s("SBA_HOME", "/opt/sba");
        EXPECT_EQ(GetHostExeDir(), "/opt/sba/");
        test::ScopedEnv n("SBA_HOME", std::nullopt);
        std::string exeDir = GetHostExeDir();
        EXPECT_EQ(exeDir.back(), '/');
        EXPECT_TRUE(std::filesystem::exists(exeDir + "platform_win_tests")) << exeDir;
    }
    EXPECT_FALSE(GetComputerName().empty());
}

}  // namespace sba
