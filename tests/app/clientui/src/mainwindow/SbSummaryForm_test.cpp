/*
 * Checks how the summary form names, saves and shows its HTML page. SetPage derives the page name
 * from a session file and remembers the page before it; SaveSummary then writes the page beside
 * the session, with or without the stylesheets and image. The saving tests share a fixture with a
 * temporary installation, one result and a form already marked as modified, and they call SetPage
 * before SaveSummary because the page path decides where the files go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "IniFiles.h"
#include "PrivateInstallation.h"
#include "SbSummaryForm.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSummaryData.h"
#include "TestSupport.h"

namespace sba {
namespace {

TEST(SbSummaryForm, SetPageCutsOnlyTheFilesOwnExtension) {
    auto form = MakeComponent<TSbSummaryForm>(nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"/s/my.folder/Run.sba", "/s/my.folder/Run.html"},
        {"/s/my.folder/Run", "/s/my.folder/Run.html"},
        {"C:\\a.b\\Run.v2.sba", "C:\\a.b\\Run.v2.html"},
        {"Run.sba", "Run.html"},
    };
    std::string previous;
    for (const auto& [session, page] : cases) {
        SCOPED_TRACE(session);
        form->SetPage(session);
        // Only a dot in the last path part starts an extension: "/s/my.folder/Run" gains ".html"
        // and keeps its folder, and "Run.v2.sba" loses just ".sba".
        EXPECT_EQ(form->PageFile, page);
        EXPECT_EQ(form->PreviousPageFile, previous);
        previous = page;
    }
    // The copy name puts a 1 before each ".html" in the path, folders included.
    EXPECT_EQ(SummaryPageCopyName("/a.html/Run.html"), "/a1.html/Run1.html");
}

class SummarySaveTest : public ::testing::Test {
protected:
    SummarySaveTest() {
        mgr.SessionFile = Install.Dir.file("s/Run.sba");
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", Install.Dir.file("run/run.sbr"));
        // The form's document is built on this raw pointer, so result and mgr are declared before
        // Form and outlive it.
        result = std::make_unique<TSba_Result>(ini, "Result0", &mgr);
        std::filesystem::create_directories(Install.Dir.file("s"));
        std::filesystem::create_directories(Install.Dir.file("moved"));
        for (const char* name : {"adv_properties.css", "Properties.css", "dot_trans.gif"})
            Install.Dir.write(std::string("html/") + name, name);
        Form = MakeComponent<TSbSummaryForm>(nullptr);
        Form->SetSummaryDocument(std::make_unique<TSba_SummaryData>(result.get(), Install.Dir.file("none.asc")));
        Form->Modified = true;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Install.Dir.file(name)); }

    test::TPrivateInstallation Install;
    TSba_ResultMgr mgr{true};
    std::unique_ptr<TSba_Result> result;
    TComponentPtr<TSbSummaryForm> Form;
};

TEST_F(SummarySaveTest, SavingInPlaceWritesThePageAndDropsItsCopy) {
    Form->SetPage(Install.Dir.file("s/Run.sba"));
    Install.Dir.write("s/Run1.html", "old copy");
    Form->SaveSummary(false, true);
    EXPECT_TRUE(Exists("s/Run.html"));
    EXPECT_TRUE(Exists("s/Run.asc"));
    EXPECT_FALSE(Exists("s/Run1.html"));
    // The page stayed in its folder, so no support files are copied there.
    EXPECT_FALSE(Exists("s/Properties.css"));
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->SummaryBrowser->LocationURL(), Install.Dir.file("s/Run.html"));
    EXPECT_TRUE(Form->Visible);
    // No copy to delete is no error.
    EXPECT_NO_THROW(Form->SaveSummary(false, false));
}

TEST_F(SummarySaveTest, SavingAfterAMoveCopiesTheSupportFiles) {
    Form->SetPage(Install.Dir.file("s/Run.sba"));
    // The second call makes the page in "s" the previous one, so the save sees a change of folder.
    Form->SetPage(Install.Dir.file("moved/Run.sba"));
    Install.Dir.write("moved/Run1.html", "copy");
    Form->SaveSummary(true, true);
    for (const char* name : {"moved/Run.html", "moved/Run.asc", "moved/adv_properties.css", "moved/Properties.css",
                             "moved/dot_trans.gif", "moved/Run1.html"})
        EXPECT_TRUE(Exists(name)) << name;
    // Passing true opens the copy, Run1.html, instead of Run.html.
    Form->Navigate(true);
    EXPECT_EQ(Form->SummaryBrowser->LocationURL(), Install.Dir.file("moved/Run1.html"));
}

}  // namespace
}  // namespace sba
