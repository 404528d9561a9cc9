// The session file's Workspace and Data Config sections, a result's section, database names made
// from result files and the session's work folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileSystem.h"
#include "Identity.h"
#include "IniFiles.h"
#include "SbaDirsCollection.h"
#include "SbaResult.h"
#include "SbaResultError.h"
#include "SbaResultMgr.h"
#include "SbaSessionFile.h"
#include "SbaTimeConv.h"
#include "Registry.h"
#include "SbaSettings.h"
#include "Scramble.h"
#include "SilentMessages.h"
#include "SystemDirs.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// One manager is loaded several times in a row, so each load has to replace what the one before it
// left. The checks run from pure defaults, through a mode override and an older password, to a
// save whose text is compared as a whole.
TEST(SessionFile, AnEmptyFileGivesTheDefaultsAndASavedFileKeepsEveryField) {
    test::ScopedEnv tz("TZ", "UTC");
    TSba_ResultMgr mgr(true);
    TMemIniFile empty;
    mgr.LoadFromIni(empty);
    EXPECT_EQ(mgr.SessionEndTime, -1);
    EXPECT_EQ(mgr.VerNo, 0);
    EXPECT_EQ(mgr.SesLang, "Vuser ID");
    EXPECT_EQ(mgr.DBConfig.DBType, 1);
    EXPECT_EQ(mgr.DBConfig.CurrUser, "sa");
    EXPECT_EQ(mgr.DBConfig.StorageLoc, GetTempDir());
    EXPECT_EQ(mgr.DBConfig.PhStorageLoc, GetTempDir());
    EXPECT_TRUE(mgr.DBConfig.WinIntSec);
    EXPECT_EQ(mgr.DataConfig.CollectionMode, 2);
    EXPECT_EQ(mgr.DataConfig.IngnoreUIFlds, "VuserID");
    EXPECT_EQ(mgr.DataConfig.FEndTime, 84600);

    // The summary flag beats the stored mode: the section says 2, yet the loaded mode is 1.
    TMemIniFile summary;
    summary.SetText("[Workspace]\nIsSummaryData=1\n[Data Config]\nCollectionMode=2\n");
    mgr.LoadFromIni(summary);
    EXPECT_EQ(mgr.DataConfig.CollectionMode, 1);

    // An older file's scrambled password serves the session but is never written back.
    TMemIniFile old;
    // The password holds a semicolon and a closing bracket, characters with a meaning of their own
    // in ini text, and has to come back whole.
    old.SetText("[Workspace]\nCurrPswd=" + ScrambleText("Se;cr]et") + "\nCurrServer=db1\nVerNo=7\n"
                "[Data Config]\nCollectionMode=3\nAggSecGran=5\nMonAgg=1\n");
    mgr.LoadFromIni(old);
    EXPECT_EQ(mgr.DBConfig.CurrPswd, "Se;cr]et");
    TMemIniFile saved;
    mgr.SaveToIni(saved);
    // Comparing the whole text pins the order of the keys, the blank line between the sections and
    // the defaults filled in for absent keys. VerNo, CurrServer, CollectionMode, AggSecGran and
    // MonAgg come from the loaded text. IsSummaryData is 0 again although the load before set it,
    // and CurrPswd stands there empty although the session holds the password.
    EXPECT_EQ(saved.GetText(),
              "[Workspace]\nSessionStartTime=0\nSessionEndTime=-1\nVerNo=7\nIsSummaryData=0\nTimeFormat=0\n"
              "SesLang=Vuser ID\nABuild=0\nDataBaseName=\nDBType=1\nCurrServer=db1\nCurrUser=sa\nCurrPswd=\n"
              "StorageLoc=" + GetTempDir() + "\nPhStorageLoc=" + GetTempDir() + "\nWinIntSec=1\n\n"
              "[Data Config]\nCollectionMode=3\nIngnoreFlds=Vuser ID\nIngnoreUIFlds=VuserID\nAggSecGran=5\n"
              "TransAgg=1\nDataPointAgg=1\nWebAgg=1\nMonAgg=1\nErrAgg=0\nFilterEdge=0\nFSartTime=0\nFEndTime=84600\n");
    // A fresh manager carries nothing over from the first, so an equal second save shows that the
    // text alone holds what a save writes.
    TSba_ResultMgr again(true);
    again.LoadFromIni(saved);
    TMemIniFile resaved;
    again.SaveToIni(resaved);
    EXPECT_EQ(resaved.GetText(), saved.GetText());
    EXPECT_EQ(again.DBConfig.CurrPswd, "");

    // Blanks and quotes at the ends of a user name and of an older file's password are kept: the ini
    // reader trims values, so such a value stands in double quotes.
    TMemIniFile blanks;
    blanks.SetText("[Workspace]\nCurrUser=\" q'user \"\nCurrPswd=\"" + ScrambleText(" CanaryPw-7731 ") +
                   "\"\nVerNo=7\n");
    mgr.LoadFromIni(blanks);
    EXPECT_EQ(mgr.DBConfig.CurrUser, " q'user ");
    EXPECT_EQ(mgr.DBConfig.CurrPswd, " CanaryPw-7731 ");
    TMemIniFile blanksSaved;
    mgr.SaveToIni(blanksSaved);
    // Reading the saved text into a new manager shows that the writer adds the quotes too: without
    // them the blanks around the user name would be trimmed here.
    TSba_ResultMgr reread(true);
    reread.LoadFromIni(blanksSaved);
    EXPECT_EQ(reread.DBConfig.CurrUser, " q'user ");
    // The default "x" tells an empty key from an absent one: an empty answer means that CurrPswd
    // was written with no value.
    EXPECT_EQ(blanksSaved.ReadString("Workspace", "CurrPswd", "x"), "");
}

