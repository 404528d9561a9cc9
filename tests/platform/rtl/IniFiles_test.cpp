/*
 * Checks two ini readers with a common base: TIniFile, which works on the disk at each call, and
 * TMemIniFile, which holds the lines in memory until UpdateFile. Cases write text into a temporary
 * directory, act through one of the classes and often compare the whole file afterwards, so the
 * exact layout is part of what is checked. Lookups ignore case unless a switch says otherwise, and
 * text the parser does not use, such as comments and loose lines, has to survive a rewrite.
 */
#include "IniFiles.h"

#include <gtest/gtest.h>

#include <iterator>

#include "TestSupport.h"

namespace sba {

class IniFilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each case, so files of the same name in different cases
    // do not meet.
    test::TempDir dir;
};

TEST_F(IniFilesTest, SectionsAndKeysIgnoreCaseValuesTrimmed) {
    std::string path = dir.write("a.ini", "; comment\r\n[General]\r\n  Name =  Some Value  \r\nCount=12\r\n\r\n[Other]\r\nx=1\r\n");
    TMemIniFile mem(path);
    TIniFile disk(path);
    // Both classes run through the same base interface and must give the same answers.
    for (TCustomIniFile* ini : {static_cast<TCustomIniFile*>(&mem), static_cast<TCustomIniFile*>(&disk)}) {
        EXPECT_EQ(ini->ReadString("GENERAL", "name", "d"), "Some Value");
        EXPECT_EQ(ini->ReadInteger("general", "COUNT", 0), 12);
        EXPECT_EQ(ini->ReadString("General", "missing", "d"), "d");
        EXPECT_EQ(ini->ReadString("Nowhere", "x", "d"), "d");
        EXPECT_TRUE(ini->SectionExists("other"));
        EXPECT_TRUE(ini->ValueExists("OTHER", "X"));
        EXPECT_FALSE(ini->ValueExists("other", "y"));
    }
    // The switch applies to lookups on lines already loaded. Here the key is spelled right and the
    // section name alone makes the lookup fail.
    mem.CaseSensitive = true;
    EXPECT_EQ(mem.ReadString("general", "Name", "d"), "d");
    EXPECT_EQ(mem.ReadString("General", "Name", "d"), "Some Value");
}

// Values kept exactly, blanks and quotes at their ends too, through a file on disk and back.
// The file is read block by block: lines and values that run over a block's end read as the text
// does, and the file reads as its text would through SetText.
TEST_F(IniFilesTest, AFileReadsAsItsTextAlsoWhereLinesRunOverABlock) {
    const std::string longValue(3 << 20, 'v');
    // The lengths put a break at exactly 1 MiB. In the CR LF case, 4 + (1048576 - 5) characters
    // come first, so CR is the last byte of the first MiB and LF the first of the next. In the
    // header case, three characters of "[Sec]" fall before the break and two after it.
    const struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a long value", "[S]\nTitle=  " + longValue + "  \r\nNext=1\n"},
        {"a long comment and key", "[S]\n;" + longValue + "\nk" + longValue + "=x\n[T]\na=b"},
        {"CR LF at a block's end", "[S]\n" + std::string((1 << 20) - 5, ';') + "\r\nz=9\r\n"},
        {"a header at a block's end", std::string((1 << 20) - 3, '\n') + "[Sec]\nk=v\n"},
        {"no line end at the end", "[S]\nlast=" + longValue},
        {"a long preamble", longValue + "\n[S]\nx=1\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("blocks.ini", c.text);
        // Both objects parse the same content, one from the disk and one from a string, so any
        // difference comes from reading in blocks.
        TMemIniFile fromFile(path), fromText;
        fromText.SetText(c.text);
        EXPECT_EQ(fromFile.GetText(), fromText.GetText()) << c.what;
        EXPECT_EQ(fromFile.LineCount(), fromText.LineCount()) << c.what;
    }
    TMemIniFile title(dir.write("title.ini", "[S]\nTitle=  " + longValue + "  \n"));
    EXPECT_EQ(title.ReadString("S", "Title", ""), longValue);
    // The head is cut to the given number of characters, and a default is cut the same way:
    // "default" to "def".
    EXPECT_EQ(title.ReadStringHead("S", "Title", "", 4), "vvvv");
    EXPECT_EQ(title.ReadStringHead("S", "Missing", "default", 3), "def");
    EXPECT_EQ(title.LineCount(), 2u);
}

