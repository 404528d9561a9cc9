// The main window's session save, close and report over a session file database of two results
// and graph windows over in-memory charts.
#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AnalysisDatabaseConfig.h"
#include "Dialogs.h"
#include "IniFiles.h"
#include "MainWindowFixture.h"
#include "MainWindowSession.h"
#include "PrivateInstallation.h"
#include "SbSummaryForm.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "TestSupport.h"
#include "WaitDialog.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// A test-management connection that records its uploads.
class TRecordingConnection : public ITestManagementConnection {
public:
    bool Connected() override { return IsConnected; }
    void Upload(int32_t firstId, int32_t secondId, const std::string& mask, int32_t, const std::string& rootDir,
                int32_t) override {
        // The call is recorded before the throw, so a test that sets Error can still count the
        // upload that failed.
        Uploads.push_back(std::to_string(firstId) + "," + std::to_string(secondId) + " " + mask + " " + rootDir);
        if (!Error.empty()) throw Exception("upload failed");
    }
    // Hands back the same text that makes Upload throw. The exception itself says "upload failed",
    // so a test can tell from the dialog which of the two texts was shown.
    void LastError(int32_t& code, std::string& text) override { code = 5, text = Error; }
    bool IsConnected = true;
    // Empty lets uploads succeed; any other text makes each Upload throw after recording itself.
    std::string Error;
    std::vector<std::string> Uploads;
};