TEST(SessionFile, DatabaseNamesFromResultFiles) {
    // A name is a short piece of the file name, then the second argument, then DB: "my res.sbr"
    // gives "my_r", "7" and "DB". The piece has at most four characters here. Blanks, dashes,
    // quotes and the like become underscores, while the dot of "ab.c" drops out. A name that
    // starts with a digit, or an empty one, is replaced by ANA. Both kinds of slash end the folder
    // part.
    struct {
        const char* path;
        const char* name;
    } cases[] = {{"runs/my res.sbr", "my_r7DB"}, {"runs/2024.sbr", "ANA7DB"}, {"runs/ab.c", "abc7DB"},
                 {"runs\\my-run.sbr", "my_r7DB"}, {"x/a'b\";--.sbr", "a_b_7DB"}, {"runs/", "ANA7DB"}};
    for (const auto& c : cases) EXPECT_EQ(TSba_ResultMgr::DatabaseNameFor(c.path, "7"), c.name) << c.path;
    // The stem keeps its dot, and gains one when the file has no extension, so an extension can be
    // appended directly. The dot in the folder a.b must not be taken for the start of an
    // extension.
    EXPECT_EQ(TSba_ResultMgr::SessionStem("s/a.b/sess.sba"), "s/a.b/sess.");
    EXPECT_EQ(TSba_ResultMgr::SessionStem("s/a.b/sess"), "s/a.b/sess.");
}

TEST(SessionFile, WhereTheWorkFoldersLie) {
    TSba_ResultMgr mgr(true);
    // A session counts as saved when its file differs from the working path. The definition file
    // then lies beside the session file; otherwise it lies in a folder named after the file, so
    // w/u.sba leads to w/u/.
    mgr.WorkingPath = "w/u.sba";
    mgr.SessionFile = "s/a.sba";
    EXPECT_TRUE(mgr.IsSavedSession());
    EXPECT_EQ(mgr.GetDirsDefPath(), "s/DirsDef.def");
    mgr.SessionFile = "w/u.sba";
    EXPECT_FALSE(mgr.IsSavedSession());
    EXPECT_EQ(mgr.GetDirsDefPath(), "w/u/DirsDef.def");
    // The list is empty, so even index 0 is out of range; a negative index has to be refused in
    // the same way.
    EXPECT_THROW(mgr.GetResult(0), ESba_ResultError);
    EXPECT_THROW(mgr.DeleteResult(-1, false), ESba_ResultError);
}

