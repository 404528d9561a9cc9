/*
 * Checks how the [Log] section of the product ini controls the settings log, and what then reaches
 * the log file. Each test writes an ini into a temporary windows folder, loads it, and looks at
 * the resulting LogFileInfo or at the file after WriteLogLine. The loaded settings are global and
 * stay in force until the next load, so the fixture ends by loading an empty ini.
 */
#include "SettingsLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TestSupport.h"

using namespace sba;
using sba::test::ReadWholeFile;
using sba::test::ScopedEnv;
using sba::test::TempDir;

namespace {

class SettingsLogTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave the log off for whatever runs next.
        windows.write(ProductIniName, "");
        LoadLogSettings();
    }
    // Writes the product ini and reads the settings anew.
    void Load(const std::string& logSection) {
        // The given text lands at the end, under [Log], so callers pass whole lines with their own
        // line breaks.
        windows.write(ProductIniName, "[General]\nX=1\n[Log]\n" + logSection);
        LoadLogSettings();
    }
    // The folders are declared before the environment settings because those take their paths from
    // them.
    TempDir windows, temp;
    ScopedEnv windowsEnv{"SBA_WINDOWS_DIR", windows.str()};
    ScopedEnv tempEnv{"TMPDIR", temp.str()};
};

}  // namespace

TEST_F(SettingsLogTest, DisabledLogWritesNothing) {
    const std::string file = temp.file("settings.log");
    // The three cases are a missing key, a zero, and "true", which is no number and so does not
    // enable the log. The file name stays empty even though the ini gives one.
    for (const std::string& enabled : {std::string(), std::string("Enabled=0\n"), std::string("Enabled=true\n")}) {
        Load(enabled + "FileName=" + file + "\nLogMsgs=gen,err\n");
        EXPECT_FALSE(LogFileInfo().Enabled) << enabled;
        EXPECT_EQ(LogFileInfo().FileName, "") << enabled;
        WriteLogLine("line", llGeneral);
        EXPECT_FALSE(std::filesystem::exists(file)) << enabled;
    }
}

TEST_F(SettingsLogTest, MissingProductIniIsAnEmptyOne) {
    std::filesystem::remove(windows.file(ProductIniName));
    LoadLogSettings();
    EXPECT_FALSE(LogFileInfo().Enabled);
}

TEST_F(SettingsLogTest, DefaultFileInTheTemporaryFolder) {
    Load("Enabled=1\n");
    const std::string name = LogFileInfo().FileName;
    ASSERT_EQ(std::filesystem::path(name).parent_path(), temp.path());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(name).filename().string(),
                                 std::regex(R"(ana_\d\d_\d\d_\d\d_\d\d_\d\d_\d\d\.log)")))
        << name;
    EXPECT_EQ(LogFileInfo().Levels, 0x3F);  // every keyword by default
    WriteLogLine("first", llFlow);
    WriteLogLine("second", llData);
    EXPECT_EQ(ReadWholeFile(name), "first\r\nsecond\r\n");
}

TEST_F(SettingsLogTest, KeywordsEnableLevels) {
    // Each keyword sets one bit: flw is 0x08 and dat is 0x20, so both together give 0x28.
    // Repeating dat sets the same bit again, and unknown words add nothing.
    struct Case { std::string logMsgs; TLogLevels levels; };
    const std::vector<Case> cases = {
        {"GEN,Err", 0x03},
        {"gen;err", 0x00},           // one item matching no keyword
        {"gen err", 0x03},           // blanks separate too
        {"\"flw\",dat", 0x28},
        {"prm,unknown,wrn", 0x14},
        {"", 0x00},
        {"dat,dat", 0x20},
    };
    for (const Case& c : cases) {
        Load("Enabled=1\nFileName=" + temp.file("x.log") + "\nLogMsgs=" + c.logMsgs + "\n");
        EXPECT_EQ(LogFileInfo().Levels, c.levels) << c.logMsgs;
    }
}

TEST_F(SettingsLogTest, OnlyEnabledLevelsAreWritten) {
    const std::string file = temp.file("levels.log");
    Load("Enabled=1\nFileName=" + file + "\nLogMsgs=GEN,Err\n");
    // A level is a bit position in the mask. "GEN,Err" gives 0x03, so only levels 0 and 1 pass; 8
    // and 255 lie beyond the known bits and must not wrap round to a low one.
    for (int level : {0, 1, 2, 3, 4, 5, 6, 7, 8, 255}) WriteLogLine("level " + std::to_string(level), static_cast<uint8_t>(level));
    EXPECT_EQ(ReadWholeFile(file), "level 0\r\nlevel 1\r\n");
}

TEST_F(SettingsLogTest, ExistingFileIsAppendedAndRecreatedWhenDeleted) {
    const std::string file = temp.write("app.log", "old\r\n");
    Load("Enabled=1\nFileName=" + file + "\n");
    WriteLogLine("new", llError);
    EXPECT_EQ(ReadWholeFile(file), "old\r\nnew\r\n");
    // Deleting the file between two writes shows that the next line goes to a new file under the
    // same name, not to the deleted one.
    std::filesystem::remove(file);
    WriteLogLine("again", llError);
    EXPECT_EQ(ReadWholeFile(file), "again\r\n");
}

TEST_F(SettingsLogTest, UnwritableFileIsIgnored) {
    const std::string file = temp.file("missing/folder/app.log");
    Load("Enabled=1\nFileName=" + file + "\n");
    EXPECT_NO_THROW(WriteLogLine("lost", llGeneral));
    // The missing folders are not created either; the line is simply dropped.
    EXPECT_FALSE(std::filesystem::exists(file));
}
