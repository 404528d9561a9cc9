// The summary page: both flavours of an empty document, the report page's link fields, filter and
// notes, the character-set line, the support files, the text escaping and the failures of writing.
// Each written page is read back by the output checker (libxml2's HTML parser, links followed).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "FileUtils.h"
#include "IniFiles.h"
#include "OutputCheck.h"
#include "RegionalSettings.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// The head as written when the system language calls for no character-set line. Such a line would
// go between the title and the first META line, so this constant does not fit those pages.
const char kHead[] =
    "<html>\r\n"
    "<link href=\"Properties.css\" rel=\"stylesheet\" media=\"screen\">\r\n"
    "<link href=\"adv_properties.css\" rel=\"stylesheet\" media=\"screen\">\r\n"
    "\r\n"
    "<head>\r\n"
    "<title>Analysis Summary Report</title>\r\n"
    "<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\">\r\n"
    "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n"
    "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache\">\r\n"
    "</head>\r\n";
// The spacer row opens a table without closing it; the text that follows in each expected page has
// to take that into account.
const char kSpacer[] =
    "\t\t<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
    "\t\t\t<tr>\r\n"
    "\t\t\t\t<td class=\"sp_10px_row\"></td>\r\n"
    "\t\t\t</tr>\r\n";

// Fixture holding a temporary folder, a manager and one result for the summaries. A null list of
// graph names selects the session page, while a list, even an empty one, selects the report page
// with its filter and notes.
class SummaryPageTest : public ::testing::Test {
protected:
    SummaryPageTest() {
        mgr.SessionFile = dir.file("s.sba");
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir.file("run/run.sbr"));
        // The result is given the address of mgr, so mgr is declared before it and destroyed after
        // it.
        result = std::make_unique<TSba_Result>(ini, "Result0", &mgr);
    }
    ~SummaryPageTest() override { RegionalSettings().Reset(); }
    std::unique_ptr<TSba_SummaryData> Load(const std::string& text) {
        // The name is the same for each call, so a second Load in one test overwrites the first
        // definition.
        dir.write("def.asc", text);
        return std::make_unique<TSba_SummaryData>(result.get(), dir.file("def.asc"));
    }
    // The page written into the folder with the support files beside it, checked by the reader.
    std::string WriteAndCheck(TSba_SummaryData& summary, const TStringList* graphNames) {
        const std::string page = dir.file("out/page.html");
        std::filesystem::create_directories(dir.file("out"));
        summary.WriteHTML(page, graphNames, "IE");
        // The checker follows the links of the page, so the style sheets and the image must lie
        // beside it before CheckOutputs runs.
        summary.CopyHtmlSupportFiles(dir.file("out"));
        check = CheckOutputs(page);
        // Each problem is reported as a failure of its own without stopping, so the caller still
        // gets the page text.
        for (const std::string& e : check.Errors) ADD_FAILURE() << e;
        return test::ReadWholeFile(page);
    }

    // The files the last check read.
    std::string Checked() const {
        std::string names;
        // Folders are cut off and a blank follows each name, so the expected list ends with a
        // blank.
        for (const std::string& f : check.Checked) names += std::filesystem::path(f).filename().string() + " ";
        return names;
    }

    test::TempDir dir;
    TSba_ResultMgr mgr{true};
    std::unique_ptr<TSba_Result> result;
    TOutputCheck check;
};

TEST_F(SummaryPageTest, AnEmptyDocumentGivesTheHeadTheBodyAndTheSpacer) {
    auto summary = Load("");
    // The complete page is compared, so any additional line in an otherwise empty document fails
    // here.
    EXPECT_EQ(WriteAndCheck(*summary, nullptr),
              std::string(kHead) +
                  "<body class=\"main\" bgcolor=\"#ffffff\" topmargin=0 oncontextmenu=\"javascript:return false;\">\r\n" +
                  kSpacer + "\t\t</table>\r\n</body></html>\r\n");
}