// A result's section: defaults, stored times through the bias, scenario kinds, filters and ranges.
TEST(ResultSection, ReadSavedAndReadAgain) {
    // A zone with a bias other than zero is needed here: under UTC a forgotten conversion between
    // stored and held times would go unnoticed.
    test::ScopedEnv tz("TZ", "EST5EDT");
    TSba_ResultMgr mgr(true);
    mgr.SessionFile = "/s/sess.sba";
    TMemIniFile ini;
    // The ini has no such section, so the values checked below are defaults. The database path is
    // the exception: it is made from the session file by changing the extension.
    TSba_Result empty(ini, "Result0", &mgr);
    EXPECT_EQ(empty.ResultPath, "");
    EXPECT_EQ(empty.GetStoredStartTime(), 0);
    EXPECT_EQ(empty.GetStoredEndTime(), -1);
    EXPECT_EQ(empty.ElapsedEnd, -1);
    EXPECT_EQ(empty.DbPath, "/s/sess.mdb");

    // The kind is matched with regard to case: "goal oriented" in small letters is not recognised
    // and gives type 1, which is saved as "Manual". A result of that type drops its Goal but keeps
    // its Mode.
    ini.SetText("[Result1]\nResultPath=r/run.sbr\nScenarioStartTime=1700000000\nScenarioEndTime=1700000150\n"
                "Scenario Type=goal oriented\nMode=m1\nGoal=g\nFilterEdge=1\nFSartTime=100\nFEndTime=200\n");
    TSba_Result r(ini, "Result1", &mgr);
    EXPECT_EQ(r.ScenarioTimeZone, MachineBias);
    EXPECT_EQ(r.ScenarioStartTime, 1700000000 - GetTimeZoneBiasSeconds(false));
    EXPECT_EQ(r.ScenarioSummary.ScenarioType, 1);
    EXPECT_EQ(r.ScenarioSummary.Mode, "m1");
    EXPECT_EQ(r.ScenarioSummary.Goal, "");
    // With no ResultID in its section, the result can be identified by its path alone.
    EXPECT_TRUE(r.RemoveByPath);
    int32_t from = 0, to = 0;
    // The filter asks for 100 to 200, but the run lasted 1700000150 - 1700000000 = 150 seconds, so
    // the end is cut to 150 while the start stays at 100.
    r.GetTimeRange(from, to);
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 150);

    TMemIniFile out;
    r.SaveToIni(out, "Result0");
    EXPECT_EQ(out.ReadString("Result0", "Scenario Type", ""), "Manual");
    // Saving undoes the bias applied on loading, so the file gets back the very number it held.
    // Otherwise the times would drift by the bias with each load and save.
    EXPECT_EQ(out.ReadInteger("Result0", "ScenarioStartTime", 0), 1700000000);
    EXPECT_EQ(out.ReadInteger("Result0", "ScenarioEndTime", 0), 1700000150);
    EXPECT_FALSE(out.ValueExists("Result0", "ResultID"));  // still named by its path
    TSba_Result back(out, "Result0", &mgr);
    EXPECT_EQ(back.GetStoredStartTime(), 1700000000);
    EXPECT_EQ(back.GetStoredEndTime(), 1700000150);
    EXPECT_EQ(back.ResultPath, "r/run.sbr");

    // The exact spelling "Goal Oriented" gives type 0, and the goal is kept this time. A ResultID
    // in the section also turns off removal by path.
    ini.SetText("[R]\nResultID=12\nScenario Type=Goal Oriented\nGoal=50\n");
    TSba_Result withId(ini, "R", &mgr);
    EXPECT_EQ(withId.ResultID, 12);
    EXPECT_FALSE(withId.RemoveByPath);
    EXPECT_EQ(withId.ScenarioSummary.ScenarioType, 0);
    EXPECT_EQ(withId.ScenarioSummary.Goal, "50");
    withId.SaveToIni(out, "R2");
    EXPECT_EQ(out.ReadInteger("R2", "ResultID", 0), 12);
}

