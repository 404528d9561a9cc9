// The run-time settings viewer and the RunTimeSettings processor over a generated run whose three
// groups ran scripts of two types: script_1 (A) in group_1, script_2 (B) in group_2 and script_3
// (A) in group_3.
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <fstream>

#include "GenRun.h"
#include "InprocServer.h"
#include "RG_InstProcessors.h"
#include "RG_XmlDocument.h"
#include "ReportProcessorRefs.h"
#include "RtsViewerLib.h"
#include "SafeCall.h"
#include "XPathTexts.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "Sba_UINamesMap.h"
#include "ScenarioDoc.h"
#include "SessionFixture.h"
#include "SessionProcessorRun.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

using test::XPathTexts;

// The function-local static builds the run on the first call and hands the same session to each
// later test. A test that changes its database, settings files or results therefore has to put
// them back, or the tests after it see different data.
test::TServerSession& TwoTypeSession() {
    static test::TServerSession session({"groups=3", "script_types=A,B"});
    return session;
}

// Files of the folder, named.
Texts FilesIn(const std::string& folder) {
    Texts names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order; sorting lets two snapshots of a folder
    // be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces a file for the scope (a missing text removes it) and puts the original back.
class TSwappedFile {
public:
    TSwappedFile(std::string file, const std::string* text) : file_(std::move(file)), kept_(file_ + ".kept") {
        fs::rename(file_, kept_);
        // The temporary stream is closed at the end of this statement, so the replacement text is
        // on disk before the caller goes on to read the file.
        if (text) std::ofstream(file_) << *text;
    }
    // The error_code overloads do not throw, which a destructor must not do. With a null text
    // there is nothing to remove, and the rename back still takes place.
    ~TSwappedFile() {
        std::error_code ignored;
        fs::remove(file_, ignored);
        fs::rename(kept_, file_, ignored);
    }

private:
    // The order of declaration matters: kept_ is initialised from file_, which must already hold
    // the path.
    std::string file_, kept_;
};

class RunTimeSettingsTest : public ::testing::Test {
protected:
    // Registering the library is what lets the viewer be created by its class id.
    // WithoutTheViewerTheAnswerIsUnexpected also calls this function directly, to register the
    // viewer again.
    static void SetUpTestSuite() {
        TwoTypeSession();
        std::shared_ptr<TInprocLibrary> library;
        ASSERT_EQ(LoadedInprocLibrary(test::BinaryDir() + "/bin/librts_viewer.so", library), S_OK);
        ASSERT_EQ(library->RegisterServer(), S_OK);
    }
    static void TearDownTestSuite() {
        std::shared_ptr<TInprocLibrary> library;
        if (LoadedInprocLibrary(test::BinaryDir() + "/bin/librts_viewer.so", library) == S_OK)
            library->UnregisterServer();
    }
    void SetUp() override {
        session_ = &TwoTypeSession();
        UINamesMapInitialize();
        UINamesMap()->Load(session_->DataDir() + "RG_UINames.ini");
        // A plain pointer to data the session owns; TearDown only clears it and must not free it.
        ResultManagerRef = session_->Data.get();
    }
    void TearDown() override {
        ResultManagerRef = nullptr;
        UINamesMapFinalize();
    }
    static HRESULT Run(const std::string& name, std::string& out) { return test::RunSessionProcessor(name, out); }
    // The run-time settings base path (without extension) of the script.
    std::string SettingsOf(const std::string& scriptName) {
        // The path is worked out while doc is alive, since scripts holds only raw pointers to
        // items of the tree that doc built. Callers append ".cfg" themselves.
        TSba_ScenarioDoc doc(*session_->Data);
        std::vector<const TScenarioItem*> scripts;
        CollectScripts(doc.Build(), scripts);
        for (const TScenarioItem* s : scripts)
            if (s->FScriptName == scriptName) return doc.GetRtsFilePath(*s);
        // ADD_FAILURE records the failure without returning, so it can be used in a function that
        // returns a value, where the ASSERT macros cannot.
        ADD_FAILURE() << "no script " << scriptName;
        return "";
    }
    std::string TempFolder() const { return session_->Dir().file("tmp"); }

    test::TServerSession* session_ = nullptr;
};

TEST_F(RunTimeSettingsTest, TheViewerExportsEveryKeyOfBothFilesInFileOrder) {
    TComPtr<IRtsViewer> viewer;
    ASSERT_EQ(CreateComObject(CLASS_RtsViewer, IRtsViewer::InterfaceID, viewer.PutOutVoid()), S_OK);
    // The key "b" stands in two sections to show that equal names are not merged, and its first
    // value holds markup characters that must survive the trip through XML. Three keys here and
    // one in the ".usp" give the 4 columns expected below.
    const std::string cfg = session_->Dir().write("v/s.cfg", "[General]\nb=<1 & 2>\na=x\n[Other]\nb=again\n");
    const std::string usp = session_->Dir().write("v/s.usp", "[Profile]\nIterations=3\n");
    const std::string xml = session_->Dir().file("v/s.xml");
    // Only the two settings paths vary. Each call writes to the same XML path, so a check after a
    // call reads the newest export.
    const auto exportTo = [&](const std::string& c, const std::string& u) {
        return viewer->ExportToXml(WideString("QTWeb").Get(), WideString("scriptmaker.dat").Get(), WideString(c).Get(),
                                   WideString(u).Get(), WideString("s").Get(), 0, WideString(xml).Get(), 1);
    };
    ASSERT_EQ(exportTo(cfg, usp), S_OK) << TakeErrorInfoTexts().description;
    const std::string text = test::ReadWholeFile(xml);
    EXPECT_EQ(XPathTexts(text, "/Report/section[@role='rts_vip']/informaltable/tgroup/@cols"), Texts{"4"});
    EXPECT_EQ(XPathTexts(text, "//thead/row/entry"), (Texts{"b", "a", "b", "Iterations"}));
    EXPECT_EQ(XPathTexts(text, "//tbody/row/entry"), (Texts{"<1 & 2>", "x", "again", "3"}));

    // Without the ".usp" only the ".cfg" counts; without the ".cfg" the export fails and writes nothing.
    ASSERT_EQ(exportTo(cfg, usp + ".gone"), S_OK);
    EXPECT_EQ(XPathTexts(test::ReadWholeFile(xml), "//tgroup/@cols"), Texts{"3"});
    // The previous export has to go first, otherwise the check that the failed call wrote no file
    // would find the old one.
    fs::remove(xml);
    EXPECT_TRUE(FAILED(exportTo(cfg + ".gone", usp)));
    EXPECT_NE(TakeErrorInfoTexts().description.find("s.cfg.gone"), std::string::npos);
    EXPECT_FALSE(fs::exists(xml));
    // The folder exists under the given name, so a test for mere existence would accept it; the
    // export has to fail all the same.
    fs::create_directory(cfg + ".dir");
    EXPECT_TRUE(FAILED(exportTo(cfg + ".dir", usp))) << "a folder is no settings file";
    TakeErrorInfoTexts();
    EXPECT_FALSE(fs::exists(xml));
}

TEST_F(RunTimeSettingsTest, OneSubSectionPerScriptTypeWithAGroupColumn) {
    // The snapshot is taken before the run and compared at the end, so a leftover export shows up
    // whatever its name is.
    const Texts tempBefore = FilesIn(TempFolder());
    std::string out;
    ASSERT_EQ(Run("RunTimeSettings", out), S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "/section/section/title"), (Texts{"A", "B"}));
    // The generated scripts have one key in each file: two exported columns and the group's.
    EXPECT_EQ(XPathTexts(out, "/section/section/informaltable/tgroup/@cols"), (Texts{"3", "3"}));
    // "Group" comes first, then the ".cfg" key, then the ".usp" key, which is the order the viewer
    // exports them in.
    EXPECT_EQ(XPathTexts(out, "/section/section[1]//thead/row/entry"), (Texts{"Group", "AedFile", "Iterations"}));
    // The rows are sorted because the test fixes which groups appear under type A, not their
    // order.
    Texts groupsOfA = XPathTexts(out, "/section/section[1]//tbody/row/entry[1]");
    std::sort(groupsOfA.begin(), groupsOfA.end());
    EXPECT_EQ(groupsOfA, (Texts{"group_1", "group_3"}));
    EXPECT_EQ(XPathTexts(out, "/section/section[1]//tbody/row/entry[2]").size(), 2u);
    EXPECT_EQ(XPathTexts(out, "/section/section[2]//tbody/row/entry"), (Texts{"group_2", "script_2.aed", "10"}));
    EXPECT_EQ(XPathTexts(out, "//thead").size(), 2u) << "one header per type";
    EXPECT_EQ(FilesIn(TempFolder()), tempBefore) << "no exported file is left";
}