TEST_F(SummaryPageTest, TheReportPageOfAnEmptyDocumentShowsTheFilterNoneAndTheNotes) {
    // Notes gives the number of notes, which are then read as Notes0 and Notes1. TableLeft and
    // height reappear in the opening tag below, beside a width of 750 that the section does not
    // set.
    auto summary = Load("[SummaryData]\nNotes=2\nTableLeft=9\nheight=30\n[Notes]\nNotes0=first\nNotes1=a<b&c\n");
    // The list is empty but not null, and that alone turns this into the report page.
    TStringList graphs;
    const std::string page = WriteAndCheck(*summary, &graphs);
    const std::string opening =
        "<table style = \"margin-left: 9;\" width=\"750\" height=\"30\" summary=\"Filters\">\r\n";
    const std::string body = "<body class=\"main\" bgcolor=\"#ffffff\" topmargin=0 leftmargin=1 >\r\n" +
                             std::string(kSpacer) + "\t\t<table>\r\n";
    ASSERT_EQ(page.substr(0, std::string(kHead).size() + body.size()), kHead + body);
    const size_t filter = page.find(opening);
    ASSERT_NE(filter, std::string::npos) << page;
    EXPECT_NE(page.find("\t\t\t\t\t\t<table  border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n", filter), std::string::npos);
    EXPECT_NE(page.find("<b>Filters:&nbsp</b></font><font class=\"VerBl8\">None<br>\r\n"), std::string::npos) << page;
    const size_t br = page.find("\r\n<br>\r\n", filter);
    // The filter table and the notes table open with identical text, so the second is found by
    // searching on from just past the first.
    const size_t notes = page.find(opening, filter + 1);
    ASSERT_NE(notes, std::string::npos);
    // This places the line break between the two tables. It also fails if there is no break, as
    // npos is larger than any position.
    EXPECT_LT(br, notes);
    EXPECT_NE(page.find("\t\t\t\t\t\t\t\t<td valign=\"top\"><font class=\"VerBl8\"><b>Notes:&nbsp</b></font>"
                        "<font class=\"VerBl8\">first<br>\r\n",
                        notes),
              std::string::npos);
    // Only the first note carries the "Notes:" title; the second has an empty title cell. Its
    // special characters must arrive escaped.
    EXPECT_NE(page.find("<td valign=\"top\"><font class=\"VerBl8\"></font><font class=\"VerBl8\">a&lt;b&amp;c<br>"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with("\t\t\t<tr>\r\n\t\t\t\t<td class=\"sp_5px_row\"></td>\r\n\t\t\t</tr>\r\n</table>\r\n"
                               "</body></html>\r\n"));
    // Read back as text, the escapes are undone and the two notes follow each other with a single
    // blank between them.
    EXPECT_NE(PageText(dir.file("out/page.html")).find("first a<b&c"), std::string::npos);
    EXPECT_EQ(Checked(), "page.html Properties.css adv_properties.css dot_trans.gif ");
}

TEST_F(SummaryPageTest, LinkFieldsOnTheReportPagePointAtTheGraphPages) {
    // Builds the section of one link field. The flag becomes DepOnGraphExist, which ties the link
    // to the presence of its graph.
    auto link = [](int j, const std::string& name, const std::string& url, bool graph) {
        return "[Line0_Field" + std::to_string(j) + "]\nFieldType=5\nFieldName=" + name + "\nUrl=" + url +
               "\nDepOnGraphExist=" + (graph ? "1" : "0") + "\nSpacesCount=0\nFontClass=VerBl8\n";
    };
    auto summary = Load("[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=4\nFirstLine=1\nLastLine=1\nNameAsTarget=top\n" +
                        link(0, "Missing", "Absent", true) + link(1, "Top", "#top", false) +
                        link(2, "Third", "gamma", true) + link(3, "Other", "Elsewhere", false));
    TStringList graphs;
    for (const char* g : {"Alpha", "Beta", "Gamma"}) graphs.Add(g);
    // The text is returned without writing a file, so the links need no real targets here.
    const std::string page = summary->GetPageHTML(&graphs, dir.str() + "/", "IE");
    // "Absent" is not among the graph names, so a link that depends on it is left out together
    // with its caption.
    EXPECT_EQ(page.find("Missing"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"#top\" span class=\"VerBl8\">Top</a>"), std::string::npos) << page;
    // The name is matched regardless of case and its position counted from zero: "gamma" finds
    // "Gamma" at index 2, hence Report2.html.
    EXPECT_NE(page.find("<a href=\"Report2.html\" span class=\"VerBl8\">Third</a>"), std::string::npos);
    // This link depends on no graph and its Url is no anchor, so the report page keeps the caption
    // but drops the link.
    EXPECT_NE(page.find("<span class=\"Verbl8\">Other</span>"), std::string::npos);
    EXPECT_EQ(summary->GetLine(0)->GetField(2)->GetLink(), "gamma");  // set back after writing

    // Without a list no link is rewritten or removed, so even "Absent" stays as its Url was given.
    const std::string session = summary->GetPageHTML(nullptr, dir.str() + "/", "IE");
    EXPECT_NE(session.find("<a href=\"Absent\" span class=\"VerBl8\">Missing</a>"), std::string::npos);
    EXPECT_NE(session.find("<a href=\"gamma\""), std::string::npos);
}

TEST_F(SummaryPageTest, TheCharacterSetLineFollowsTheSystemLanguage) {
    struct Case {
        uint16_t language;
        const char* line;
    };
    const Case cases[] = {
        {0x0411, "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=shift_jis\">"},
        {0x0412, "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=ks_c_5601-1987\">"},
        {0x0804, "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=gb2312\">"},
        {0x0404, "<META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=big5\">"},
        {1033, ""},
        {0x0407, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SummaryCharsetLine(c.language), c.line) << c.language;

    // The note holds two Japanese characters and an e-acute in UTF-8. No character set tried below
    // has all three, so each page must show a replacement.
    auto summary = Load("[SummaryData]\nNotes=1\n[Notes]\nNotes0=\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9\n");
    RegionalSettings().SetSystemLanguage("Japanese", 0x0411);
    TStringList graphs;
    const std::string page = WriteAndCheck(*summary, &graphs);
    EXPECT_NE(page.find("<title>Analysis Summary Report</title>\r\n<META HTTP-EQUIV=\"Content-Type\" "
                        "content=\"text/html; charset=shift_jis\">\r\n<META HTTP-EQUIV=\"Expires\""),
              std::string::npos);
    EXPECT_NE(page.find("\x93\xFA\x96\x7B ?<br>"), std::string::npos);  // Shift_JIS; no e-acute in it
    // The checker decodes the page by its declared character set, so the Japanese characters
    // return as UTF-8 while the lost letter stays a question mark.
    EXPECT_NE(PageText(dir.file("out/page.html")).find("\xE6\x97\xA5\xE6\x9C\xAC ?"), std::string::npos);

    RegionalSettings().SetSystemLanguage("English", 1033);
    // The same summary is written again, which shows that the encoding is chosen at writing and
    // not at loading. Each Japanese character now becomes one question mark.
    const std::string english = WriteAndCheck(*summary, &graphs);
    EXPECT_EQ(english.find("charset"), std::string::npos);
    EXPECT_NE(english.find("?? \xE9<br>"), std::string::npos);  // windows-1252 has the e-acute only
}

TEST_F(SummaryPageTest, TheSupportFilesComeFromTheHtmlFolderBesideTheDataDirectory) {
    EXPECT_EQ(SummarySupportSourceDir("/prod/dat/"), "/prod/html/");
    EXPECT_EQ(SummarySupportSourceDir("C:\\Prod\\dat\\"), "C:\\Prod\\html/");
    // The first parent_path merely removes the trailing slash; the second leaves the data folder
    // itself.
    EXPECT_EQ(SummarySupportSourceDir(GetDataPath()),
              std::filesystem::path(GetDataPath()).parent_path().parent_path().string() + "/html/");

    auto summary = Load(
        "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=2\nFirstLine=1\nLastLine=1\n"
        "[Line0_Field0]\nFieldType=4\nFieldName=Logo\nImageLocation=logo.gif\n"
        "[Line0_Field1]\nFieldType=4\nFieldName=Bad\nImageLocation=../outside.gif\n");
    const std::unique_ptr<TStringList> files = summary->GetHtmlSupportFiles();
    // The images come first in the order of their fields, then the three fixed files. The list
    // gives the locations as they were written, including the one that leads out of the folder.
    EXPECT_EQ(files->CommaText(), "logo.gif,../outside.gif,adv_properties.css,Properties.css,dot_trans.gif");

    std::filesystem::create_directories(dir.file("target"));
    // An outdated copy is put there beforehand, so the comparison below also proves that an
    // existing file is overwritten.
    dir.write("target/Properties.css", "old");
    summary->CopyHtmlSupportFiles(dir.file("target"));
    for (const char* name : {"adv_properties.css", "Properties.css", "dot_trans.gif"})
        EXPECT_EQ(test::ReadWholeFile(dir.file(std::string("target/") + name)),
                  test::ReadWholeFile(SummarySupportSourceDir(GetDataPath()) + name))
            << name;
    // Seen from target, "../outside.gif" names this very path, so the copy must not have created
    // it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("outside.gif")));
}

TEST_F(SummaryPageTest, APageThatCannotBeWrittenRaisesAnInputOutputErrorAndALinkIsReplaced) {
    auto summary = Load("");
    std::filesystem::create_directories(dir.file("real"));
    dir.write("real/target.html", "kept");
    std::filesystem::create_symlink(dir.file("real/target.html"), dir.file("link.html"));
    // Opening a FIFO for writing normally waits for a reader. None exists here, so the write has
    // to fail instead of hanging.
    ASSERT_EQ(mkfifo(dir.file("fifo.html").c_str(), 0600), 0);
    // The three paths are a page in a folder that does not exist, the FIFO, and a path that is
    // itself a folder.
    for (const std::string& path : {dir.file("none/page.html"), dir.file("fifo.html"), dir.str()})
        EXPECT_THROW(summary->WriteHTML(path, nullptr, "IE"), EInOutError) << path;
    // The link itself gives way to a regular file. Writing through it would have changed
    // real/target.html, which the last check rules out.
    summary->WriteHTML(dir.file("link.html"), nullptr, "IE");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link.html")));
    EXPECT_TRUE(test::ReadWholeFile(dir.file("link.html")).starts_with("<html>"));
    EXPECT_EQ(test::ReadWholeFile(dir.file("real/target.html")), "kept");

    // The old content is longer than the new page, so any remainder would show after the closing
    // tags.
    dir.write("page.html", std::string(100000, 'x'));
    summary->WriteHTML(dir.file("page.html"), nullptr, "IE");  // an existing page is emptied first
    EXPECT_TRUE(test::ReadWholeFile(dir.file("page.html")).starts_with("<html>\r\n"));
    EXPECT_TRUE(test::ReadWholeFile(dir.file("page.html")).ends_with("</body></html>\r\n"));
}

}  // namespace
}  // namespace sba