// A stored result keeps the work files its import made; deleting it removes those and keeps the
// copies another session in the same folder shares. Names that leave the folder are ignored.
TEST(ResultSection, DeletingAStoredResultRemovesOnlyTheWorkFilesItsImportMade) {
    test::TempDir dir;
    TSba_ResultMgr mgr(true);
    mgr.SessionFile = dir.file("s.sba");
    // Two files share the folder RunTimeSettings0 but just one is listed in the result's section,
    // which lets the test tell removing a listed file from clearing its folder.
    dir.write("RunTimeSettings0/mine.usp", "mine");
    dir.write("RunTimeSettings0/theirs.usp", "theirs");
    dir.write("RunTimeSettings1/only.usp", "mine");
    dir.write("outside.txt", "kept");
    TMemIniFile ini;
    // Five entries are announced and three are accepted. WorkFile3 climbs out of the session's
    // folder with "..", and WorkFile4 is an absolute path; both lead to outside.txt, which has to
    // survive the delete.
    ini.SetText("[Result0]\nResultID=0\nNumWorkFiles=5\nWorkFile0=RunTimeSettings0/mine.usp\n"
                "WorkFile1=RunTimeSettings1\nWorkFile2=RunTimeSettings1/only.usp\nWorkFile3=../outside.txt\n"
                "WorkFile4=" + dir.file("outside.txt") + "\nNumWorkDirKeys=1\nWorkDirKey0=RunTimeSettings1\n");
    TSba_Result stored(ini, "Result0", &mgr);
    const std::vector<std::string> made = {dir.file("RunTimeSettings0/mine.usp"), dir.file("RunTimeSettings1"),
                                           dir.file("RunTimeSettings1/only.usp")};
    EXPECT_EQ(stored.ImportWorkFiles, made);
    EXPECT_EQ(stored.ImportWorkDirKeys, std::vector<std::string>{"RunTimeSettings1"});
    // Saved again relative to the session's folder.
    TMemIniFile out;
    stored.SaveToIni(out, "Result0");
    // The count is written from the accepted entries, so the two refused names do not return to
    // the file.
    EXPECT_EQ(out.ReadInteger("Result0", "NumWorkFiles", 0), 3);
    EXPECT_EQ(out.ReadString("Result0", "WorkFile1", ""), "RunTimeSettings1");
    stored.RemoveFromDatabase();  // no database: only the work files
    EXPECT_FALSE(fs::exists(dir.file("RunTimeSettings0/mine.usp")));
    EXPECT_EQ(test::ReadWholeFile(dir.file("RunTimeSettings0/theirs.usp")), "theirs");
    // The folder is listed ahead of the file inside it, so the removal has to cope with that
    // order. RunTimeSettings0 is not listed itself and stays with the other session's file.
    EXPECT_FALSE(fs::exists(dir.file("RunTimeSettings1")));
    EXPECT_EQ(test::ReadWholeFile(dir.file("outside.txt")), "kept");
}