TEST_F(IniFilesTest, QuotedValuesKeepTheirBlanks) {
    // The values that are themselves quotes, or begin with one, check that writing and reading
    // back neither strips nor adds any.
    const std::string values[] = {" both ", " lead", "trail ", "\tTab", "plain", "", "\"", "\"q\"", "\"open", "a\"b",
                                  "x=y;z ", " [s] "};
    const std::string path = dir.file("q.ini");
    {
        TIniFile ini(path);
        for (size_t i = 0; i < std::size(values); ++i) ini.WriteQuotedString("S", "k" + std::to_string(i), values[i]);
    }
    TMemIniFile read(path);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(read.ReadQuotedString("S", "k" + std::to_string(i), "d"), values[i]) << "[" << values[i] << "]";
    EXPECT_EQ(read.ReadQuotedString("S", "missing", "d"), "d");
    // A value written by hand in quotes; the plain reader sees the quotes.
    TMemIniFile hand;
    // ReadQuotedString removes one pair of quotes and keeps the blanks inside; a value without
    // quotes comes back trimmed.
    hand.SetText("[S]\nPw=\" Canary \"\nUser= plain \n");
    EXPECT_EQ(hand.ReadQuotedString("S", "Pw", ""), " Canary ");
    EXPECT_EQ(hand.ReadString("S", "Pw", ""), "\" Canary \"");
    EXPECT_EQ(hand.ReadQuotedString("S", "User", ""), "plain");
}

TEST_F(IniFilesTest, MissingFileReadsEmpty) {
    TIniFile disk(dir.file("none.ini"));
    TMemIniFile mem(dir.file("none.ini"));
    EXPECT_EQ(disk.ReadString("a", "b", "def"), "def");
    EXPECT_EQ(mem.ReadInteger("a", "b", 7), 7);
    TStringList sections;
    disk.ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
}

TEST_F(IniFilesTest, BooleansIntegersFloats) {
    TMemIniFile ini;
    ini.SetText("[s]\nminus=-1\nzero=0\none=1\nword=true\nhex=0x1F\ndollar=$10\nbad=12x\nempty=\nf=1.5\nfc=2,5\n");
    // A boolean is read as an integer: any number but zero is true, so -1 is true. Text that is no
    // number, the word true included, gives the default, which is why "word" is tried with both.
    struct Case { const char* key; bool def; bool out; } bools[] = {
        {"minus", false, true}, {"zero", true, false}, {"one", false, true}, {"word", false, false},
        {"word", true, true}, {"missing", true, true}, {"empty", true, true}, {"bad", false, false},
    };
    for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("s", c.key, c.def), c.out) << c.key;
    EXPECT_EQ(ini.ReadInteger("s", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("s", "dollar", 0), 16);
    // The number has to fill the whole value. "12x" is not read as 12 but gives the default.
    EXPECT_EQ(ini.ReadInteger("s", "bad", -3), -3);
    EXPECT_EQ(ini.ReadInt64("s", "minus", 0), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "f", 0), 1.5);
    // With the point as decimal separator, "2,5" is no number and the default comes back; naming
    // the comma makes it 2.5.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "fc", 0), 0.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "fc", 0, ','), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "word", 9.5), 9.5);
    ini.WriteBool("s", "b1", true);
    ini.WriteBool("s", "b0", false);
    ini.WriteFloat("s", "w", 0.1);
    ini.WriteInteger("s", "i", -42);
    EXPECT_EQ(ini.ReadString("s", "b1", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "b0", ""), "0");
    EXPECT_EQ(ini.ReadString("s", "w", ""), "0.1");
    EXPECT_EQ(ini.ReadString("s", "i", ""), "-42");
}

TEST_F(IniFilesTest, DiskFileWritesThrough) {
    std::string path = dir.file("w.ini");
    {
        TIniFile ini(path);
        ini.WriteString("Sec", "Key", " v ");
        ini.WriteString("sec", "KEY", "w");  // same key, other case
        ini.WriteString("Two", "a", "b");
        // The second write replaced the value under the key's first spelling, and the blanks round
        // " v " are gone with it. Sections are separated by an empty line.
        EXPECT_EQ(test::ReadWholeFile(path), "[Sec]\nKey=w\n\n[Two]\na=b\n");
        // A second object on the same path: each must see what the other has written, so neither
        // may answer from lines it read earlier.
        TIniFile other(path);
        EXPECT_EQ(other.ReadString("SEC", "key", ""), "w");
        other.DeleteKey("two", "A");
        // The first object sees the other's change on disk.
        EXPECT_EQ(ini.ReadString("Two", "a", "gone"), "gone");
        ini.EraseSection("SEC");
    }
    // Deleting the last key leaves the section's header in place; only EraseSection removes it.
    EXPECT_EQ(test::ReadWholeFile(path), "[Two]\n");
    // Opening a path in a missing directory raises nothing. The error comes with the first write,
    // as the directory is not created.
    TIniFile bad(dir.file("no/such/dir/x.ini"));
    EXPECT_THROW(bad.WriteString("a", "b", "c"), EInOutError);
}