// Each test starts with two loaded results, Result0 and Result1, and a main window without tabs.
// Tests add tabs through F.AddGraph and AddSummary, then run the session functions on F.Main and
// look at the files in Folder().
class MainWindowSessionTest : public ::testing::Test {
protected:
    MainWindowSessionTest() {
        fs::create_directories(Folder());
        for (const char* name : {"adv_properties.css", "Properties.css", "dot_trans.gif"})
            Install.Dir.write(std::string("html/") + name, name);
        // The database and the session file share the folder and the base name "Run". The save
        // tests rely on that base name, for example when the summary page becomes Run.html.
        Mgr.DBConfig = test::FreshAnalysisDatabase(false, Server, "", Folder() + "Run.mdb", Folder() + "Run.sba");
        Mgr.SessionFile = Folder() + "Run.sba";
        {
            // The inner block destroys this data module before Mgr loads its results from the same
            // database configuration.
            TSba_DatabaseDataModule db(Mgr.DBConfig);
            EXPECT_TRUE(db.Connect(false));
            db.Connection().Execute("INSERT INTO [Result] ([Result ID], [Scenario Name], [Result Name], [Time Zone], "
                                    "[Start Time], [Stop Time]) VALUES (0, 'scenario', 'Result0.lrr', 0, 0, 100)");
        }
        // The section name doubles as the result's name and its .lrr file name. The paths are only
        // named here, and LoadResult must still return a result for each.
        for (const char* section : {"Result0", "Result1"}) {
            TMemIniFile ini;
            ini.WriteString(section, "ResultPath", Install.Dir.file(std::string("runs/") + section + ".lrr"));
            EXPECT_NE(Mgr.LoadResult(ini, section), nullptr);
        }
        // The window only borrows Mgr, so Mgr has to outlive it; the member order below sees to
        // that.
        F.Main.ResultMgr = &Mgr;
        InstallSessionServices(F.Main);
        // Set again for every test, so a value left behind by an earlier one cannot carry over.
        HideMessages = false;
    }
    // The tabs go before the database closes, while the results they show are still loaded. Only
    // then are the members destroyed, in reverse order of declaration.
    ~MainWindowSessionTest() override {
        F.CloseTabs();
        Mgr.CloseDatabase();
    }
    // Ends in a slash, so callers append a file name directly.
    std::string Folder() const { return Install.Dir.file("session/Run") + "/"; }
    bool Exists(const std::string& name) const { return fs::exists(Folder() + name); }
    // The summary viewer as the summary tab, its document read from Definition.
    TSbSummaryForm* AddSummary(const std::string& definition = "no.asc") {
        auto* viewer = Create<TSbSummaryForm>(F.Main.Form);
        viewer->SetSummaryDocument(std::make_unique<TSba_SummaryData>(Mgr.GetFirstResult(), Install.Dir.file(definition)));
        F.Main.SummaryViewer = viewer;
        // The marker is the viewer's address as an integer. The sheet carries the same number in
        // its Tag, which ties the tab to the summary.
        F.Main.SummaryMarker = reinterpret_cast<intptr_t>(viewer);
        auto* sheet = Create<TTabSheet>(F.Main.Form);
        sheet->Tag = F.Main.SummaryMarker;
        sheet->SetPageControl(F.Main.GraphsPages);
        F.Main.GraphsTreeView->AddChild(F.Main.GraphsRoot(), "Summary Report", sheet);
        // The summary goes to the front of the view list even when graphs were added earlier, as
        // in ReportSummaryLinksFollowTheCaller.
        F.Main.GraphViews.insert(F.Main.GraphViews.begin(), viewer);
        return viewer;
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before the result manager it points to, and the installation folder goes last.
    test::TPrivateInstallation Install;
    TAdoConnection Server;
    TSba_ResultMgr Mgr{true};
    test::TMainWindowFixture F;
};

TEST_F(MainWindowSessionTest, SaveWritesOneFilePerTabAndDropsTheRest) {
    // Five old pairs, numbered 0 to 4, meet three tabs. Pairs 0 to 2 must be rewritten, and 3 and
    // 4 must be deleted.
    for (int j = 0; j < 5; ++j)
        for (const char* ext : {".def", ".cfg"}) Install.Dir.write("session/Run/Result0_Graph" + std::to_string(j) + ext, "old");
    F.AddGraph("A");
    F.AddGraph("Hidden", false);
    F.AddGraph("C");
    F.Main.GraphsPages->SetActivePageIndex(0);
    // All three flags are raised so that the last check proves the save clears each of them.
    F.Main.SessionModified = F.Main.GraphsChanged = F.Main.NotesModified = true;
    SaveWorkspace(&F.Main);

    const struct {
        const char* Title;
        bool Visible;
        bool Active;
    } graphs[] = {{"A", true, true}, {"Hidden", false, false}, {"C", true, false}};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const std::string def = Folder() + "Result0_Graph" + std::to_string(j) + ".def";
        TMemIniFile ini(def);
        // The default is the opposite of the expected value, so a missing key fails the check. For
        // "A", which should read true, an absent "Visible" would read false.
        EXPECT_EQ(ini.ReadBool("TabSheet", "Visible", !graphs[j].Visible), graphs[j].Visible);
        EXPECT_EQ(ini.ReadBool("TabSheet", "ActivePage", !graphs[j].Active), graphs[j].Active);
        EXPECT_EQ(ini.ReadString("BasicInfo", "Title", ""), graphs[j].Title);
        EXPECT_TRUE(ini.SectionExists("MoreUiInfos"));
        EXPECT_TRUE(Exists("Result0_Graph" + std::to_string(j) + ".cfg"));
    }
    for (const char* gone : {"Result0_Graph3.def", "Result0_Graph3.cfg", "Result0_Graph4.def", "Result0_Graph4.cfg"})
        EXPECT_FALSE(Exists(gone)) << gone;
    TMemIniFile session(Mgr.SessionFile);
    // The hidden tab counts too, hence 3. The default of -1 keeps a missing key apart from the
    // real 0 that Result1 must have.
    EXPECT_EQ(session.ReadInteger("Result0", "NumGraphs", -1), 3);
    EXPECT_EQ(session.ReadInteger("Result1", "NumGraphs", -1), 0);
    EXPECT_EQ(session.ReadInteger("Workspace", "NumResults", -1), 2);
    EXPECT_NE(session.ReadString("Result1", "ResultPath", ""), "");
    for (const auto& chart : F.Charts) EXPECT_TRUE(chart->GetSaved());
    EXPECT_FALSE(F.Main.SessionModified || F.Main.GraphsChanged || F.Main.NotesModified);
}

TEST_F(MainWindowSessionTest, SaveMovesTheSummaryPageBesideTheSessionFile) {
    TSbSummaryForm* viewer = AddSummary();
    // The page starts outside the session folder. Saving must point PageFile at the session file's
    // own path with the extension .html, and put the definition and the page's assets next to it.
    viewer->PageFile = Install.Dir.file("elsewhere/Old.html");
    F.AddGraph("A");
    SaveWorkspace(&F.Main);
    EXPECT_EQ(viewer->PageFile, Folder() + "Run.html");
    for (const char* name : {"Run.html", "Run.asc", "Properties.css", "dot_trans.gif"}) EXPECT_TRUE(Exists(name)) << name;
    // The summary is no graph file.
    EXPECT_FALSE(Exists("Result0_Graph1.def"));
}