TEST_F(RunTimeSettingsTest, TheExportedColumnCountGrowsByTheGroupColumn) {
    // Four keys in two sections, plus Iterations from the untouched ".usp", make 5 exported
    // columns; the group column brings the count to 6.
    const std::string cfg = "[General]\nAedFile=b.aed\nk2=2\n[More]\nk3=3\nk4=4\n";
    // The object needs a name: an unnamed temporary would put the original file back at the end of
    // this statement, before the processor runs.
    const TSwappedFile swapped(SettingsOf("script_2") + ".cfg", &cfg);
    std::string out;
    ASSERT_EQ(Run("RunTimeSettings", out), S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "/section/section[2]/informaltable/tgroup/@cols"), Texts{"6"}) << "5 exported";
    EXPECT_EQ(XPathTexts(out, "/section/section[2]//thead/row/entry"),
              (Texts{"Group", "AedFile", "k2", "k3", "k4", "Iterations"}));
}

TEST_F(RunTimeSettingsTest, AScriptThatFailsToExportIsLeftOutAndTheNextOfItsTypeSuppliesTheTable) {
    const Texts tempBefore = FilesIn(TempFolder());
    // A null text takes the ".cfg" away and leaves the ".usp", the case in which the viewer's
    // export fails. script_1 is the first script of type A, so script_3 has to supply that type's
    // table.
    const TSwappedFile gone(SettingsOf("script_1") + ".cfg", nullptr);
    std::string out;
    ASSERT_EQ(Run("RunTimeSettings", out), S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "/section/section/title"), (Texts{"A", "B"}));
    EXPECT_EQ(XPathTexts(out, "/section/section[1]//tbody/row/entry[1]"), Texts{"group_3"});
    // The table taken from script_3 gets the group column too: two exported columns and one more
    // give 3.
    EXPECT_EQ(XPathTexts(out, "/section/section[1]/informaltable/tgroup/@cols"), Texts{"3"});
    EXPECT_EQ(XPathTexts(out, "/section/section[1]//thead/row/entry[1]"), Texts{"Group"});
    EXPECT_EQ(FilesIn(TempFolder()), tempBefore);
}