TEST(ResultSection, GranularitiesAndFormats) {
    // The step grows with the spread: 0 to 200 gives 10 and 0 to 1200 gives 60, twenty steps in
    // both cases. A spread of zero, as in 10 to 10, still gives 1, so the step does not become
    // zero.
    struct {
        double low, high;
        float granularity;
    } spreads[] = {{0, 45, 1}, {0, 1200, 60}, {0, 100000, 3600}, {10, 10, 1}, {0, 200, 10}, {0, 12000, 600}};
    for (const auto& s : spreads)
        EXPECT_EQ(TSba_Result::ResponseTimeGranularityFor(s.low, s.high), s.granularity) << s.high;

    TSba_ResultMgr mgr(true);
    TMemIniFile ini;
    TSba_Result r(ini, "R", &mgr);
    // A zero argument makes the session's own length decide. Exactly 3600 seconds still shows
    // minutes and seconds; one second more, from the argument or from the session, switches to
    // hours and minutes.
    mgr.SessionStartTime = 0;
    mgr.SessionEndTime = 3600;
    EXPECT_EQ(r.GetTimeAxisFormat(0), "nn:ss");
    EXPECT_EQ(r.GetTimeAxisFormat(3601), "hh:nn");
    mgr.SessionEndTime = 3601;
    EXPECT_EQ(r.GetTimeAxisFormat(0), "hh:nn");
    // With the fixed flag on, the answer is 5 and not the 60 handed to the setter.
    mgr.DataConfig.FixedWebGranularity = true;
    mgr.SetWebGranularities(60, 60);
    EXPECT_EQ(r.GetWebGranularity("Hits"), 5);
    EXPECT_FALSE(TSba_Result::IsKavelResultFile("/no/such/file.sbr"));
}

TEST(DirsCollection, KeysFoldersCopiesAndDeletes) {
    test::TempDir dir;
    {
        // The definition file is written after the collection is constructed, and its entry is
        // still found below, so the entries are not settled at construction.
        TSba_DirsCollection c(dir.file("s/DirsDef.def"), false, false);
        dir.write("s/DirsDef.def", "[Directories]\nkeep=stored\n");
        // A key that already has a folder keeps it: the name "other" is ignored, and the stored
        // folder is created because it did not exist yet.
        EXPECT_EQ(c.AddDirectory("keep", "other"), dir.file("s/") + "stored");
        EXPECT_TRUE(DirectoryExists(dir.file("s/stored")));
        // An unknown key yields an empty folder name between the base folder and the closing
        // slash, hence the double slash.
        EXPECT_EQ(c.GetDirectory("missing"), dir.file("s/") + "/");
        EXPECT_EQ(c.AddDirectory("new", "fresh"), dir.file("s/") + "fresh");
        dir.write("s/stored/sess.sba", "S");
        dir.write("s/stored/sess.mdb", "M");
        dir.write("s/stored/sub/x.txt", "X");
        // The copy takes subfolders along, while the session file and database found in a work
        // folder arrive under the name NotUsed.
        c.SaveToFile(dir.file("t/DirsDef.def"));
        EXPECT_EQ(test::ReadWholeFile(dir.file("t/stored/NotUsed.sba")), "S");
        EXPECT_EQ(test::ReadWholeFile(dir.file("t/stored/NotUsed.mdb")), "M");
        EXPECT_EQ(test::ReadWholeFile(dir.file("t/stored/sub/x.txt")), "X");
        EXPECT_EQ(TMemIniFile(dir.file("t/DirsDef.def")).ReadString("Directories", "new", ""), "fresh");
        // Saving elsewhere writes a copy; the collection itself stays with its first definition
        // file.
        EXPECT_EQ(c.DefPath(), dir.file("s/DirsDef.def"));
    }
    // Both flags clear: nothing is deleted.
    EXPECT_TRUE(FileExists(dir.file("s/stored/sess.sba")));
    EXPECT_TRUE(FileExists(dir.file("s/DirsDef.def")));

    // Values that are not one plain folder name reach nothing outside the base folder.
    dir.write("outside/victim.txt", "V");
    dir.write("base/x/victim.txt", "V");
    fs::create_directory_symlink(dir.file("outside"), dir.file("base/link"));
    const std::string kept = NewIdentity();
    // Keys a, b and c lead out by "..", a relative path and an absolute path, and d goes through a
    // link. Key e is a plain folder that this collection did not make. Key f has an identity on
    // record that differs from the one inside its folder.
    dir.write("base/DirsDef.def", "[Directories]\na=..\nb=../outside\nc=" + dir.file("outside") +
                                      "\nd=link\ne=mine\nf=forged\n[Identities]\nf=" + kept + "\n");
    dir.write("base/mine/f.txt", "F");
    // A record of another identity, or one shaped like it, proves nothing.
    dir.write("base/forged/.sbawork", "[Work]\nIdentity=" + NewIdentity() + "\n");
    dir.write("base/forged/f.txt", "F");
    {
        // Both flags are set, so the end of this block triggers the clean-up that the checks after
        // it look at.
        TSba_DirsCollection c(dir.file("base/DirsDef.def"), true, true);
        c.DeleteDirectory("d");
        // A stored value that leaves the base folder is treated like a missing key, while passing
        // such a name to AddDirectory throws.
        EXPECT_EQ(c.GetDirectory("b"), dir.file("base/") + "/");
        EXPECT_THROW(c.AddDirectory("z", "../up"), Exception);
        // A link or a file standing at a new folder's name is an error: nothing goes through it.
        EXPECT_THROW(c.AddDirectory("RunTimeSettings0", "link"), Exception);
        dir.write("base/plain", "P");
        try {
            c.AddDirectory("p", "plain");
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Failed to create directory " + dir.file("base/plain") + ": it is not a folder");
        }
        EXPECT_EQ(c.AddDirectory("n", "new"), dir.file("base/new"));
        EXPECT_TRUE(fs::is_directory(dir.file("base/new")));
        c.SaveToFile(dir.file("copy/DirsDef.def"));
        EXPECT_FALSE(fs::exists(dir.file("copy/outside")));
    }
    EXPECT_TRUE(FileExists(dir.file("outside/victim.txt")));
    EXPECT_TRUE(FileExists(dir.file("base/x/victim.txt")));
    // A folder the file names that the collection did not make stays; the one it made goes.
    EXPECT_EQ(test::ReadWholeFile(dir.file("base/mine/f.txt")), "F");
    EXPECT_EQ(test::ReadWholeFile(dir.file("base/forged/f.txt")), "F");
    EXPECT_FALSE(fs::exists(dir.file("base/new")));
    EXPECT_FALSE(FileExists(dir.file("base/DirsDef.def")));

    // The parent of the definition file is a regular file here, so its folder cannot be made and
    // the constructor has to throw.
    EXPECT_THROW(TSba_DirsCollection(dir.file("outside/victim.txt/DirsDef.def"), false, false), Exception);
}

