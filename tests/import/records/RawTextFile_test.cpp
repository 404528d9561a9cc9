// Ini-like text files of a run read up to their first damage: the damage's offset, the text before
// the line that holds it, and the data-point sets that name their damaged definition files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RawTextFile.h"
#include "Registry.h"
#include "SbaDataPoints.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba {
namespace {

using namespace std::string_literals;

struct TTextCase {
    const char* name;
    std::string text;
    size_t damage;     // npos: whole
    size_t lineStart;  // the text kept
};

const std::string Whole =
    "[Graph definition]\r\nDataPointLabel_1=a\r\n; note\r\n\r\n# note\r\nLineTitle_1=\xC3\xA9t\xE2\x82\xAC\r\n";
const size_t npos = std::string::npos;

const TTextCase TextCases[] = {
    {"whole", Whole, npos, 0},
    {"empty", "", npos, 0},
    {"zeroed", std::string(12, '\0'), 0, 0},
    {"NUL in a value", "[S]\nkey=a\0b\n"s, 9, 4},
    {"control byte", "[S]\nkey=a\x01z\n", 9, 4},
    {"cut inside the last line", "[S]\nkey=a\nkey2=va", 17, 10},
    {"cut after a complete key", "[S]\nkey=a\nkey2=b", 16, 10},
    {"line that is no pair", "[S]\nkey=a\ngarbage text\nkey3=c\n", 10, 10},
    {"header without its bracket", "[Graph def\nkey=a\n", 0, 0},
    {"sequence cut by the end", "[S]\nkey=\xE2\x82", 10, 4},
    // Bytes that form no UTF-8 sequence are code page 1252, as the controller writes its names.
    {"host in code page 1252", "[Hosts]\r\nHost_1=Z\xFCrich\r\nHost_2=Bern\r\n", npos, 0},
    {"lone continuation byte", "[S]\nkey=a\x80\n", npos, 0},
    {"lead byte without continuation", "[S]\nkey=\xC3(\n", npos, 0},
    {"overlong form", "[S]\nkey=\xC0\xAF\n", npos, 0},
    {"surrogate", "[S]\nkey=\xED\xA0\x80\n", npos, 0},
    {"above U+10FFFF", "[S]\nkey=\xF4\x90\x80\x80\n", npos, 0},
    {"byte 0xFF", "[S]\nkey=a\xFF\nkey2=b\n", npos, 0},
};

TEST(RawTextFile, TheFirstDamageAndTheLineThatHoldsIt) {
    for (const TTextCase& c : TextCases) {
        SCOPED_TRACE(c.name);
        size_t lineStart = 99;
        EXPECT_EQ(FirstTextDamage(c.text, lineStart), c.damage);
        if (c.damage != npos) {
            EXPECT_EQ(lineStart, c.lineStart);
        }
    }
}

TEST(RawTextFile, AFileIsReadUpToTheLineOfItsDamage) {
    test::TempDir dir;
    dir.write("whole.ini", Whole);
    dir.write("cut.ini", "[S]\r\nkey=a\r\nkey2=va");
    dir.write("empty.ini", "");
    dir.write("blank.ini", " \r\n\t\n");
    dir.write("comment.ini", "; nothing defined yet\r\n");
    std::filesystem::create_directories(dir.file("folder.ini"));

    const TRawText whole = ReadRawTextFile(dir.file("whole.ini"));
    EXPECT_EQ(whole.Text, Whole);
    EXPECT_EQ(whole.Problem(), "");
    const TRawText cut = ReadRawTextFile(dir.file("cut.ini"));
    EXPECT_EQ(cut.Text, "[S]\r\nkey=a\r\n");
    EXPECT_EQ(cut.Problem(), "is damaged at byte 19");
    const TRawText missing = ReadRawTextFile(dir.file("missing.ini"));
    EXPECT_EQ(missing.Text, "");
    EXPECT_EQ(missing.Problem(), "");
    // A file that stands there and holds nothing is damaged; one that holds a comment is not.
    for (const char* name : {"empty.ini", "blank.ini"}) {
        const TRawText empty = ReadRawTextFile(dir.file(name));
        EXPECT_EQ(empty.Problem(), "is empty") << name;
    }
    EXPECT_EQ(ReadRawTextFile(dir.file("comment.ini")).Problem(), "");
    const TRawText folder = ReadRawTextFile(dir.file("folder.ini"));
    EXPECT_EQ(folder.Text, "");
    EXPECT_EQ(folder.Problem(), "is a folder");
}

// The sets keep the definitions before a damage and name the file; a damaged monitor definition
// does not make names that no set knows suspect, a damaged network or user-defined one does.
class RawTextDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", dir.file("data"));
        dir.write("data/GeneralSettings.txt", "[General]\nEnableJ2EEToEjbBD=1\n");
        dir.write("data/UserDefinedDP.ini",
                  "[UserDefinedDataPoints]\nNumOfDataPoints=1\nDataPointLabel_0=user_point\n");
        dir.write("run/offl_mon1.def", "[Graph definition]\nGraphTitle=Unix\nDataPointLabel_1=mon_a\nLineTitle_1=A\n"
                                       "DataPointLabel_2=mon_b\nLineTitle_2=B\n");
        dir.write("run/net_delay.def", "[Graph definition]\nGraphGroupMenuTitle=Network\nCommonDirectory=net_delay\n");
        dir.write("run/net_delay/paths.def", "[Graph definition]\nDataPointLabel_1=net_path_1\nLineTitle_1=one\n"
                                             "DataPointLabel_2=net_path_2\nLineTitle_2=two\n");
    }
    std::string File(const std::string& name) const { return dir.file(name); }
    // Writes Text over the file from Offset on, keeping its size.
    void Overwrite(const std::string& name, size_t offset, const std::string& text) {
        std::string content = test::ReadWholeFile(dir.file(name));
        content.replace(offset, text.size(), text);
        dir.write(name, content);
    }

    test::TempDir dir;
    test::ScopedEnv registry{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv windows{"SBA_WINDOWS_DIR", dir.file("windows")};
};