TEST_F(RunTimeSettingsTest, AScriptNameFromTheDatabaseNeverNamesTheTemporaryFile) {
    TAdoConnection& connection = session_->Data->GetDatabase()->Connection();
    // The new name climbs two folders. Joined to the temporary folder it would lead to the parent
    // of the session's folder, which is why that parent is among the folders searched below.
    connection.Execute("UPDATE Script SET [Script Name] = '../../escape' WHERE [Script Name] = 'script_2'");
    std::string out;
    const HRESULT hr = Run("RunTimeSettings", out);
    // The name is restored before hr is asserted, because a failing ASSERT leaves the test at once
    // and the shared database would keep the changed name.
    connection.Execute("UPDATE Script SET [Script Name] = 'script_2' WHERE [Script Name] = '../../escape'");
    ASSERT_EQ(hr, S_OK) << TakeErrorInfoTexts().description;
    EXPECT_EQ(XPathTexts(out, "/section/section[2]//tbody/row/entry[1]"), Texts{"group_2"});
    for (const std::string& folder : {TempFolder(), session_->Dir().str(), fs::path(session_->Dir().str()).parent_path().string()})
        EXPECT_FALSE(fs::exists(folder + "/escape.xml")) << folder;
}

TEST_F(RunTimeSettingsTest, ScriptPathsThatDifferInLetterCaseOnlyAreOneScriptRow) {
    TAdoConnection& connection = session_->Data->GetDatabase()->Connection();
    TMatrix before;
    // Ordering by id makes before[0] and before[2] two different scripts; column 0 holds the id
    // and column 1 the path.
    session_->Data->GetMetadataInfo()->MetadataModule()->QueryToArray(
        "SELECT [Script ID], [PathToScript] FROM RTSInfo ORDER BY [Script ID]", before);
    ASSERT_EQ(before.size(), 3u);
    const std::string upper = UpperCase(before[0][1]);
    // If the path had no lower-case letters, the update below would write an identical path and
    // the test would say nothing about letter case.
    ASSERT_NE(upper, before[0][1]);
    // The third script now has the first one's path in capitals. The three rows of RTSInfo then
    // hold two paths once case is ignored, hence the 2 rows expected from the processor.
    connection.Execute("UPDATE RTSInfo SET [PathToScript] = '" + upper + "' WHERE [Script ID] = " + before[2][0]);
    std::string out;
    const HRESULT hr = Run("Scripts", out);
    connection.Execute("UPDATE RTSInfo SET [PathToScript] = '" + before[2][1] + "' WHERE [Script ID] = " + before[2][0]);
    ASSERT_EQ(hr, S_OK) << TakeErrorInfoTexts().description;
    Texts paths = XPathTexts(out, "//tbody/row/entry[3]");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths.size(), 2u) << "the first spelling the walk meets stands for both";
    EXPECT_EQ(XPathTexts(out, "//tbody/row").size(), 2u);
}

