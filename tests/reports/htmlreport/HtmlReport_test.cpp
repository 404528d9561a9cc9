// The HTML report: the frameset, contents, welcome and graph pages, their images and spreadsheets,
// read the way a browser and a spreadsheet reader read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Graphics.h"
#include "FileUtils.h"
#include "ImageEncoding.h"
#include "OutputCheck.h"
#include "PrivateInstallation.h"
#include "ProgressForm.h"
#include "SbaChartView.h"
#include "SbaReportGen.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SpreadsheetReading.h"
#include "SysUtils.h"
#include "ViewsFixture.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Binary mode keeps the "\r\n" pairs that the tests search for. A file that cannot be opened gives
// an empty string, so the search that follows is what fails.
std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A graph window whose answers are the test's; with a chart attached it is a chart view as well.
class TReportView : public TSba_ChartView {
public:
    // With a null owner nothing else frees the view, so whoever creates it has to call Free.
    explicit TReportView(TComponent* owner = nullptr) : TSba_ChartView(owner) {}
    uint8_t Rebuild() override { return 0; }
    bool IsChartReady() override { return Ready; }
    void GetTitle(std::string& text) override { text = Title; }
    void GetTemplateName(std::string& name) override { name = Template; }
    void GetDescription(std::string& text) override { text = Description; }
    void GetDataAsText(TStringList& lines) override {
        for (auto& l : DataText) lines.Add(l);
    }
    // A view without note lines answers null, not an empty list. HasNotes reads its own flag, so a
    // test can have note text without notes drawn in the image, or the reverse.
    TStringList* GetNotes() override { return NotesList.Count() ? &NotesList : nullptr; }
    bool HasNotes() override { return NotesDrawn; }
    // The requested size is recorded before the failure is raised, so even a failing request can
    // be counted. A negative side means the view picks it: -1 for the height gives a bitmap 300
    // high, and a negative width gives 500.
    std::unique_ptr<TGraphic> GetGraphPng(int width, int height) override {
        Sizes.push_back({width, height});
        if (!Failure.empty()) throw Exception(Failure);
        TBitmap bitmap(width < 0 ? 500 : width, height < 0 ? 300 : height);
        return BitmapToPng(bitmap);
    }

    bool Ready = true;
    std::string Title = "Graph", Template = "Template", Description, Failure;
    // Each line is a caption up to the colon, then tabs and the value.
    std::vector<std::string> DataText = {"Title:\t\tLoad"};
    TStringList NotesList;
    bool NotesDrawn = false;
    std::vector<std::pair<int, int>> Sizes;
};

// The fixture owns the views, while the reports are locals of the tests. A report is therefore
// gone before TearDown frees the views its items point to.
class HtmlReportTest : public ::testing::Test {
protected:
    // The general settings are written before any report is made. HideMessages is remembered
    // because the first test switches it, and it is a global that outlives the fixture.
    void SetUp() override {
        install_.CopyShippedData({"GraphPrefix.txt", "META.txt"});
        install_.WriteGeneralSettings("[General]\nExportExcelUsingDevExp=1\n");
        hide_ = HideMessages.load();
    }
    // Puts back the globals that decide image size and logo, so the order of the tests does not
    // matter. A view with a chart attached must have been detached by now, since the chart was a
    // local of the test body.
    void TearDown() override {
        HideMessages = hide_;
        ChartWidth = 780;
        ChartHeight = 480;
        IgnSizeOnGElemnts = true;
        for (TReportView* v : views_) v->Free();
        GetGeneralSettingsIni(true);
    }
    // The reference stays valid until TearDown, because views_ holds pointers and its growth does
    // not move the views themselves.
    TReportView& View(const std::string& title) {
        TReportView* v = Create<TReportView>(nullptr);
        v->Title = title;
        views_.push_back(v);
        return *v;
    }
    // The item is given only the address of the view, so one view may be added several times and
    // stays owned by views_.
    void Add(TSba_ReportGen& report, TReportView& view) { report.AddGraph(std::make_unique<TSba_ReportGenObj>(&view)); }
    std::string Out(const std::string& name) const { return install_.Dir.file(name); }

    test::TPrivateInstallation install_;
    std::vector<TReportView*> views_;
    bool hide_ = false;
};

