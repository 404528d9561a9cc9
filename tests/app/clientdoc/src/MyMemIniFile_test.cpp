/*
 * Pins down how TMyMemIniFile parses, looks up, edits and writes ini data held in memory. Tests
 * load lines through SetStrings or a path given to the constructor, change them with the write and
 * delete calls, and inspect the result through the readers, GetStrings or a file written by
 * UpdateFile. Edits reach the disk when UpdateFile is called. Section names ignore case while keys
 * are compared exactly, and loading normalises text that the write calls store unchanged.
 */
#include "MyMemIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestSupport.h"

namespace sba {

namespace {

TStringList Lines(std::initializer_list<const char*> items) {
    TStringList l;
    for (const char* s : items) l.Add(s);
    return l;
}

std::vector<std::string> Items(const TStringList& l) { return l.Items(); }

using V = std::vector<std::string>;

}  // namespace

// Lines ahead of the first header belong to no section and are dropped. Blanks are trimmed inside
// the brackets and on both sides of the equals sign, so "NumColumns = 3" is held as
// "NumColumns=3".
TEST(MyMemIniFileTest, LoadTrimsAndDropsCommentsBlanksAndPreamble) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"before=1", "[ Legend ]", "NumColumns = 3", ";x", ""}));
    TStringList out;
    ini.ReadSections(out);
    EXPECT_EQ(Items(out), V{"Legend"});
    ini.ReadSectionValues("Legend", out);
    EXPECT_EQ(Items(out), V{"NumColumns=3"});
    EXPECT_EQ(ini.ReadString("Legend", "NumColumns", ""), "3");
    EXPECT_EQ(ini.ReadInteger("Legend", "NumColumns", 0), 3);
}

TEST(MyMemIniFileTest, SectionsIgnoreCaseKeysKeepIt) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"[LEGEND]", "NumColumns=3"}));
    EXPECT_EQ(ini.ReadString("Legend", "NumColumns", "d"), "3");
    EXPECT_EQ(ini.ReadString("Legend", "numcolumns", "d"), "d");
    ini.WriteString("legend", "numcolumns", "4");  // a second key
    TStringList out;
    ini.ReadSectionValues("Legend", out);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(Items(out), (V{"NumColumns=3", "numcolumns=4"}));
    ini.DeleteKey("Legend", "NUMCOLUMNS");  // no such key: nothing
    ini.DeleteKey("Legend", "numcolumns");
    ini.ReadSection("Legend", out);
    EXPECT_EQ(Items(out), V{"NumColumns"});
}

// An existing key is changed where it stands, a new key goes to the end of its section, and a new
// section goes to the end of the file. Each section is followed by one blank line on output,
// including the last.
TEST(MyMemIniFileTest, WriteStringKeepsPlaceAppendsNewAndStoresAsWritten) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"[s]", "a=1", "b=2"}));
    ini.WriteString("s", "a", "  x  ");
    ini.WriteString("s", "c", "3");
    ini.WriteString("new", "k", "v");
    TStringList out;
    ini.GetStrings(out);
    EXPECT_EQ(Items(out), (V{"[s]", "a=  x  ", "b=2", "c=3", "", "[new]", "k=v", ""}));
    EXPECT_EQ(ini.ReadString("s", "a", ""), "  x  ");
    // Values hold anything after the first "=".
    ini.WriteString("s", "eq", "a=b;c");
    EXPECT_EQ(ini.ReadString("s", "eq", ""), "a=b;c");
}

// ReadSection lists keys only, whereas ReadSectionValues returns every kept line, so a line
// without an equals sign shows up in the second alone. The blank line that saving adds is dropped
// again on loading, so the section reads back the same.
TEST(MyMemIniFileTest, LinesWithoutEqualsSurviveButAreNoKeys) {
    test::TempDir dir;
    const std::string path = dir.write("x.ini", "[s]\nplain line\nk=v\n");
    TMyMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "plain line", "d"), "d");
    TStringList out;
    ini.ReadSection("s", out);
    EXPECT_EQ(Items(out), V{"k"});
    ini.ReadSectionValues("s", out);
    EXPECT_EQ(Items(out), (V{"plain line", "k=v"}));
    ini.UpdateFile();
    EXPECT_EQ(test::ReadWholeFile(path), "[s]\nplain line\nk=v\n\n");
    TMyMemIniFile again(path);
    again.ReadSectionValues("s", out);
    EXPECT_EQ(Items(out), (V{"plain line", "k=v"}));
}

// A header must begin with "[" and end with "]" as two separate characters. Thus "[b]x" is an
// ordinary line of section a, "[]" opens a section with an empty name, and the lone brackets open
// nothing.
TEST(MyMemIniFileTest, HeadersAreWholeBracketedLines) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"[a]", "[b]x", "[]", "k=1", "[", "]"}));
    TStringList out;
    ini.ReadSections(out);
    EXPECT_EQ(Items(out), (V{"a", ""}));
    ini.ReadSectionValues("a", out);
    EXPECT_EQ(Items(out), V{"[b]x"});
    EXPECT_EQ(ini.ReadString("", "k", ""), "1");
}