TEST_F(IniFilesTest, MemoryFileKeepsChangesUntilUpdate) {
    std::string path = dir.write("m.ini", "[A]\nk=1\n");
    TMemIniFile ini(path);
    ini.WriteString("A", "k", "2");
    EXPECT_EQ(test::ReadWholeFile(path), "[A]\nk=1\n");
    // The line break is used when the text is written out, so lines loaded with LF are saved with
    // CR LF.
    ini.LineBreak = "\r\n";
    ini.UpdateFile();
    EXPECT_EQ(test::ReadWholeFile(path), "[A]\r\nk=2\r\n");
    TStringList keys, pairs, lines;
    ini.WriteString("A", "z", "9");
    ini.ReadSection("a", keys);
    EXPECT_EQ(keys.CommaText(), "k,z");
    ini.ReadSectionValues("A", pairs);
    EXPECT_EQ(pairs.CommaText(), "k=2,z=9");
    ini.GetStrings(lines);
    EXPECT_EQ(lines.CommaText(), "[A],k=2,z=9");
    // Passing true reloads from the new name. No such file exists, so the object becomes empty,
    // and the lines copied out before are needed to fill it again.
    ini.Rename(dir.file("other.ini"), true);
    EXPECT_FALSE(ini.SectionExists("A"));
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadString("a", "Z", ""), "9");
    ini.Clear();
    EXPECT_EQ(ini.GetText(), "");
}

TEST_F(IniFilesTest, CommentsAndPreambleSurviveRewrite) {
    std::string path = dir.write("c.ini", "top line\n[S]\n; note\nk=v\nlonely\n");
    TIniFile ini(path);
    ini.WriteString("S", "n", "1");
    // An empty line is put between the preamble and the first section, and the new key goes to the
    // section's end. The line without an equals sign stays in the file but is not listed as a key.
    EXPECT_EQ(test::ReadWholeFile(path), "top line\n\n[S]\n; note\nk=v\nlonely\nn=1\n");
    TStringList keys;
    ini.ReadSection("S", keys);
    EXPECT_EQ(keys.CommaText(), "k,n");
}

TEST_F(IniFilesTest, KeyCaseApartFromSectionCase) {
    TMemIniFile ini;
    ini.SetText("[Legend]\nNumColumns=3\n");
    ini.KeyCaseSensitive = true;
    EXPECT_EQ(ini.ReadString("LEGEND", "NumColumns", "d"), "3");
    EXPECT_EQ(ini.ReadString("Legend", "numcolumns", "d"), "d");
    EXPECT_FALSE(ini.ValueExists("legend", "NUMCOLUMNS"));
    // The section is found in spite of its case, but the key differs in case and is added as a
    // second one. The deletion below matches neither spelling and so changes nothing.
    ini.WriteString("legend", "numcolumns", "4");
    ini.DeleteKey("legend", "NUMCOLUMNS");
    EXPECT_EQ(ini.GetText(), "[Legend]\nNumColumns=3\nnumcolumns=4\n");
}

TEST_F(IniFilesTest, ValuesStoredAsWrittenWhenTrimmingIsOff) {
    TMemIniFile ini;
    ini.WriteString("s", "a", "  x ");
    EXPECT_EQ(ini.ReadString("s", "a", ""), "x");
    // Trimming happens when the value is written, so switching it off affects later writes;
    // reading from memory gives back what was stored.
    ini.TrimWrittenValues = false;
    ini.WriteString("s", "a", "  x ");
    EXPECT_EQ(ini.ReadString("s", "a", ""), "  x ");
}

TEST_F(IniFilesTest, RepeatedSectionHeaderStaysItsOwnSection) {
    std::string path = dir.write("r.ini", "[s]\nk=1\n[S]\nk=2\nm=3\n");
    TIniFile ini(path);
    // A lookup stops at the first section whose name matches. Key m stands only in the second one
    // and is not found, and the write below also goes to the first.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "m", "d"), "d");
    ini.WriteString("s", "n", "4");
    EXPECT_EQ(test::ReadWholeFile(path), "[s]\nk=1\nn=4\n\n[S]\nk=2\nm=3\n");
}

TEST_F(IniFilesTest, WriteSectionLinesReplacesASectionInOneWrite) {
    std::string path = dir.write("w.ini", "[a]\nx=1\n[b]\ny=2\n[c]\nz=3\n");
    TIniFile ini(path);
    TStringList lines;
    lines.Add("k = v");
    lines.Add("free text");
    // The section keeps its place and its header's spelling "[b]" though it is named "B" here. Its
    // old lines are all replaced, and the new ones are stored as given, even one that is no key.
    ini.WriteSectionLines("B", lines);
    EXPECT_EQ(test::ReadWholeFile(path), "[a]\nx=1\n\n[b]\nk = v\nfree text\n\n[c]\nz=3\n");
    // An empty list still creates the section, with its header alone.
    ini.WriteSectionLines("d", TStringList());
    EXPECT_TRUE(ini.SectionExists("d"));
    EXPECT_EQ(TIniFile(path).ReadString("b", "k", ""), "v");  // read back from the file, trimmed
}

}  // namespace sba