TEST_F(RawTextDefinitions, TheSetsNameTheirDamagedFilesAndKeepWhatCameBefore) {
    {
        const TSba_DataPointMap whole(File("run"));
        EXPECT_TRUE(whole.DamagedFiles().empty());
        EXPECT_FALSE(whole.PointDefinitionsDamaged());
    }
    // The second path's label flipped to a control byte: the first path stays, the second is gone.
    const std::string paths = test::ReadWholeFile(dir.file("run/net_delay/paths.def"));
    Overwrite("run/net_delay/paths.def", paths.find("net_path_2"), "\x02");
    // The monitor file cut inside its second counter.
    const std::string monitor = test::ReadWholeFile(dir.file("run/offl_mon1.def"));
    dir.write("run/offl_mon1.def", monitor.substr(0, monitor.find("LineTitle_2") + 4));
    const TSba_DataPointMap map(File("run"));
    const std::vector<TDamagedFile> damaged = map.DamagedFiles();
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_EQ(damaged[0].Path, File("run/offl_mon1.def"));
    EXPECT_EQ(damaged[1].Path, File("run/net_delay/paths.def"));
    EXPECT_EQ(damaged[1].Problem.rfind("is damaged at byte ", 0), 0u) << damaged[1].Problem;
    EXPECT_NE(map.FindSet("net_path_1"), nullptr);
    EXPECT_EQ(map.FindSet("net_path_2"), nullptr);
    EXPECT_NE(map.FindSet("mon_a"), nullptr);
    EXPECT_EQ(map.FindSet("mon_b"), nullptr);
    EXPECT_TRUE(map.PointDefinitionsDamaged());
}

// A monitor definition as the controller writes it, its host and a counter in code page 1252: no
// damage, every counter kept under the bytes the run's records name it by.
TEST_F(RawTextDefinitions, NamesInCodePage1252AreNoDamage) {
    dir.write("run/offl_mon1.def", "[Graph definition]\r\nGraphTitle=Unix\r\nHostName=Z\xFCrich\r\n"
                                   "DataPointLabel_1=mon_a\r\nLineTitle_1=A\r\nDataPointLabel_2=mon_\xE9\r\n"
                                   "LineTitle_2=\xC9t\xE9\r\nDataPointLabel_3=mon_c\r\nLineTitle_3=C\r\n");
    const TSba_DataPointMap map(File("run"));
    EXPECT_TRUE(map.DamagedFiles().empty());
    EXPECT_FALSE(map.PointDefinitionsDamaged());
    for (const char* label : {"mon_a", "mon_\xE9", "mon_c"}) EXPECT_NE(map.FindSet(label), nullptr) << label;
}

TEST_F(RawTextDefinitions, WhichDamagedFilesMakeUndefinedNamesSuspect) {
    struct TCase {
        const char* file;
        bool suspect;
    };
    for (const TCase c : {TCase{"run/offl_mon1.def", false}, TCase{"run/net_delay/paths.def", true},
                          TCase{"data/UserDefinedDP.ini", true}}) {
        // Zeroed, and emptied.
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (emptied ? " emptied" : " zeroed"));
            const std::string before = test::ReadWholeFile(dir.file(c.file));
            dir.write(c.file, emptied ? std::string() : std::string(before.size(), '\0'));
            const TSba_DataPointMap map(File("run"));
            ASSERT_EQ(map.DamagedFiles().size(), 1u);
            EXPECT_EQ(map.DamagedFiles()[0].Path, File(c.file));
            EXPECT_EQ(map.DamagedFiles()[0].Problem, emptied ? "is empty" : "is damaged at byte 0");
            EXPECT_EQ(map.PointDefinitionsDamaged(), c.suspect);
            dir.write(c.file, before);
        }
    }
}

}  // namespace
}  // namespace sba