// The work folders move with a save: beside the new session file, or in a folder named after it.
TEST(SessionFile, SaveDirsDefAsCopiesTheWorkFoldersAndLetsTheOldOnesGo) {
    test::TempDir dir;
    for (bool inSubFolder : {false, true}) {
        TSba_ResultMgr mgr(true);
        mgr.WorkingPath = mgr.SessionFile = dir.file("w/u.sba");  // never saved: the folders go with it
        const std::string folder = mgr.GetDirsCollection()->AddDirectory("RTS", "RunTimeSettings0");
        dir.write("w/u/RunTimeSettings0/script.usp", "U");
        mgr.SaveDirsDefAs(dir.file("new/s.sba"), inSubFolder);
        const std::string base = dir.file(inSubFolder ? "new/s/" : "new/");
        EXPECT_EQ(test::ReadWholeFile(base + "RunTimeSettings0/script.usp"), "U") << inSubFolder;
        EXPECT_EQ(TMemIniFile(base + "DirsDef.def").ReadString("Directories", "RTS", ""), "RunTimeSettings0");
        EXPECT_FALSE(fs::exists(folder)) << inSubFolder;
        // The collection is made afresh from the session's own path on next use.
        mgr.SessionFile = dir.file("new/s.sba");
        // Only the first layout can be looked up this way: a saved session expects its definition
        // file beside it, in new/, whereas the subfolder pass put it in new/s/.
        if (!inSubFolder) {
            EXPECT_EQ(mgr.GetDirsCollection()->GetDirectory("RTS"), base + "RunTimeSettings0/");
        }
        // Cleared so that the second pass cannot succeed on files the first one left.
        fs::remove_all(dir.file("new"));
    }
}