// Lookup stops at the first section whose name matches, so m in the second one is not found. The
// two are not merged, and both are written out with their own header spelling.
TEST(MyMemIniFileTest, RepeatedSectionIsUnreachableButKept) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"[s]", "k=1", "[S]", "k=2", "m=3"}));
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "m", "d"), "d");
    TStringList out;
    ini.GetStrings(out);
    EXPECT_EQ(Items(out), (V{"[s]", "k=1", "", "[S]", "k=2", "m=3", ""}));
}

// All lines of the section are replaced, yet its position and its header "[b]" stay although the
// call says "B". An unknown section is appended. The lines are not trimmed as they are on loading,
// which is why the key keeps its trailing blank.
TEST(MyMemIniFileTest, WriteSectionLinesReplacesInPlace) {
    TMyMemIniFile ini;
    ini.SetStrings(Lines({"[a]", "x=1", "[b]", "y=2", "z=3", "[c]"}));
    ini.WriteSectionLines("B", Lines({"Title0 = t", "free", "Color0=255"}));
    ini.WriteSectionLines("d", Lines({"w=1"}));
    TStringList out;
    ini.GetStrings(out);
    EXPECT_EQ(Items(out), (V{"[a]", "x=1", "", "[b]", "Title0 = t", "free", "Color0=255", "", "[c]", "", "[d]", "w=1", ""}));
    EXPECT_EQ(ini.ReadInteger("b", "Color0", 0), 255);
    EXPECT_EQ(ini.ReadString("b", "Title0", "d"), "d");  // the name part is "Title0 "
}

TEST(MyMemIniFileTest, StringsOfEmptyAndOfOneSection) {
    TMyMemIniFile ini;
    TStringList out;
    // Shows that GetStrings empties its target before filling it.
    out.Add("stale");
    ini.GetStrings(out);
    EXPECT_EQ(out.Count(), 0);
    ini.WriteString("s", "a", "1");
    ini.WriteString("s", "b", "2");
    ini.GetStrings(out);
    EXPECT_EQ(Items(out), (V{"[s]", "a=1", "b=2", ""}));
    ini.EraseSection("S");
    // Erasing a section that does not exist is accepted without an exception.
    ini.EraseSection("missing");
    ini.GetStrings(out);
    EXPECT_EQ(out.Count(), 0);
}

TEST(MyMemIniFileTest, TypedReadersAndWritersAreTheShared) {
    TMyMemIniFile ini;
    ini.WriteBool("s", "b", true);
    ini.WriteInteger("s", "i", -7);
    ini.WriteFloat("s", "f", 0.5);
    EXPECT_EQ(ini.ReadString("s", "b", ""), "1");
    EXPECT_TRUE(ini.ReadBool("s", "b", false));
    EXPECT_EQ(ini.ReadInteger("s", "i", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "f", 0), 0.5);
    TCustomIniFile& base = ini;
    EXPECT_TRUE(base.SectionExists("S"));
    // The exact comparison of keys and the loose one of sections also hold when the object is used
    // through its base class.
    EXPECT_FALSE(base.ValueExists("s", "B"));
}

TEST(MyMemIniFileTest, FilesThatCannotBeReadOrWrittenRaise) {
    test::TempDir dir;
    // A missing file is an empty ini.
    EXPECT_NO_THROW(TMyMemIniFile(dir.file("none.ini")));
    std::filesystem::create_directories(dir.file("folder.ini"));
    EXPECT_THROW(TMyMemIniFile(dir.file("folder.ini")), EInOutError);
    // Opening a FIFO for reading normally waits for a writer, so a plain open would hang the test
    // run here instead of raising.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
    EXPECT_THROW(TMyMemIniFile(dir.file("fifo.ini")), EInOutError);  // and does not block

    // The constructor accepts a path whose folders do not exist, but UpdateFile does not create
    // them and raises.
    TMyMemIniFile ini(dir.file("missing/sub/x.ini"));
    ini.WriteString("s", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EInOutError);
}

TEST(MyMemIniFileTest, UpdateFileReplacesTheFile) {
    test::TempDir dir;
    const std::string path = dir.write("x.ini", "; comment\n[a]\nk = v\n\n\n[b]\n");
    TMyMemIniFile ini(path);
    ini.WriteString("a", "n", "1");
    ini.UpdateFile();
    // The comment is gone, "k = v" has been normalised, the new key follows the old one, and the
    // run of blank lines has shrunk to the single one written after each section.
    EXPECT_EQ(test::ReadWholeFile(path), "[a]\nk=v\nn=1\n\n[b]\n\n");
    ini.Clear();
    ini.UpdateFile();
    EXPECT_EQ(test::ReadWholeFile(path), "");
}

}  // namespace sba