TEST_F(MainWindowSessionTest, SaveUploadsWhenConnected) {
    TRecordingConnection connection;
    F.Main.TestManagement = &connection;
    F.AddGraph("A");
    SaveWorkspace(&F.Main);
    EXPECT_TRUE(connection.Uploads.empty());  // no test id
    // The first save was connected but had no ids, so it uploaded nothing. With both ids set, the
    // next one must upload exactly once.
    F.Main.TestManagementIds[0] = 4;
    F.Main.TestManagementIds[1] = 9;
    connection.Error = "server gone";
    std::vector<std::string> shown;
    // Answers every dialog with OK and keeps its text, so the test does not stop at the upload
    // error.
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t { return shown.push_back(r.Text), IDOK; });
    SaveWorkspace(&F.Main);
    ASSERT_EQ(connection.Uploads.size(), 1u);
    // The session file lies in <install>/session/Run/, so going two folders up from there gives
    // the installation folder as the root.
    EXPECT_EQ(connection.Uploads[0], "4,9 -r Data\\*.* " + Install.Dir.str() + "/");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "server gone"), shown.end());
    // The save itself is complete.
    EXPECT_TRUE(Exists("Result0_Graph0.def"));
    // The file name, its folder and the folder above are cut off: "/a/b/Run/Run.sba" loses
    // Run.sba, Run and b. A path with backslashes keeps them inside, but the result still ends in
    // a forward slash.
    EXPECT_EQ(TestManagementRootDir("/a/b/Run/Run.sba"), "/a/");
    EXPECT_EQ(TestManagementRootDir("C:\\a\\b\\Run\\Run.sba"), "C:\\a/");
}

TEST_F(MainWindowSessionTest, AFailedSaveKeepsTheSessionModified) {
    F.AddGraph("A");
    F.Main.SessionModified = true;
    F.Main.NotesModified = true;
    const std::string sessionFile = Mgr.SessionFile;
    Mgr.SessionFile = Install.Dir.file("missing/Run.sba");  // a folder that is not there
    EXPECT_THROW(SaveWorkspace(&F.Main), std::exception);
    // The path is put back before the checks, so the second save below writes to a folder that
    // exists.
    Mgr.SessionFile = sessionFile;
    EXPECT_TRUE(F.Main.SessionModified);
    // Unlike the other two flags, this one is not set by hand in this test, yet it must also be up
    // after the failure.
    EXPECT_TRUE(F.Main.GraphsChanged);
    EXPECT_TRUE(F.Main.NotesModified);
    // The exception must not leave the wait dialog on screen. No dialog at all passes as well.
    EXPECT_TRUE(!WaitDialog() || !WaitDialog()->Visible);
    // The next save that works clears them.
    SaveWorkspace(&F.Main);
    EXPECT_FALSE(F.Main.SessionModified);
    EXPECT_FALSE(F.Main.NotesModified);
}

TEST_F(MainWindowSessionTest, CloseSessionLeavesNothingOpen) {
    AddSummary();
    F.AddGraph("A");
    F.AddGraph("B", false);
    F.Main.TestManagementIds[0] = 1;
    F.Main.TestManagementIds[1] = 2;
    // A node unrelated to any tab, to show that closing empties this tree too.
    F.Main.BreakdownUITree->Add("left over");
    CloseSession(&F.Main, false);
    EXPECT_EQ(F.Main.GraphsPages->PageCount(), 0);
    EXPECT_EQ(F.Main.GraphsTreeView->Count(), 0);
    EXPECT_EQ(F.Main.SummaryViewer, nullptr);
    EXPECT_EQ(F.Main.SummaryMarker, -1);
    EXPECT_EQ(F.Main.TestManagementIds[0], -1);
    EXPECT_EQ(F.Main.TestManagementIds[1], -1);
    EXPECT_EQ(F.Main.BreakdownUITree->Count(), 0);
    EXPECT_TRUE(F.Main.GraphViews.empty());
    // Closing the session takes away the views but keeps both results loaded, unlike the reload
    // notification tested next.
    EXPECT_EQ(Mgr.GetCount(), 2);
    // Closing again with no tabs and no summary must be harmless.
    EXPECT_NO_THROW(CloseSession(&F.Main, false));
}