TEST_F(RunTimeSettingsTest, WithoutVuserEventsNothingIsWritten) {
    TSba_MetadataDataModule* metadata = session_->Data->GetMetadataInfo()->MetadataModule();
    TAdoConnection& connection = session_->Data->GetDatabase()->Connection();
    // The events are copied before they are deleted. Only the rows go and the table stays, so a
    // plain INSERT can bring them back.
    connection.Execute("SELECT * INTO VuserEvent_kept FROM VuserEvent_meter;");
    connection.Execute("DELETE FROM VuserEvent_meter");
    std::string settings, scripts;
    const HRESULT settingsAnswer = Run("RunTimeSettings", settings);
    const HRESULT scriptsAnswer = Run("Scripts", scripts);
    // The events return and the copy is dropped before the first check, so a failed expectation
    // cannot leave the shared session without events.
    connection.Execute("INSERT INTO VuserEvent_meter SELECT * FROM VuserEvent_kept");
    metadata->DropTable("VuserEvent_kept");
    // The processors answer differently when there is nothing to show: RunTimeSettings gives S_OK
    // and Scripts gives S_FALSE. Both are success codes, so FAILED() would not tell them apart.
    EXPECT_EQ(settingsAnswer, S_OK);
    EXPECT_EQ(XPathTexts(settings, "/section/*"), Texts{});
    EXPECT_EQ(scriptsAnswer, S_FALSE);
    EXPECT_EQ(XPathTexts(scripts, "/section/*"), Texts{});
    std::string out;
    ASSERT_EQ(Run("RunTimeSettings", out), S_OK);
    EXPECT_EQ(XPathTexts(out, "/section/section/title"), (Texts{"A", "B"})) << "the events are back";
}

TEST_F(RunTimeSettingsTest, WithoutTheViewerTheAnswerIsUnexpected) {
    // Calling the suite's teardown unregisters the viewer for this test alone. The checks that
    // follow use EXPECT, not ASSERT, so a failed one still lets control reach SetUpTestSuite at
    // the end.
    TearDownTestSuite();
    std::string out;
    EXPECT_EQ(Run("RunTimeSettings", out), E_UNEXPECTED);
    EXPECT_NE(TakeErrorInfoTexts().description.find("viewer"), std::string::npos);
    EXPECT_EQ(XPathTexts(out, "/section/*"), Texts{});
    SetUpTestSuite();
}

}  // namespace
}  // namespace sba

namespace sba {
namespace {

// Last: it adds a second result for its own time.
TEST_F(RunTimeSettingsTest, TwoResultsOfTheSameGroupsGiveTwoGroupItemsAndARowEach) {
    const std::string run = session_->Dir().file("run2");
    // The group count and script types match the first run's, so both results hold the same group
    // names and the rows of the two can be told apart only by their number.
    gen::GenerateRun(gen::KnobsFromArgs({"generation=6", "seed=8", "groups=3", "vusers=2", "hosts=1", "duration=200",
                                         "monitors=0", "wan=0", "script_types=A,B"}),
                     run);
    ASSERT_EQ(session_->Data->GetCount(), 1);
    {
        // The block confines the environment variable to the import.
        test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
        ASSERT_TRUE(session_->Data->AddResult(run + "/" + gen::ResultFileName(run))) << session_->Data->LastImportError;
    }
    TSba_ScenarioDoc doc(*session_->Data);
    const TScenarioItem& root = doc.Build();
    ASSERT_EQ(root.Count(), 2);
    // The tree has the results under the root and the groups under each result. Groups of the same
    // name are not merged across results: each result lists all three.
    for (int r = 0; r < 2; ++r) {
        const TScenarioItem& result = *root.GetChild(r);
        EXPECT_EQ(result.FKind, kScenarioResult);
        Texts groups;
        for (int g = 0; g < result.Count(); ++g) groups.push_back(result.GetChild(g)->FName);
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, (Texts{"group_1", "group_2", "group_3"})) << "result " << r;
    }
    std::string settings, scripts;
    const HRESULT settingsAnswer = Run("RunTimeSettings", settings);
    const HRESULT scriptsAnswer = Run("Scripts", scripts);
    // The removal comes before the answers are asserted, so a failed answer does not leave two
    // results in the shared session.
    session_->Data->DeleteResult(1, true);
    ASSERT_EQ(settingsAnswer, S_OK) << TakeErrorInfoTexts().description;
    Texts groupsOfA = XPathTexts(settings, "/section/section[1]//tbody/row/entry[1]");
    std::sort(groupsOfA.begin(), groupsOfA.end());
    // Type A ran in group_1 and group_3, so two results give 2 x 2 = 4 rows.
    EXPECT_EQ(groupsOfA, (Texts{"group_1", "group_1", "group_3", "group_3"})) << "a row per result and group";
    ASSERT_EQ(scriptsAnswer, S_OK);
    // The two results have six scripts between them but only three different paths. The settings
    // table repeats its rows per result, while this one does not.
    EXPECT_EQ(XPathTexts(scripts, "//tbody/row").size(), 3u) << "each path once";
    EXPECT_EQ(session_->Data->GetCount(), 1);
}

}  // namespace
}  // namespace sba
