// The grid export: the own writer's bytes, the choice of route by the settings, and the workbook
// read back through openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "Grids.h"
#include "OutputFile.h"
#include "PrivateInstallation.h"
#include "RegionalSettings.h"
#include "SbaGridToExcel.h"
#include "SbaOS.h"
#include "SpreadsheetReading.h"
#include "SysUtils.h"

namespace sba {
namespace {

using Bytes = std::vector<unsigned char>;
using Rows = std::vector<std::vector<std::string>>;

Bytes ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the expected record by hand: type 4, the body length, row, column, three zero bytes, the
// text length and the text, with two-byte numbers low byte first. The body is 8 bytes plus the
// text, so "ab" gives 0x0A and 14 bytes in all. The upper length byte is fixed at 0, which limits
// the helper to texts of 247 bytes.
Bytes Label(uint16_t row, uint16_t col, const std::string& bytes) {
    Bytes b = {0x04, 0x00, static_cast<unsigned char>(8 + bytes.size()), 0x00,
               static_cast<unsigned char>(row & 0xFF), static_cast<unsigned char>(row >> 8),
               static_cast<unsigned char>(col & 0xFF), static_cast<unsigned char>(col >> 8),
               0x00, 0x00, 0x00, static_cast<unsigned char>(bytes.size())};
    for (char c : bytes) b.push_back(static_cast<unsigned char>(c));
    return b;
}

// Twelve bytes: a two-byte type, the body length 8 and the body. The records below follow the same
// pattern.
const Bytes kBof = {0x09, 0x08, 0x08, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
// Fourteen bytes, whose body stays zero whatever the size of the grid. Together with kBof this
// puts the first label at offset 26, the number the tests use for indexing.
const Bytes kDimensions = {0x00, 0x02, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Texts by rows; the grid takes the widest row's column count.
void Fill(TStringGrid& grid, const Rows& rows) {
    size_t cols = 0;
    for (auto& r : rows) cols = std::max(cols, r.size());
    grid.SetColCount(static_cast<int>(cols));
    grid.SetRowCount(static_cast<int>(rows.size()));
    // Cells past the end of a shorter row are not set here, so the tests write "" where a cell has
    // to be empty.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) grid.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
}

class GridToExcelTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_.WriteGeneralSettings("[General]\n");
        TShellHooks hooks;
        // Records the file instead of opening it, so opened_ tells which exports went on to open
        // their result.
        hooks.Open = [this](const std::string& file, const std::string&, const std::string&) {
            opened_.push_back(file);
            return 42;
        };
        SetShellHooks(hooks);
    }
    void TearDown() override {
        // The hook captures this fixture and must be gone before the fixture is destroyed.
        SetShellHooks({});
        GetGeneralSettingsIni(true);
    }
    std::string Out(const std::string& name) const { return install_.Dir.file(name); }

    test::TPrivateInstallation install_;
    TStringGrid grid_;
    std::vector<std::string> opened_;
};

TEST_F(GridToExcelTest, OwnWriterWritesBofDimensionsOneLabelPerTextAndEof) {
    Fill(grid_, {{"a", "b"}, {"c", ""}, {"e", "f"}});
    for (bool skipFirst : {false, true}) {  // the own writer always writes the first column
        TSba_GridToExcel exporter(&grid_, skipFirst);
        exporter.ExportAsBiff(Out("three.xls"), false);
        // The empty text in row 1, column 1 gets no record, so six cells give five labels. Both
        // passes expect the same bytes.
        EXPECT_EQ(ReadBytes(Out("three.xls")),
                  Join({kBof, kDimensions, Label(0, 0, "a"), Label(0, 1, "b"), Label(1, 0, "c"), Label(2, 0, "e"),
                        Label(2, 1, "f"), kEof}));
    }
    Fill(grid_, {{"ab"}});
    TSba_GridToExcel(&grid_, false).ExportAsBiff(Out("ab.xls"), false);
    const Bytes ab = ReadBytes(Out("ab.xls"));
    // Cuts off the 26 bytes before the label and the 4 of kEof. The record is spelled out here so
    // that the Label helper is itself checked against fixed bytes.
    EXPECT_EQ(Bytes(ab.begin() + 26, ab.end() - 4),
              (Bytes{0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'a', 'b'}));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(GridToExcelTest, OwnWriterCutsLongTextsAtACharacterAndLeavesOutCellsPastItsLimits) {
    struct Case {
        uint16_t language;
        std::string text;
        // The length expected after conversion to the code page, not the length of the UTF-8 text.
        size_t bytes;
    };
    std::string kana;
    for (int i = 0; i < 200; ++i) kana += "\xE3\x81\x82";  // two bytes each in code page 932
    const Case cases[] = {
        {0x0409, std::string(300, 'x'), 255},
        {0x0409, "caf\xC3\xA9", 4},   // one byte in code page 1252
        {0x0411, "aa" + kana, 254},  // 2 + 126 double-byte characters: the 127th would pass 255
    };
    for (const Case& c : cases) {
        // The system language decides the code page of the written texts: 932 for 0x0411 and 1252
        // for 0x0409.
        RegionalSettings().SetSystemLanguage(c.language == 0x0411 ? "Japanese" : "English", c.language);
        Fill(grid_, {{c.text}});
        TSba_GridToExcel(&grid_, false).ExportAsBiff(Out("long.xls"), false);
        const Bytes b = ReadBytes(Out("long.xls"));
        // The 12 is a label's size without its text. For the 300 x's this makes 12 + 14 + 12 + 255
        // + 4 = 297 bytes.
        ASSERT_EQ(b.size(), kBof.size() + kDimensions.size() + 12 + c.bytes + kEof.size()) << c.text.size();
        EXPECT_EQ(b[26 + 11], c.bytes);
        // A text of 255 bytes gives a body of 263, or 0x0107, so the length needs its upper byte
        // as well: 07 first, then 01.
        EXPECT_EQ(b[26 + 2] | (b[26 + 3] << 8), static_cast<int>(8 + c.bytes));
    }
    // The regional settings are shared, so a language left set would reach the tests that follow.
    RegionalSettings().Reset();

    grid_.SetColCount(1);
    // Row numbers in a label have 16 bits, so 65535 is the last one that fits. Row 65536 would
    // wrap round to 0 and has to be left out.
    grid_.SetRowCount(65538);
    grid_.SetCell(0, 0, "first");
    grid_.SetCell(0, 65535, "last");
    grid_.SetCell(0, 65536, "beyond");
    TSba_GridToExcel(&grid_, false).ExportAsBiff(Out("tall.xls"), false);
    const Bytes tall = ReadBytes(Out("tall.xls"));
    // Just two labels are there, "first" with 12 + 5 bytes and "last" with 12 + 4; "beyond" adds
    // nothing.
    EXPECT_EQ(tall.size(), kBof.size() + kDimensions.size() + (12 + 5) + (12 + 4) + kEof.size());
    EXPECT_EQ(Bytes(tall.end() - 4 - 16, tall.end() - 4), Label(65535, 0, "last"));
}

TEST_F(GridToExcelTest, SettingChoosesTheWorkbookWhoseRowsReadBackWithCaptionsFirst) {
    Fill(grid_, {{"Time", "Load", "Name"}, {"1", "2.5", "a&b <c>"}, {"2", "", "\xC3\xA9t\xC3\xA9"}});
    install_.WriteGeneralSettings("[General]\nExportExcelUsingDevExp=1\n");
    TSba_GridToExcel(&grid_, false).ExportGrid(Out("book.xls"), true);
    // The workbook is a zip package in spite of its .xls name, and those begin with "PK". The own
    // writer's files begin with 0x09.
    EXPECT_EQ(ReadBytes(Out("book.xls"))[0], 'P');
    EXPECT_EQ(test::ReadSpreadsheet(Out("book.xls")),
              (Rows{{"Time", "Load", "Name"}, {"1", "2.5", "a&b <c>"}, {"2", "", "\xC3\xA9t\xC3\xA9"}}));
    EXPECT_EQ(opened_, std::vector<std::string>{Out("book.xls")});

    // Unlike the own writer, the workbook route does leave out the first column.
    TSba_GridToExcel skipping(&grid_, true);
    skipping.ExportGrid(Out("skip.xls"), false);
    EXPECT_EQ(test::ReadSpreadsheet(Out("skip.xls")), (Rows{{"Load", "Name"}, {"2.5", "a&b <c>"}, {"", "\xC3\xA9t\xC3\xA9"}}));
}

TEST_F(GridToExcelTest, WorkbookCellsThatReadAsNumbersAreNumberCellsAndEveryOtherTextStaysText) {
    install_.WriteGeneralSettings("[General]\nExportExcelUsingDevExp=1\n");
    // The same text can change its kind with the separators: "1,5" is the number 1.5 when the
    // comma is the decimal point, but stays text when the comma separates thousands, because no
    // group of three digits follows it. "1e999" is too large for a double and stays text, and
    // "=1+2" must not turn into a formula.
    const struct Case {
        const char* text;
        const char* separators;  // the decimal point and the thousands separator
        const char* kind;
        const char* back;  // the cell as the reader gives it
    } cases[] = {
        {"2.915", ".,", "n", "2.915"},      {"-3", ".,", "n", "-3"},           {"+5", ".,", "n", "5"},
        {"1e5", ".,", "n", "100000"},       {".5", ".,", "n", "0.5"},          {"1,5", ",.", "n", "1.5"},
        {"1,234.57", ".,", "n", "1234.57"}, {"-1,234,567", ".,", "n", "-1234567"}, {"1.234,5", ",.", "n", "1234.5"},
        {"1,5", ".,", "s", "1,5"},          {"12,34", ".,", "s", "12,34"},     {"1234,567", ".,", "s", "1234,567"},
        {",123", ".,", "s", ",123"},        {"2.5", ",.", "s", "2.5"},          {"=1+2", ".,", "s", "=1+2"},
        {"+", ".,", "s", "+"},              {"-", ".,", "s", "-"},             {"-2+3", ".,", "s", "-2+3"},
        {"@SUM(A1)", ".,", "s", "@SUM(A1)"}, {"=HYPERLINK(\"x\")", ".,", "s", "=HYPERLINK(\"x\")"},
        {"inf", ".,", "s", "inf"},          {"nan", ".,", "s", "nan"},         {"0x10", ".,", "s", "0x10"},
        {"00:01:30", ".,", "s", "00:01:30"}, {"1e999", ".,", "s", "1e999"},    {"trans_1", ".,", "s", "trans_1"},
    };
    for (const Case& c : cases) {
        RegionalSettings().SetDecimalSeparator(c.separators[0]);
        RegionalSettings().SetThousandSeparator(c.separators[1]);
        // "2015" would read as a number, so it shows that the caption row is exempt from the
        // conversion.
        Fill(grid_, {{"2015", "Name"}, {c.text, "x"}});  // captions stay texts
        TSba_GridToExcel(&grid_, false).ExportGrid(Out("kinds.xls"), false);
        // With true as its second argument the reader gives the kind of each cell instead of its
        // value, so the file is read twice to check both.
        EXPECT_EQ(test::ReadSpreadsheet(Out("kinds.xls"), true), (Rows{{"s", "s"}, {c.kind, "s"}})) << c.text;
        EXPECT_EQ(test::ReadSpreadsheet(Out("kinds.xls")), (Rows{{"2015", "Name"}, {c.back, "x"}})) << c.text;
    }
    RegionalSettings().Reset();
}

TEST_F(GridToExcelTest, WithoutTheSettingOrAfterAWorkbookFailureTheOwnWriterServes) {
    Fill(grid_, {{"Caption"}, {"value"}});
    const Rows expected = {{"Caption"}, {"value"}};
    // A missing setting and a 0 have to lead to the same route.
    for (const char* settings : {"[General]\n", "[General]\nExportExcelUsingDevExp=0\n"}) {
        install_.WriteGeneralSettings(settings);
        TSba_GridToExcel(&grid_, false).ExportGrid(Out("own.xls"), false);
        EXPECT_EQ(ReadBytes(Out("own.xls"))[0], 0x09) << settings;
        EXPECT_EQ(test::ReadSpreadsheet(Out("own.xls")), expected);
    }
    install_.WriteGeneralSettings("[General]\nExportExcelUsingDevExp=1\n");
    // The workbook fails on this text, and the own writer then takes over and cuts it to 255
    // bytes. The shortened text in the file is thus the proof of the fallback.
    grid_.SetCell(0, 1, std::string(40000, 'v'));  // beyond a workbook cell's limit
    TSba_GridToExcel(&grid_, false).ExportGrid(Out("fallback.xls"), false);
    const Rows back = test::ReadSpreadsheet(Out("fallback.xls"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1][0], std::string(255, 'v'));
}

TEST_F(GridToExcelTest, ALinkInTheTargetsPlaceIsReplacedAndAFolderOrPipeRefusedOnEveryRoute) {
    Fill(grid_, {{"a"}});
    const std::string victim = install_.Dir.write("victim.txt", "keep");
    std::filesystem::create_directory(Out("folder.xls"));
    // Opening a pipe for writing normally waits for a reader. There is none here, so an export
    // that simply opened the target would hang instead of throwing.
    ASSERT_EQ(mkfifo(Out("fifo.xls").c_str(), 0600), 0);
    for (const char* settings : {"[General]\n", "[General]\nExportExcelUsingDevExp=1\n"}) {
        install_.WriteGeneralSettings(settings);
        // The pass before has put a regular file here, and create_symlink fails on a name that
        // exists.
        std::filesystem::remove(Out("link.xls"));
        std::filesystem::create_symlink(victim, Out("link.xls"));
        TSba_GridToExcel(&grid_, false).ExportGrid(Out("link.xls"), false);
        // symlink_status looks at the entry itself. A plain status would follow a link to
        // victim.txt and report a regular file even if the link were still there.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Out("link.xls")))) << settings;
        EXPECT_EQ(test::ReadSpreadsheet(Out("link.xls")), Rows{{"a"}}) << settings;
        for (const char* name : {"folder.xls", "fifo.xls"})
            EXPECT_THROW(TSba_GridToExcel(&grid_, false).ExportGrid(Out(name), true), EOutputError) << name;
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    // The refused exports asked for opening afterwards, so this also shows that the exception
    // comes before the shell is called.
    EXPECT_TRUE(opened_.empty());
    EXPECT_THROW(TSba_GridToExcel(&grid_, false).ExportAsBiff(Out("missing/x.xls"), false), EOutputError);
    // Goes through the top level of the test folder after both the successful and the refused
    // exports; a name with a leading dot counts as a leftover.
    for (const auto& e : std::filesystem::directory_iterator(install_.Dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a new file left behind: " << e.path();
}

}  // namespace
}  // namespace sba