TEST_F(HtmlReportTest, ReportOfReadyGraphsIsASiteWhosePagesLinksAndImagesAllResolve) {
    TSba_ReportGen report;
    Add(report, View("First <graph> & co"));
    // The view is made not ready first and then added through views_.back(), which is still the
    // same view. It takes position 1 in the report.
    View("Second").Ready = false;
    Add(report, *views_.back());
    Add(report, View("Third"));
    // The handler checks the message and throws again, so that EXPECT_THROW still sees the
    // exception. With three graphs the valid indexes are 0 to 2, which makes 3 the first one
    // refused.
    EXPECT_THROW(
        try { report.GetItem(3); } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Index out of Bounds");
            throw;
        },
        Exception);
    // The graph that is not ready is counted here too. It is left out only when the pages are
    // written.
    EXPECT_EQ(report.GraphNames.Count(), 3);

    // The second pass writes over the output of the first, so this also shows that a report object
    // can be written twice to the same place.
    for (bool silent : {true, false}) {
        HideMessages = silent;
        const std::string frameset = Out("out/Rep.html");
        fs::create_directories(Out("out"));
        ASSERT_TRUE(report.WriteHtmlReport(frameset, false, "IE"));
        const std::string page = ReadFile(frameset);
        EXPECT_NE(page.find("<FRAMESET tilte=\"HTML Report\" border=\"0\" COLS=\"200,*\" frameborder=\"no\" "
                            "framespacing=\"0\">\r\n"),
                  std::string::npos);
        // The pages live in a folder named after the frameset file without its extension: Rep.html
        // refers to Rep/, by relative paths, so the two can be moved together.
        EXPECT_EQ(PageAttributeValues(frameset, "src"),
                  (std::vector<std::string>{"Rep/contents.html", "Rep/top.html", "Rep/summary.html"}));
        const TOutputCheck check = CheckOutputs(frameset);
        EXPECT_TRUE(check.Ok()) << (check.Errors.empty() ? "" : check.Errors[0]);

        const std::string folder = Out("out/Rep/");
        for (const char* support : kHtmlReportSupportFiles) EXPECT_TRUE(fs::exists(folder + support)) << support;
        // A page is numbered by its graph's position in the report, not by a count of pages
        // written. Graph 1 is not ready, so the numbers go 0, 2 and leave a gap.
        EXPECT_TRUE(fs::exists(folder + "Report0.html"));
        EXPECT_FALSE(fs::exists(folder + "Report1.html"));
        EXPECT_TRUE(fs::exists(folder + "Report2.html"));
        // The first href is skipped, and the rest must be the welcome page and then the ready
        // graphs in report order.
        const std::vector<std::string> links = PageAttributeValues(folder + "contents.html", "href");
        EXPECT_EQ(std::vector<std::string>(links.begin() + 1, links.end()),
                  (std::vector<std::string>{"summary.html", "Report0.html", "Report2.html"}));
        const std::string contents = PageText(folder + "contents.html");
        // PageText gives the text as a reader sees it, so the title comes back with its plain "<",
        // ">" and "&". "Second" must not appear between the two others.
        EXPECT_NE(contents.find("Welcome First <graph> & co Third"), std::string::npos) << contents;
        const std::vector<std::string> images = PageAttributeValues(folder + "contents.html", "src");
        // The logo on the contents page depends on HideMessages: qx_logo.jpg when it is set,
        // sb_logo.jpg when it is not.
        EXPECT_EQ(images[0], silent ? "qx_logo.jpg" : "sb_logo.jpg");
        EXPECT_NE(PageText(folder + "summary.html").find("listed on the left side to viewthe HTML version of your "),
                  std::string::npos);
        EXPECT_NE(PageText(folder + "Report0.html").find("First <graph> & co"), std::string::npos);
    }
}

