// Results and sessions through the session object: imports, deletes, new, save, save-as, open and
// the version check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "IniFiles.h"
#include "SbaCOM_ResultManager.h"
#include "SbaResultMgr.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

using test::Import;

// The tests expect the path of the imported result file as the name, and an empty text once the
// result has been deleted from the manager.
std::string NameOf(ISba_Result& result) {
    return TextOf([&](BSTR* t) { return result.GetResultName(t); });
}

// Gives the text that the session object hands back: empty on success, the error message
// otherwise, so one comparison checks both. The WideString temporary lives until the end of the
// full expression, so its pointer stays valid for the whole call.
std::string NewSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.NewSession(WideString(path).Get(), t); });
}
std::string SaveSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.SaveSession(WideString(path).Get(), t); });
}
std::string OpenSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.OpenSession(WideString(path).Get(), t); });
}

// The names are sorted because directory_iterator gives them in no fixed order. Serves as the
// message of a failed check; a folder that does not exist makes the iterator throw.
std::string Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

// Creates the parent folders first, since ofstream does not. The stream is a temporary, so the
// file is flushed and closed when the statement ends and the session object can read it at once.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// A saved session of one result in the folder.
TComPtr<TSba_KestrelCOMInterface> SavedSession(const std::string& folder) {
    // EXPECT is used here rather than ASSERT, because gtest's ASSERT macros return without a value
    // and so fit only functions that return void.
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    EXPECT_EQ(NewSession(*s, folder), "");
    EXPECT_TRUE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
    EXPECT_EQ(SaveSession(*s, folder), "");
    return s;
}