TEST(SessionFile, AggregatedGroupsFollowTheCollectionMode) {
    test::TempDir dir;
    test::ScopedEnv registry("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    dir.write("data/ChartGroups.ini", "[MTDGroupToAggEventMap]\nTransactions=Trans,TransSum\nDataPoints=DP\n"
                                      "Web=Web\nErrors=Err\nMonitors=Mon\n");
    dir.write("data/SummaryData.ini", "[AggProps]\nMTDGroupsAffected=Web,Errors\nGroupedFieldsUI=Host\n");
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", dir.file("data") + "/");
    }
    GetChartGroupsIni(true);
    // In mode 3 the flags choose the groups. In mode 1 they do not count: Err appears though its
    // flag is off and Trans is missing though its flag is on, because the list comes from
    // MTDGroupsAffected in SummaryData.ini, as do the grouped fields. Mode 2 gives an empty list
    // even with the flags on.
    struct Case {
        int32_t mode;
        bool transAgg, monAgg, errAgg;
        const char* groups;
        const char* groupedFields;
    } const cases[] = {
        {3, true, false, false, "Trans,TransSum,DP,Web", ""},
        {3, false, false, false, "DP,Web", ""},  // no empty name leads the list
        {3, true, true, true, "Trans,TransSum,DP,Web,Err,Mon", ""},
        {1, true, false, false, "Web,Err", "Host"},
        {2, true, true, true, "", ""},
    };
    for (const Case& c : cases) {
        TSba_ResultMgr mgr(true);
        mgr.DataConfig.CollectionMode = c.mode;
        mgr.DataConfig.TransAgg = c.transAgg;
        mgr.DataConfig.DataPointAgg = mgr.DataConfig.WebAgg = true;
        mgr.DataConfig.MonAgg = c.monAgg;
        mgr.DataConfig.ErrAgg = c.errAgg;
        mgr.LoadAggregatedGroups();
        // An assertion that stops the test, since the next line goes through the pointer; a mode
        // without groups still has to provide a list.
        ASSERT_NE(mgr.AggregatedGroups, nullptr);
        EXPECT_EQ(mgr.AggregatedGroups->CommaText(), c.groups) << c.mode;
        EXPECT_EQ(mgr.DataConfig.GroupedFieldsUI, c.groupedFields) << c.mode;
    }
    GetChartGroupsIni(true);
}