TEST_F(HtmlReportTest, GraphPageHoldsItsImageLegendAndSpreadsheetWithTheGridViewsCells) {
    // The chart is a local and goes away before TearDown frees the view, which is why the test
    // ends by detaching it.
    test::TGridChart chart;
    chart.Data->GranularitySeconds = 1;
    chart.Data->AddInfo(test::MakeXYInfo({0, 1, 2}, {{1, 2, 3}, {4, 5, 6}}));
    TReportView& view = View("Hits per second");
    view.AttachChart(chart.Chart.get());
    // These lines cover the ways a line is split: a caption with tabs before its value, an empty
    // line, a line without a colon, and one whose characters need escaping on both sides of the
    // colon.
    view.DataText = {"Title:\t\tLoad", "", "Elapsed time", "a <b>: \"c\" & d"};
    view.Description = "Hits <per> second";
    view.NotesList.Add("first note");
    view.NotesList.Add("second & last");

    TSba_ReportGen report;
    report.GraphPrefix.Clear();
    // The placeholder name stands in the prefix twice, to show that each occurrence is replaced
    // and not just the first.
    report.GraphPrefix.Add("<html><head><script>open('MyXLS.xls'); open('MyXLS.xls');</script></head><body><table><tr><td><table><tr>");
    // The same view is added four times, so that index 3 exists and matches the name of the page
    // written below.
    for (int i = 0; i < 4; ++i) Add(report, view);
    ASSERT_TRUE(report.GetItem(3).WriteGraphPage(Out("Report3.html")));
    const std::string page = ReadFile(Out("Report3.html"));
    EXPECT_NE(page.find("open('Report3.xls'); open('Report3.xls');"), std::string::npos);
    EXPECT_NE(page.find("\t\t\t\t\t\t\t\t\t<td class=\"text_em\" id=\"SbaTitle\" width=\"120\"><font "
                        "class=\"SummaryHeader\">Title:</font></td>\r\n\t\t\t\t\t\t\t\t\t<td headers=\"SbaTitle\"><font "
                        "class=\"Verbl8\">Load</font></td>"),
              std::string::npos);
    // A line without a colon has no caption. The caption cell gets a non-breaking space, and the
    // whole line becomes the value.
    EXPECT_NE(page.find("id=\"Sba&nbsp\" width=\"120\"><font class=\"SummaryHeader\">&nbsp;</font></td>\r\n\t\t\t\t\t\t\t\t\t"
                        "<td headers=\"Sba&nbsp\"><font class=\"Verbl8\">Elapsed time</font>"),
              std::string::npos);
    EXPECT_NE(page.find("<font class=\"SummaryHeader\">a &lt;b&gt;:</font>"), std::string::npos);
    // The space after the colon is kept in the value, while quotes and ampersands become entities.
    EXPECT_NE(page.find("<font class=\"Verbl8\"> &quot;c&quot; &amp; d</font>"), std::string::npos);
    // The first "<b>" in the page must be the one of the description label. If the "<b>" of the
    // data line went in unescaped, it would come earlier and the positions would differ.
    EXPECT_EQ(page.find("<b>"), page.find("<b>Description: </b>"));
    EXPECT_NE(page.find("Hits &lt;per&gt; second<br>"), std::string::npos);
    EXPECT_NE(page.find("second &amp; last<br>"), std::string::npos);

    // Only a single page was written here, so the test puts the shared files beside it for the
    // page's references to resolve.
    for (const char* support : kHtmlReportSupportFiles)
        fs::copy_file(GetHtmlPath() + support, Out(support), fs::copy_options::overwrite_existing);
    const TOutputCheck check = CheckOutputs(Out("Report3.html"));
    EXPECT_TRUE(check.Ok()) << (check.Errors.empty() ? "" : check.Errors[0]);
    // The graph comes first and its legend second, both named after the page. The icons that
    // follow are shared support files.
    EXPECT_EQ(PageAttributeValues(Out("Report3.html"), "src"),
              (std::vector<std::string>{"Report3.png", "Report3lgn.png", "dot_trans.gif", "ic_help_light.png",
                                        "dot_trans.gif", "ic_info.gif", "dot_trans.gif"}));
    int width = 0, height = 0;
    ASSERT_TRUE(DecodePngFile(Out("Report3lgn.png"), width, height));
    EXPECT_EQ(width, 780);
    ASSERT_TRUE(DecodePngFile(Out("Report3.png"), width, height));
    EXPECT_EQ(width, 780);
    // The view has note lines, but NotesDrawn is false, so the full 780 by 480 is asked for.
    // Having notes does not change the size, drawing them does.
    EXPECT_EQ(height, 480);
    // The first column holds the x values and each series adds a column: x = 0 gives 1 from the
    // first series and 4 from the second, hence the row 0, 1, 4.
    EXPECT_EQ(test::ReadSpreadsheet(Out("Report3.xls")), (Rows{{"Elapsed time", "Msr1", "Msr2"},
                                                                {"0", "1", "4"},
                                                                {"1", "2", "5"},
                                                                {"2", "3", "6"}}));
    view.DetachChart();
}