TEST(Sessions, AFailedImportGivesNoResultAndSaysWhyInTheLog) {
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(NewSession(*s, SessionObjectSetting().Folder("failed")), "");
    TSbaCOM_ResultManager& manager = *s->ResultManager();
    // Any value but -1 would do: the preset proves that the call writes -1, which the manager
    // answers while no import runs, both before and after the failed one.
    int32_t progress = 7;
    ASSERT_EQ(manager.GetAnalysisProgress(&progress), S_OK);
    EXPECT_EQ(progress, -1);
    const std::string missing = SessionObjectSetting().Folder("nowhere/x.sbr");
    EXPECT_FALSE(Import(manager, missing));
    EXPECT_NE(SessionObjectSetting().Log().find("AddSba_Result Analysis failed to analyze result directory " + missing),
              std::string::npos);
    ASSERT_EQ(manager.GetAnalysisProgress(&progress), S_OK);
    EXPECT_EQ(progress, -1);
    // Preset to -1 so that the 0 must come from the manager: the failed import leaves no half-made
    // result in the list.
    int32_t count = -1;
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST(Sessions, ANewSessionImportsSavesAndDeletesItsWorkingDatabase) {
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    // The refused call creates no session, which the next line depends on: saving still finds no
    // current session.
    EXPECT_EQ(NewSession(*s, ""), "Session path is null");
    EXPECT_EQ(SaveSession(*s, "x"), "No current session to save");
    const std::string folder = SessionObjectSetting().Folder("s");
    // The trailing slash must not count as part of the name: the files saved below are called
    // s.sba and s.mdb after the last folder of the path.
    ASSERT_EQ(NewSession(*s, folder + "/"), "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(SaveSession(*s, ""), "Saving path is null");
    EXPECT_TRUE(FAILED(s->SaveSession(WideString(folder).Get(), nullptr))) << "nothing to save without a result";

    TComPtr<ISba_Result> result = Import(*s->ResultManager(), SessionObjectSetting().ResultFile);
    ASSERT_TRUE(result) << SessionObjectSetting().Log();
    EXPECT_EQ(NameOf(*result), SessionObjectSetting().ResultFile);
    // Taken before the save, because the same path is checked again afterwards to show that the
    // working database is gone.
    const std::string working = s->WorkingDatabasePath();
    const std::string workingName = fs::path(working).filename().string();
    // The index of the first character that is no digit is also the length of the number in front:
    // "12ATWS.mdb" gives 2, and substr(2) is "ATWS.mdb". A name without a number gives 0 and one
    // of digits only gives npos; both fail before substr is reached, which would throw for npos.
    const size_t digits = workingName.find_first_not_of("0123456789");
    EXPECT_TRUE(digits > 0 && digits != std::string::npos && workingName.substr(digits) == "ATWS.mdb") << working;
    EXPECT_TRUE(FileExists(working));

    ASSERT_EQ(SaveSession(*s, folder), "");
    // The first save names the session file and the database after the folder, while DirsDef.def
    // has a fixed name.
    for (const char* name : {"s.sba", "s.mdb", "DirsDef.def"}) EXPECT_TRUE(FileExists(folder + "/" + name)) << name;
    EXPECT_FALSE(FileExists(working)) << Entries(folder);
    // Built after the save so that it reads what was written. The default of -1 differs from each
    // expected value, so a missing key fails the check instead of passing unseen.
    const TMemIniFile ini(folder + "/s.sba");
    EXPECT_EQ(ini.ReadInteger("Workspace", "NumResults", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Result0", "NumGraphs", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Workspace", "VerNo", -1), 7);
    EXPECT_FALSE(s->IsNewSession());

    // In place: the database stays where it is.
    ASSERT_EQ(SaveSession(*s, folder), "");
    EXPECT_TRUE(FileExists(folder + "/s.mdb"));
}

// Starts from a session that is already saved with one result, so the import below makes the
// second.
TEST(Sessions, ResultsAreDeletedByIndexAndASecondImportAddsTheSecondResult) {
    TComPtr<TSba_KestrelCOMInterface> s = SavedSession(SessionObjectSetting().Folder("two"));
    TSbaCOM_ResultManager& manager = *s->ResultManager();
    // The same run again: a second result of its own.
    TComPtr<ISba_Result> second = Import(manager, SessionObjectSetting().ResultFile);
    ASSERT_TRUE(second);
    int32_t count = 0;
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    ASSERT_EQ(count, 2);

    // The presets tell which calls write. GetDatabase turns the 5 into 0, while GetScenarioTime
    // answers S_OK and leaves 77, 78 and 5 as they were.
    int32_t database = 5, start = 77, end = 78;
    HRESULT preset = 5;
    EXPECT_EQ(second->GetDatabase(&database), S_OK);
    EXPECT_EQ(database, 0);
    EXPECT_EQ(second->GetScenarioTime(&start, &end, &preset), S_OK);
    EXPECT_EQ(start, 77);
    EXPECT_EQ(end, 78);
    EXPECT_EQ(preset, 5);

    // This reference is taken before the deletion and keeps the COM object alive after the manager
    // has dropped the result.
    TComPtr<IDispatch> firstHeld;
    ASSERT_EQ(manager.GetSba_Result(0, firstHeld.PutOut()), S_OK);
    ASSERT_EQ(manager.DeleteSba_Result(0), S_OK);
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    TComPtr<IDispatch> left;
    ASSERT_EQ(manager.GetSba_Result(0, left.PutOut()), S_OK);
    // The list closes up after a deletion, so the second result moves from index 1 to 0. Both
    // sides are compared as IDispatch pointers, because one object may have different addresses
    // for different interfaces.
    EXPECT_EQ(left.Get(), static_cast<IDispatch*>(second.Get()));
    // A deleted result's object that the client still holds no longer reaches the freed result.
    EXPECT_EQ(NameOf(*firstHeld.As<ISba_Result>()), "");

    EXPECT_TRUE(FAILED(manager.DeleteSba_Result(2)));
    // The error information is fetched directly after the failing call, before another COM call
    // can replace it.
    EXPECT_EQ(TakeErrorInfoTexts().description, "Index out of bounds");
    TComPtr<IDispatch> none;
    // With one result left, index 1 equals the count and is the first one out of range; the out
    // pointer stays empty.
    EXPECT_TRUE(FAILED(manager.GetSba_Result(1, none.PutOut())));
    EXPECT_FALSE(none);
}

TEST(Sessions, SaveAsCopiesTheDatabaseAndTheNotesAndTheFirstSessionKeepsItsOwn) {
    const std::string a = SessionObjectSetting().Folder("A"), b = SessionObjectSetting().Folder("B");
    TComPtr<TSba_KestrelCOMInterface> s = SavedSession(a);
    // The notes carry the session's name, so save-as has to rename them as well as copy them:
    // A.unt becomes B.unt.
    WriteText(a + "/A.unt", "notes");
    WriteText(a + "/A.unc", "comments");
    ASSERT_EQ(SaveSession(*s, b + "/"), "");
    for (const char* name : {"B.mdb", "B.sba", "B.unt", "B.unc"}) EXPECT_TRUE(FileExists(b + "/" + name)) << name;
    // The files of A are all still there, so save-as copies and does not move. From then on the
    // session object works in B.
    for (const char* name : {"A.mdb", "A.sba", "A.unt", "A.unc"}) EXPECT_TRUE(FileExists(a + "/" + name)) << name;
    EXPECT_EQ(s->SessionFolder(), b);
    EXPECT_EQ(TMemIniFile(b + "/B.sba").ReadInteger("Workspace", "NumResults", -1), 1);
}

TEST(Sessions, OpeningASavedSessionRecreatesItsResults) {
    const std::string folder = SessionObjectSetting().Folder("reopen");
    // The returned pointer is dropped at the end of this statement, so the test no longer holds
    // the first session object when a second one opens the folder.
    SavedSession(folder);
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    EXPECT_EQ(OpenSession(*s, ""), "Session path is null");
    EXPECT_EQ(OpenSession(*s, SessionObjectSetting().Folder("reopen_missing")), "No sba file");
    EXPECT_EQ(s->SessionFolder(), "") << "a failed open changes nothing";
    ASSERT_EQ(OpenSession(*s, folder + "/"), "");
    EXPECT_EQ(s->SessionFolder(), folder);
    EXPECT_FALSE(s->IsNewSession());
    int32_t count = 0;
    ASSERT_EQ(s->ResultManager()->GetSba_ResultCount(&count), S_OK);
    ASSERT_EQ(count, 1);
    TComPtr<IDispatch> result;
    ASSERT_EQ(s->ResultManager()->GetSba_Result(0, result.PutOut()), S_OK);
    EXPECT_EQ(NameOf(*result.As<ISba_Result>()), SessionObjectSetting().ResultFile);
    // A session with a result has summary data after opening; one without results has none, as the
    // next test shows.
    EXPECT_NE(s->SummaryData(), nullptr);
    // A further import into the opened session, saved in place.
    ASSERT_TRUE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
    ASSERT_EQ(SaveSession(*s, folder), "");
    const TMemIniFile ini(folder + "/reopen.sba");
    EXPECT_EQ(ini.ReadInteger("Workspace", "NumResults", -1), 2);
    // Sections count from 0, so Result1 belongs to the result imported after the opening.
    EXPECT_EQ(ini.ReadInteger("Result1", "NumGraphs", -1), 0);
}

TEST(Sessions, ASessionWithoutResultsOpensEmptyAndAnOlderOneThatCannotBeConvertedIsRefused) {
    const std::string empty = SessionObjectSetting().Folder("empty");
    // Version 7 is the current one, so no conversion runs, and with no results the session opens
    // although the folder holds no database.
    WriteText(empty + "/empty.sba", "[Workspace]\nVerNo=7\nNumResults=0\n");
    const std::string old = SessionObjectSetting().Folder("old");
    // Version 0 without its database: the first step finds no catalogue.
    WriteText(old + "/old.sba", "[Workspace]\nVerNo=0\nNumResults=0\n");
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(OpenSession(*s, empty), "");
    EXPECT_EQ(s->SummaryData(), nullptr);
    // The same session object is used again while the empty session is open. The message names the
    // database expected beside the session file.
    EXPECT_EQ(OpenSession(*s, old), "Failed to convert session: The session's database " + old + "/old.mdb is missing");
    // A refused conversion leaves the version in the file untouched.
    EXPECT_EQ(TMemIniFile(old + "/old.sba").ReadInteger("Workspace", "VerNo", -1), 0);
}

TEST(Sessions, CheckVersionTellsCurrentOlderAndMissing) {
    const std::string dir = SessionObjectSetting().Folder("versions");
    WriteText(dir + "/six.sba", "[Workspace]\nVerNo=6\n");
    WriteText(dir + "/seven.sba", "[Workspace]\nVerNo=7\n");
    WriteText(dir + "/none.sba", "[Other]\n");
    struct Case {
        std::string path;
        int32_t answer;
    };
    // The answer is 0 for the current version, -1 for an older one or a file without VerNo, and -2
    // when there is no file or no path. The extension given does not matter: "seven" and
    // "seven.mdb" both find seven.sba.
    const Case cases[] = {{dir + "/six.sba", -1},  {dir + "/seven", 0},   {dir + "/seven.mdb", 0},
                          {dir + "/none.sba", -1}, {dir + "/gone.sba", -2}, {"", -2}};
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    for (const Case& c : cases) {
        // 9 is none of the possible answers, so a call that writes nothing is noticed. The call
        // returns S_OK even for a missing file; only the answer tells.
        int32_t answer = 9;
        ASSERT_EQ(s->CheckVersion(WideString(c.path).Get(), &answer), S_OK);
        EXPECT_EQ(answer, c.answer) << c.path;
    }
}

}  // namespace
}  // namespace sba
