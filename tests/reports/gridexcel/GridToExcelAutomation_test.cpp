// The automation route of the grid export against a stand-in spreadsheet program registered under
// its ProgID: the CSV it is handed (list separator, quotes, the first column left out, at most 256
// columns), the calls in order, the question above 256 columns, a target in use, a failing Open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dialogs.h"
#include "Grids.h"
#include "PrivateInstallation.h"
#include "Registry.h"
#include "SbaGridToExcel.h"
#include "SbaSettings.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so Calls() on a log that doesn't exist yet is
// an empty list. Binary mode keeps the carriage returns that the tests look for.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at the line feed only: a CRLF line keeps its "\r" at the end, and a final line feed adds
// no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GridToExcelAutomation : public ::testing::Test {
protected:
    void SetUp() override {
        // The lookup goes from the ProgID to the class ID and from there to the module. The ID
        // must equal kStandInClass in SpreadsheetStandIn.cpp, or its DllGetClassObject refuses the
        // class.
        TRegistry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("Excel.Application\\CLSID", true));
        reg.WriteString("", "{7D3B5A10-4C2E-4F8B-9A61-2E5C7B9D0F34}");
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey("CLSID\\{7D3B5A10-4C2E-4F8B-9A61-2E5C7B9D0F34}\\InprocServer32", true));
        reg.WriteString("", SBA_STANDIN_MODULE);
        setenv("SBA_STANDIN_LOG", Log().c_str(), 1);
        unsetenv("SBA_STANDIN_FAIL");
        // The flag outlives the test, so its earlier value is kept for TearDown to put back.
        hidden_ = HideMessages.exchange(false);
    }
    void TearDown() override {
        unsetenv("SBA_STANDIN_LOG");
        unsetenv("SBA_STANDIN_FAIL");
        HideMessages = hidden_;
    }
    // Each text names its own place, so column 2 of row 1 holds "r1c2" and a misplaced cell shows
    // at once.
    void Fill(int cols, int rows) {
        grid_.SetColCount(cols);
        grid_.SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) grid_.SetCell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    std::string Log() const { return install_.Dir.file("standin.log"); }
    std::vector<std::string> Calls() const { return Lines(ReadText(Log())); }
    std::string Out(const std::string& name) const { return install_.Dir.file(name); }
    // The CSV file the program opened, from its Open call.
    std::string OpenedCsv() const {
        // The first Open call counts. The five characters of "open " are cut off, so "open
        // /tmp/a.csv" gives "/tmp/a.csv"; without such a call the result is empty.
        for (const std::string& line : Calls())
            if (line.rfind("open ", 0) == 0) return line.substr(5);
        return std::string();
    }

    test::TPrivateInstallation install_;
    bool hidden_ = false;
    TStringGrid grid_;
    // Keeps a pointer to grid_, which therefore has to be declared before it.
    TSba_GridToExcel export_{&grid_, false};
};

TEST_F(GridToExcelAutomation, TheProgramOpensTheGridAsCsvAndSavesItInItsOwnFormat) {
    struct Case {
        bool skipFirst;
        std::string firstLine;
    } const cases[] = {{false, "\"r0c0\",\"r0c1\",\"r0c2\""}, {true, "\"r0c1\",\"r0c2\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipFirst);
        fs::remove(Log());
        Fill(3, 2);
        grid_.SetCell(1, 1, "Fr\xC3\xBCh");  // written in the ANSI code page
        export_.SkipFirstColumn = c.skipFirst;
        const std::string target = Out(c.skipFirst ? "skip.xls" : "all.xls");
        export_.ExportViaExcel(target, false);
        const std::vector<std::string> written = Lines(ReadText(target));
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[0], c.firstLine + "\r");
        // The two UTF-8 bytes C3 BC have become the single byte FC. With the first column skipped
        // the line starts at that cell.
        EXPECT_EQ(written[1], std::string(c.skipFirst ? "" : "\"r1c0\",") + "\"Fr\xFC" "h\",\"r1c2\"\r");
        const std::string csv = OpenedCsv();
        EXPECT_EQ(fs::path(csv).extension(), ".csv");
        EXPECT_FALSE(fs::exists(csv)) << "the temporary file goes";
        // The whole list is compared, so a missing, added or reordered call fails the test. No
        // "visible" line appears because the file isn't to be opened afterwards.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"create", "workbooks", "open " + csv, "worksheets 1", "activate",
                                                     "saveas " + target + " 43", "displayalerts False", "quit"}));
    }
}