// A saved session whose database cannot be opened: "File is read only" with the reason, nothing loaded.
TEST(SessionFile, LoadingFromADatabaseThatCannotBeOpenedRaisesFileIsReadOnly) {
    test::TempDir dir;
    test::ScopedEnv registry("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    HideMessages = true;
    struct Case {
        int32_t kind;
        const char* name;
    } const cases[] = {{0, ""}, {2, "bad-name;--"}};
    for (const Case& c : cases) {
        TSba_ResultMgr mgr(true);
        mgr.SessionFile = dir.file("s/s.sba");
        fs::create_directories(dir.file("s/s.mdb"));  // a folder where the database should be
        mgr.DBConfig.DBType = c.kind;
        mgr.DBConfig.DataBaseName = c.name;
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir.file("r/run.sbr"));
        // Stays empty if nothing is thrown, which makes the prefix check below fail.
        std::string message;
        try {
            mgr.LoadResult(ini, "Result0");
        } catch (const Exception& e) {
            message = e.Message();
        }
        // The database's reason follows, naming the database.
        EXPECT_EQ(message.rfind("File is read only: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.kind == 2 ? "bad-name;--" : "s.mdb"), std::string::npos) << message;
        // The failed load must leave no half-added state: no result, no path and no open database.
        EXPECT_EQ(mgr.GetCount(), 0);
        EXPECT_EQ(mgr.ResultPaths.Count(), 0);
        EXPECT_EQ(mgr.GetDatabase(), nullptr);
    }
    HideMessages = false;
}


TEST(SessionFile, OnlyASoundSessionFileIsReadAsOne) {
    test::TempDir dir;
    using namespace std::string_literals;
    // The text is a std::string because the last case holds zero bytes, at which a plain C string
    // would end. The version cases try both ends of the range: 2147483648 is one more than a
    // signed 32-bit number can hold, 8 and -1 lie just outside, and blanks around 7 are accepted.
    struct Case {
        std::string text;
        const char* damage;  // "" for a sound file
    } const cases[] = {
        {"[Workspace]\nVerNo=0\n", ""},
        {"[Workspace]\nVerNo= 7 \nNumResults=0\n", ""},
        {"", "no [Workspace] section"},
        {"VerNo=7\n", "no [Workspace] section"},
        {"[Workspace]\nNumResults=1\n", "its version \"\""},
        {"[Workspace]\nVerNo=seven\n", "its version \"seven\""},
        {"[Workspace]\nVerNo=2147483648\n", "is no whole number from 0 to 7"},
        {"[Workspace]\nVerNo=8\n", "is no whole number from 0 to 7"},
        {"[Workspace]\nVerNo=-1\n", "is no whole number from 0 to 7"},
        {"[Workspace]\nVerNo=0x7\n", "is no whole number from 0 to 7"},
        {"\xff\xfe[\0W\0o\0r\0k\0s\0p\0a\0c\0e\0]\0"s, "not a text file"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("s.sba");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const std::string damage = SessionFileDamage(path);
        if (!*c.damage) {
            EXPECT_EQ(damage, "") << c.text;
        } else {
            EXPECT_NE(damage.find(c.damage), std::string::npos) << c.text << ": " << damage;
            EXPECT_EQ(damage.rfind("The session file " + path + " is damaged: ", 0), 0u) << damage;
        }
    }
    fs::remove(dir.file("s.sba"));
    // The regular file had to go first, as mkfifo fails on an existing name. Opening a pipe for
    // reading normally waits for a writer, so the kind of file has to be checked before any such
    // open or the test would hang.
    ASSERT_EQ(::mkfifo(dir.file("s.sba").c_str(), 0644), 0);
    EXPECT_NE(SessionFileDamage(dir.file("s.sba")).find("is not a regular file"), std::string::npos);
}

TEST(SessionFile, CountsAreBoundedByWhatTheFileHolds) {
    TMemIniFile ini;
    ini.SetText("[Workspace]\nNumResults=1000000000\n[Result0]\nA=1\nNumGraphs=-1\nN=seven\nM=2\n[Result1]\n[Result1x]\n");
    // Result0 and the empty section Result1 count; Result1x does not, because its ending is not a
    // plain number.
    EXPECT_EQ(NumberedSections(ini, "Result"), 2);
    // A stored count of 1000000000 is cut to the bound 2 and reported as damage, and so are -1 and
    // "seven", which both give 0. A missing key is no damage: its default 3 is used, and merely
    // cut to 1 when the bound is 1.
    struct Case {
        const char* section;
        const char* key;
        int32_t def, bound, count;
        bool damaged;
    } const cases[] = {
        {"Workspace", "NumResults", 0, 2, 2, true},  {"Result0", "NumGraphs", 0, 5, 0, true},
        {"Result0", "N", 0, 5, 0, true},             {"Result0", "M", 0, 5, 2, false},
        {"Result0", "Missing", 3, 5, 3, false},      {"Result0", "Missing", 3, 1, 1, false},
    };
    for (const Case& c : cases) {
        bool damaged = false;
        EXPECT_EQ(ReadSessionCount(ini, c.section, c.key, c.def, c.bound, &damaged), c.count) << c.key;
        EXPECT_EQ(damaged, c.damaged) << c.key;
    }
}

}  // namespace
}  // namespace sba