TEST_F(MainWindowSessionTest, ReloadByNotificationDropsEveryResult) {
    F.AddGraph("A");
    // This path goes further than CloseSession: the tabs close and the result count drops from 2
    // to 0.
    NotifyMainForm(&F.Main, 1);
    EXPECT_EQ(F.Main.GraphsPages->PageCount(), 0);
    EXPECT_EQ(Mgr.GetCount(), 0);
    EXPECT_TRUE(Mgr.IsSummaryData);
}

// The report's pages parse, and every local link of the contents page resolves.
void ExpectReadableReport(const std::string& file) {
    // The pages live in a folder named like the report without its extension: "x/Report.htm" has
    // them in "x/Report/".
    const std::string folder = file.substr(0, file.rfind('.')) + "/";
    // A fatal assertion in a helper leaves only the helper; the calling test runs on, marked as
    // failed.
    ASSERT_TRUE(fs::exists(folder + "contents.html"));
    htmlDocPtr doc = htmlReadFile((folder + "contents.html").c_str(), nullptr, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    ASSERT_NE(doc, nullptr);
    int links = 0;
    // Walks the tree without recursion. Each stack entry stands for a node and all its later
    // siblings: the inner loop follows the siblings and pushes each one's first child. A null root
    // simply ends the loop.
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr n = todo.back();
        todo.pop_back();
        for (; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST "a") == 0)
                if (xmlChar* href = xmlGetProp(n, BAD_CAST "href")) {
                    // xmlGetProp returns a copy that the caller must free, so the text is moved
                    // into a string first.
                    const std::string target = reinterpret_cast<const char*>(href);
                    xmlFree(href);
                    // A colon means a target with a scheme, such as "mailto:", and a leading '#'
                    // stays on the page; neither names a file here. Indexing an empty string is
                    // fine, as target[0] then gives a null character.
                    if (target.find(':') == std::string::npos && target[0] != '#') {
                        ++links;
                        // The fragment is cut before the lookup, so "Report0.html#top" checks
                        // Report0.html. Without a '#', find gives npos and the whole target is
                        // kept.
                        EXPECT_TRUE(fs::exists(folder + target.substr(0, target.find('#')))) << target;
                    }
                }
            if (n->children) todo.push_back(n->children);
        }
    }
    xmlFreeDoc(doc);
    // Without this, a contents page that has no local links would pass.
    EXPECT_GT(links, 0);
}

TEST_F(MainWindowSessionTest, ReportNeedsGraphsWhenAskedInteractively) {
    F.AddGraph("A");
    std::vector<std::string> shown;
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t { return shown.push_back(r.Text), mrCancel; });
    const std::string report = Install.Dir.file("out/Report.htm");
    fs::create_directories(Install.Dir.file("out"));
    Mgr.DeleteResult(1, false);
    // With the third argument true and no file name, the call ends at this message and returns
    // false.
    EXPECT_FALSE(CreateHtmlReportFromGui(&F.Main, "", true, false));
    EXPECT_EQ(shown, std::vector<std::string>{"No graphs in this session from which to create a report"});
    shown.clear();
    // With a file name the same mode also returns false, but without a dialog; shown was cleared
    // so that an old text cannot be mistaken for a new one.
    EXPECT_FALSE(CreateHtmlReportFromGui(&F.Main, report, true, false));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(CreateHtmlReportFromGui(&F.Main, report, false, false));
    EXPECT_TRUE(fs::exists(report));
    ExpectReadableReport(report);
    EXPECT_FALSE(F.Main.Busy);
}