TEST_F(HtmlReportTest, ImageHeightFollowsTheNotesRuleAndAFailureIsLoggedAndStillListed) {
    // Logging goes to a file in the test's own folder. The end of the test empties the settings
    // and loads them again, so that later tests do not log there.
    install_.Dir.write("windows/RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + Out("settings.log") + "\n");
    LoadLogSettings();
    // The height is left to the view, as -1, only when sizes are to be ignored and the notes are
    // drawn as well. If either is false, the request is 780 by 480. The width is 780 in every
    // case.
    struct Case {
        bool ignoreSize, notesDrawn;
        std::pair<int, int> size;
    } cases[] = {{true, true, {780, -1}}, {false, true, {780, 480}}, {true, false, {780, 480}}};
    for (const Case& c : cases) {
        IgnSizeOnGElemnts = c.ignoreSize;
        TReportView& view = View("Sized");
        view.NotesDrawn = c.notesDrawn;
        TSba_ReportGenObj item(&view);
        ASSERT_TRUE(item.WriteGraphPage(Out("sized.html")));
        // Writing a page asks for the image exactly once. The assertion also guards the index on
        // the next line.
        ASSERT_EQ(view.Sizes.size(), 1u);
        EXPECT_EQ(view.Sizes[0], c.size);
    }

    TSba_ReportGen report;
    Add(report, View("Broken"));
    // The failure is raised inside GetGraphPng, after the page has begun to ask for its image.
    views_.back()->Failure = "no image today";
    Add(report, View("Fine"));
    ASSERT_TRUE(report.WriteHtmlReport(Out("log/Rep.html"), false, "NC"));
    // The exception's message and the line with the number must follow each other directly in the
    // log, with nothing between them.
    EXPECT_NE(ReadFile(Out("settings.log")).find("CreateReportFormatPng no image today\r\nCreateReportFormatPng [350] \r\n"),
              std::string::npos);
    // Four links are the page's first href, the welcome page and the two graphs, so the broken
    // graph is still listed and its page exists.
    EXPECT_EQ(PageAttributeValues(Out("log/Rep/contents.html"), "href").size(), 4u);
    EXPECT_TRUE(fs::exists(Out("log/Rep/Report0.html")));
    install_.Dir.write("windows/RORudozaro80.ini", "");
    LoadLogSettings();
}

TEST_F(HtmlReportTest, RewritingRemovesOnlyTheReportsOwnFilesAndAFolderThatCannotBeMadeRaises) {
    const std::string folder = Out("again/Documents/");
    // Documents.html puts its pages in Documents/, which here already holds a folder, a letter and
    // a file whose name merely starts like a report's.
    fs::create_directories(folder + "keep");
    install_.Dir.write("again/Documents/letter.txt", "mine");
    install_.Dir.write("again/Documents/Report12.xls.bak", "mine");
    {
        TSba_ReportGen report;
        for (int i = 0; i < 3; ++i) Add(report, View("Graph"));
        ASSERT_TRUE(report.WriteHtmlReport(Out("again/Documents.html"), false, "IE"));
        EXPECT_TRUE(fs::exists(folder + "Report2.html"));
        EXPECT_TRUE(fs::exists(folder + "Report2.png"));
    }
    // A new report object knows nothing of the earlier one, so the leftovers have to be recognised
    // by their names. With one graph, pages 1 and 2 of the first run must go.
    TSba_ReportGen smaller;
    Add(smaller, View("Only"));
    ASSERT_TRUE(smaller.WriteHtmlReport(Out("again/Documents.html"), false, "IE"));
    EXPECT_TRUE(fs::exists(folder + "Report0.html"));
    EXPECT_FALSE(fs::exists(folder + "Report1.html"));
    EXPECT_FALSE(fs::exists(folder + "Report2.png"));
    EXPECT_TRUE(fs::is_directory(folder + "keep"));
    EXPECT_EQ(ReadFile(folder + "letter.txt"), "mine");
    // The name matches a report file up to ".xls", but the extra ".bak" makes it someone else's
    // file.
    EXPECT_TRUE(fs::exists(folder + "Report12.xls.bak"));

    {  // A support file missing from the host's folder is named, and nothing is written.
        // This host folder has one support file only, so adv_properties.css is the one reported.
        // SBA_HOME points there just until the end of the block.
        install_.Dir.write("host/html/Properties.css", "body {}");
        test::ScopedEnv home("SBA_HOME", Out("host"));
        TSba_ReportGen report;
        Add(report, View("Graph"));
        // A missing support file gives false and an ErrorText, not an exception. It is noticed
        // before the first write, so neither the frameset nor its folder exists afterwards.
        ASSERT_FALSE(report.WriteHtmlReport(Out("partial/Rep.html"), false, "IE"));
        EXPECT_NE(report.ErrorText.find("The report's support file " + Out("host") + "/html/adv_properties.css is missing"),
                  std::string::npos)
            << report.ErrorText;
        EXPECT_FALSE(fs::exists(Out("partial/Rep.html")));
        EXPECT_FALSE(fs::exists(Out("partial/Rep")));
    }

    // A regular file cannot contain a folder, so creating blocked/Rep fails whatever rights the
    // user has.
    install_.Dir.write("blocked", "a file where the folder's parent should be");
    TSba_ReportGen report;
    Add(report, View("Graph"));
    try {
        report.WriteHtmlReport(Out("blocked/Rep.html"), false, "IE");
        // ADD_FAILURE lets the test go on to the check after the handler, where FAIL would return
        // at once.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // rfind with position 0 tests for a prefix. The rest of the message is the system's
        // reason, which is left open.
        EXPECT_EQ(e.Message().rfind("Cannot create a directory for HTML report " + Out("blocked/Rep") + ": ", 0), 0u)
            << e.Message();
    }
    EXPECT_FALSE(fs::exists(Out("blocked/Rep.html")));
}

}  // namespace
}  // namespace sba