TEST_F(GridToExcelAutomation, AboveTheColumnLimitOnly256GoAndOpeningAfterAsksFirst) {
    Fill(300, 1);
    export_.ExportViaExcel(Out("cut.xls"), false);
    // The columns count from 0, so 256 of them end at r0c255. That text must close the line, and
    // r0c256 must not appear at all.
    EXPECT_EQ(Lines(ReadText(Out("cut.xls")))[0].find("\"r0c256\""), std::string::npos);
    EXPECT_NE(Lines(ReadText(Out("cut.xls")))[0].find(",\"r0c255\"\r"), std::string::npos);

    // Cancel has to come first: the OK pass leaves asked.xls behind, which would break the check
    // that cancelling writes no target.
    for (int32_t answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        // The export before has left a log; it must go for its absence to prove that the program
        // wasn't started.
        fs::remove(Log());
        TSilentMessageSpy spy;
        TScopedModalAnswer reply([answer](const TDialogRequest&) { return answer; });
        export_.ExportViaExcel(Out("asked.xls"), true);
        ASSERT_EQ(spy.Count(), 1u);
        EXPECT_EQ(spy.Calls()[0].Text, kExcelColumnsQuestion);
        if (answer == IDCANCEL) {
            EXPECT_FALSE(fs::exists(Log())) << "the program is never started";
            EXPECT_FALSE(fs::exists(Out("asked.xls")));
        } else {
            EXPECT_TRUE(fs::exists(Out("asked.xls")));
            EXPECT_EQ(Calls().back(), "visible True") << "the program stays open for the user";
        }
    }
}

TEST_F(GridToExcelAutomation, ATargetInUseOrAFailingOpenLeavesNoFileBehind) {
    Fill(2, 2);
    install_.WriteGeneralSettings("[General]\n");
    // Directly and through the route choice: the message alone, and no fallback writes the file.
    for (bool viaChoice : {false, true}) {
        SCOPED_TRACE(viaChoice);
        fs::remove(Log());
        const std::string target = Out("busy.xls");
        std::ofstream(target) << "kept";
        const int fd = ::open(target.c_str(), O_RDWR);
        // An flock lock belongs to the opened file, not to the process, so another open of the
        // target within this same process runs into it. Closing fd after the export lets go of it.
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        TSilentMessageSpy spy;
        if (viaChoice)
            export_.ExportGrid(target, false);
        else
            export_.ExportViaExcel(target, false);
        ::close(fd);
        ASSERT_EQ(spy.Count(), 1u);
        EXPECT_EQ(spy.Calls()[0].Text, kExcelFileInUse);
        EXPECT_EQ(ReadText(target), "kept");
        // Only the direct route is held to leaving the program unstarted; on the way through
        // ExportGrid the log isn't checked.
        if (!viaChoice) {
            EXPECT_FALSE(fs::exists(Log()));
        }
    }
    setenv("SBA_STANDIN_FAIL", "open", 1);
    try {
        export_.ExportViaExcel(Out("failed.xls"), false);
        ADD_FAILURE() << "a failing Open passes on";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("open failed in the stand-in"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(Out("failed.xls")));
    EXPECT_FALSE(fs::exists(OpenedCsv()));
    EXPECT_EQ(Calls().back(), "quit") << "the program is closed after the failure";
}

TEST_F(GridToExcelAutomation, TheExportChoosesTheProgramWhenInstalledAndFallsBackAfterAFailingOpen) {
    Fill(2, 2);
    install_.WriteGeneralSettings("[General]\n");
    // The registration in SetUp makes this true. It is a precondition here, since the cases below
    // are about a program that is found.
    ASSERT_TRUE(TSba_GridToExcel::IsExcelInstalled());
    struct Case {
        const char* fail;  // the stand-in call that fails, or none
        bool ownWriter;    // the file is the own writer's (its BOF record first)
    } const cases[] = {{nullptr, false}, {"open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail ? c.fail : "none");
        fs::remove(Log());
        if (c.fail)
            setenv("SBA_STANDIN_FAIL", c.fail, 1);
        else
            unsetenv("SBA_STANDIN_FAIL");
        const std::string target = Out(c.fail ? "fallback.xls" : "program.xls");
        export_.ExportGrid(target, false);
        const std::string written = ReadText(target);
        ASSERT_GE(written.size(), 2u);
        EXPECT_EQ(written.rfind("\x09\x08", 0) == 0, c.ownWriter) << written.substr(0, 20);
        // This holds in the fallback case too: the own writer steps in only after the program has
        // been started and its Open has failed.
        EXPECT_EQ(Calls().front(), "create") << "the program was asked first";
    }
    unsetenv("SBA_STANDIN_FAIL");
}

}  // namespace
}  // namespace sba