// The summary page links to the graph pages unless the caller asks for no summary links.
TEST_F(MainWindowSessionTest, ReportSummaryLinksFollowTheCaller) {
    F.AddGraph("A");
    F.AddGraph("B");
    // Builds one field section of a summary definition. The index j must run from 0 within the
    // line, and graph sets DepOnGraphExist, which marks a link that depends on graph pages.
    const auto link = [](int j, const std::string& name, const std::string& url, bool graph) {
        return "[Line0_Field" + std::to_string(j) + "]\nFieldType=5\nFieldName=" + name + "\nUrl=" + url +
               "\nDepOnGraphExist=" + (graph ? "1" : "0") + "\nSpacesCount=0\nFontClass=VerBl8\n";
    };
    // One line with two fields: FieldCount has to match the number of link sections appended.
    Install.Dir.write("links.asc", "[SummaryData]\nNumberOfLine=1\n[Line0]\nFieldCount=2\nFirstLine=1\nLastLine=1\n" +
                                       link(0, "ToGraph", "Graph", true) + link(1, "Top", "#top", false));
    AddSummary("links.asc");
    // Each pass writes to its own folder, "linked" or "plain", so the second cannot read the page
    // left by the first.
    for (bool noSummaryLinks : {false, true}) {
        SCOPED_TRACE(noSummaryLinks);
        const std::string report = Install.Dir.file(std::string(noSummaryLinks ? "plain" : "linked") + "/Report.htm");
        fs::create_directories(fs::path(report).parent_path());
        ASSERT_TRUE(CreateHtmlReportFromGui(&F.Main, report, false, noSummaryLinks));
        const std::string page = test::ReadWholeFile(report.substr(0, report.rfind('.')) + "/summary.html");
        // The definition's Url "Graph" must come out as the first graph page, Report0.html, when
        // summary links are wanted.
        EXPECT_EQ(page.find("<a href=\"Report0.html\" span class=\"VerBl8\">ToGraph</a>") != std::string::npos,
                  !noSummaryLinks)
            << page;
        // Without summary links the caption disappears along with its anchor, while the "#top"
        // link, which does not depend on graphs, stays in both passes.
        EXPECT_EQ(page.find("ToGraph") != std::string::npos, !noSummaryLinks);
        EXPECT_NE(page.find("<a href=\"#top\" span class=\"VerBl8\">Top</a>"), std::string::npos);
    }
}

TEST_F(MainWindowSessionTest, ReportTargetsAndFolders) {
    F.AddGraph("A");
    F.AddGraph("B");
    std::vector<std::string> shown;
    TScopedModalAnswer answer([&](const TDialogRequest& r) -> int32_t { return shown.push_back(r.Text), IDOK; });
    // The session's own page is refused before anything is removed.
    Install.Dir.write("session/Run/Run.html", "session page");
    // A contents page makes this folder look like an old report for Run.html, so it would be open
    // to removal if the refusal came too late.
    Install.Dir.write("session/Run/Run/contents.html", "not a report");
    EXPECT_FALSE(CreateHtmlReportFromGui(&F.Main, Folder() + "Run.html", false, false));
    EXPECT_EQ(shown.back(), "Trying to overwrite the session main HTML page - please choose a different location.");
    EXPECT_TRUE(Exists("Run.html"));
    EXPECT_TRUE(Exists("Run/contents.html"));
    // A writer that cannot make its folder.
    Install.Dir.write("blocked", "a file");
    // "blocked" is a regular file, so no folder can be created beneath it.
    EXPECT_FALSE(CreateHtmlReportFromGui(&F.Main, Install.Dir.file("blocked/Report.htm"), false, false));
    EXPECT_EQ(shown.back(), "Could not create HTML report");
    EXPECT_FALSE(F.Main.Busy);
    // A folder "Repor" beside the report is left alone; an old report is replaced.
    Install.Dir.write("x/Repor/keep.txt", "mine");
    Install.Dir.write("x/Report.htm", "old");
    Install.Dir.write("x/Report/contents.html", "old");
    Install.Dir.write("x/Report/stale.txt", "old");
    EXPECT_TRUE(CreateHtmlReportFromGui(&F.Main, Install.Dir.file("x/Report.htm"), false, false));
    EXPECT_TRUE(fs::exists(Install.Dir.file("x/Repor/keep.txt")));
    EXPECT_FALSE(fs::exists(Install.Dir.file("x/Report/stale.txt")));
    ExpectReadableReport(Install.Dir.file("x/Report.htm"));
    // A folder that holds no report is never removed.
    Install.Dir.write("y/Report/mine.txt", "mine");
    // This folder has no contents page beforehand, so the new report is written into it and
    // mine.txt stays.
    EXPECT_TRUE(CreateHtmlReportFromGui(&F.Main, Install.Dir.file("y/Report.htm"), false, false));
    EXPECT_TRUE(fs::exists(Install.Dir.file("y/Report/mine.txt")));
    // Nor one that holds the session, even with a contents page.
    Install.Dir.write("session/contents.html", "not a report");
    // The report's folder would be "session", the parent of the session's own folder. Its contents
    // page alone would allow removal, and that would take Run.mdb with it.
    EXPECT_TRUE(CreateHtmlReportFromGui(&F.Main, Install.Dir.file("session.htm"), false, false));
    EXPECT_TRUE(Exists("Run.mdb"));
    EXPECT_TRUE(fs::exists(Install.Dir.file("session/contents.html")));
}

}  // namespace
}  // namespace sba
