// Results and sessions through the session object: imports, deletes, new, save, save-as, open and
// the version check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaSeriesInfo.h"
#include "SbaResultMgr.h"
#include "StringList.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

using test::Import;

std::string NameOf(ISba_Result& result) {
    return TextOf([&](BSTR* t) { return result.GetResultName(t); });
}

std::string NewSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.NewSession(WideString(path).Get(), t); });
}
std::string SaveSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.SaveSession(WideString(path).Get(), t); });
}
std::string OpenSession(TSba_KestrelCOMInterface& s, const std::string& path) {
    return TextOf([&](BSTR* t) { return s.OpenSession(WideString(path).Get(), t); });
}

std::string Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// A saved session of one result in the folder.
TComPtr<TSba_KestrelCOMInterface> SavedSession(const std::string& folder) {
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
    int32_t progress = 7;
    ASSERT_EQ(manager.GetAnalysisProgress(&progress), S_OK);
    EXPECT_EQ(progress, -1);
    const std::string missing = SessionObjectSetting().Folder("nowhere/x.sbr");
    EXPECT_FALSE(Import(manager, missing));
    EXPECT_NE(SessionObjectSetting().Log().find("AddSba_Result Analysis failed to analyze result directory " + missing),
              std::string::npos);
    ASSERT_EQ(manager.GetAnalysisProgress(&progress), S_OK);
    EXPECT_EQ(progress, -1);
    int32_t count = -1;
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST(Sessions, ANewSessionImportsSavesAndDeletesItsWorkingDatabase) {
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    EXPECT_EQ(NewSession(*s, ""), "Session path is null");
    EXPECT_EQ(SaveSession(*s, "x"), "No current session to save");
    const std::string folder = SessionObjectSetting().Folder("s");
    ASSERT_EQ(NewSession(*s, folder + "/"), "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(SaveSession(*s, ""), "Saving path is null");
    EXPECT_TRUE(FAILED(s->SaveSession(WideString(folder).Get(), nullptr))) << "nothing to save without a result";

    TComPtr<ISba_Result> result = Import(*s->ResultManager(), SessionObjectSetting().ResultFile);
    ASSERT_TRUE(result) << SessionObjectSetting().Log();
    EXPECT_EQ(NameOf(*result), SessionObjectSetting().ResultFile);
    const std::string working = s->WorkingDatabasePath();
    const std::string workingName = fs::path(working).filename().string();
    const size_t digits = workingName.find_first_not_of("0123456789");
    EXPECT_TRUE(digits > 0 && digits != std::string::npos && workingName.substr(digits) == "ATWS.mdb") << working;
    EXPECT_TRUE(FileExists(working));

    ASSERT_EQ(SaveSession(*s, folder), "");
    for (const char* name : {"s.sba", "s.mdb", "DirsDef.def"}) EXPECT_TRUE(FileExists(folder + "/" + name)) << name;
    EXPECT_FALSE(FileExists(working)) << Entries(folder);
    const TMemIniFile ini(folder + "/s.sba");
    EXPECT_EQ(ini.ReadInteger("Workspace", "NumResults", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Result0", "NumGraphs", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Workspace", "VerNo", -1), 7);
    EXPECT_FALSE(s->IsNewSession());

    // In place: the database stays where it is.
    ASSERT_EQ(SaveSession(*s, folder), "");
    EXPECT_TRUE(FileExists(folder + "/s.mdb"));
}

TEST(Sessions, ResultsAreDeletedByIndexAndASecondImportAddsTheSecondResult) {
    TComPtr<TSba_KestrelCOMInterface> s = SavedSession(SessionObjectSetting().Folder("two"));
    TSbaCOM_ResultManager& manager = *s->ResultManager();
    // The same run again: a second result of its own.
    TComPtr<ISba_Result> second = Import(manager, SessionObjectSetting().ResultFile);
    ASSERT_TRUE(second);
    int32_t count = 0;
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    ASSERT_EQ(count, 2);

    int32_t database = 5, start = 77, end = 78;
    HRESULT preset = 5;
    EXPECT_EQ(second->GetDatabase(&database), S_OK);
    EXPECT_EQ(database, 0);
    EXPECT_EQ(second->GetScenarioTime(&start, &end, &preset), S_OK);
    EXPECT_EQ(start, 77);
    EXPECT_EQ(end, 78);
    EXPECT_EQ(preset, 5);

    TComPtr<IDispatch> firstHeld;
    ASSERT_EQ(manager.GetSba_Result(0, firstHeld.PutOut()), S_OK);
    ASSERT_EQ(manager.DeleteSba_Result(0), S_OK);
    ASSERT_EQ(manager.GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    TComPtr<IDispatch> left;
    ASSERT_EQ(manager.GetSba_Result(0, left.PutOut()), S_OK);
    EXPECT_EQ(left.Get(), static_cast<IDispatch*>(second.Get()));
    // A deleted result's object that the client still holds no longer reaches the freed result.
    EXPECT_EQ(NameOf(*firstHeld.As<ISba_Result>()), "");

    EXPECT_TRUE(FAILED(manager.DeleteSba_Result(2)));
    EXPECT_EQ(TakeErrorInfoTexts().description, "Index out of bounds");
    TComPtr<IDispatch> none;
    EXPECT_TRUE(FAILED(manager.GetSba_Result(1, none.PutOut())));
    EXPECT_FALSE(none);
}

// The computed values of a saved summary (every FValue and RowNo key), by section and key.
std::map<std::string, std::string> SummaryValues(const std::string& file) {
    const TMemIniFile ini(file);
    TStringList sections;
    ini.ReadSections(sections);
    std::map<std::string, std::string> values;
    for (const std::string& section : sections) {
        TStringList keys;
        ini.ReadSection(section, keys);
        for (const std::string& key : keys)
            if (key == "FValue" || key.rfind("RowNo", 0) == 0) values[section + " " + key] = ini.ReadString(section, key, "");
    }
    return values;
}

// A result deleted between imports leaves every figure: the next import sums up what a session
// that never held it sums up, and a save without a new summary writes none that shows it.
TEST(Sessions, ADeletedResultLeavesEverySummaryOfTheSession) {
    std::vector<std::string> runs;
    for (const char* seed : {"31", "32", "33", "34"}) {
        const std::string folder = SessionObjectSetting().Folder(std::string("seed") + seed);
        // The run that leaves is the latest: the period must end before it.
        const std::string start = std::string(seed) == "32" ? "start=1900000000" : "wan=0";
        gen::GenerateRun(gen::KnobsFromArgs({"generation=6", std::string("seed=") + seed, "groups=1", "vusers=3",
                                             "hosts=1", "duration=120", "wan=0", start}),
                         folder);
        runs.push_back(folder + "/" + gen::ResultFileName(folder));
    }
    const auto session = [&](const std::string& name, const std::vector<size_t>& imports) {
        const std::string folder = SessionObjectSetting().Folder(name);
        TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
        EXPECT_EQ(NewSession(*s, folder), "");
        for (size_t i : imports) {
            EXPECT_TRUE(Import(*s->ResultManager(), runs[i])) << runs[i];
            EXPECT_EQ(SaveSession(*s, folder), "");
        }
        return std::make_pair(folder, s);
    };
    auto [deleted, s] = session("deleted", {0, 1, 2});
    ASSERT_EQ(s->CreateSummaryData(), S_OK);
    // A graph of the first result, which shows the rows of every result.
    TComPtr<IDispatch> first, graph;
    ASSERT_EQ(s->ResultManager()->GetSba_Result(0, first.PutOut()), S_OK);
    ASSERT_EQ(s->ReportManager()->CreateSba_Report(first.As<ISba_Result>().Get(), WideString("TransactionSummary").Get(),
                                                   graph.PutOut()),
              S_OK);
    // The names of the series of a session object's first graph.
    const auto seriesNames = [](TSba_KestrelCOMInterface& object) {
        std::string names;
        TSba_ChartData* data = object.ReportManager()->GetView(0)->GetChart()->GetChartData();
        for (int32_t k = 0; k < data->SeriesInfoCount(); ++k)
            if (const TSba_SeriesInfo* info = data->GetSeriesInfo(k))
                for (int32_t i = 0; i < info->SeriesCount(); ++i) names += info->GetSeriesName(*info->GetSeries(i), -1) + "\n";
        return names;
    };
    EXPECT_NE(seriesNames(*s).find(":seed32.sbr\n"), std::string::npos) << seriesNames(*s);
    ASSERT_EQ(SaveSession(*s, deleted), "");
    ASSERT_EQ(s->ResultManager()->DeleteSba_Result(1), S_OK);
    EXPECT_EQ(seriesNames(*s).find(":seed32.sbr\n"), std::string::npos) << seriesNames(*s);
    EXPECT_NE(seriesNames(*s).find(":seed33.sbr\n"), std::string::npos) << seriesNames(*s);
    ASSERT_EQ(SaveSession(*s, deleted), "");
    const std::string own = deleted + "/deleted.asc";
    EXPECT_EQ(TMemIniFile(own).ReadString("Line3_Field1", "FValue", ""), runs[0] + "," + runs[2]) << test::ReadWholeFile(own);
    const std::string period = TMemIniFile(own).ReadString("Line1_Field0", "FValue", "");
    EXPECT_TRUE(period.rfind("Period: ", 0) == 0 && period.find("/2030") == std::string::npos) << period;
    {
        // The saved graph is the one built anew.
        TComPtr<TSba_KestrelCOMInterface> reopened = NewSessionObject();
        ASSERT_EQ(OpenSession(*reopened, deleted), "");
        EXPECT_EQ(seriesNames(*reopened).find(":seed32.sbr\n"), std::string::npos) << seriesNames(*reopened);
    }
    EXPECT_TRUE(Import(*s->ResultManager(), runs[3]));

    const auto never = session("never", {0, 2, 3});
    const std::map<std::string, std::string> values = SummaryValues(deleted + "/FD.asc");
    EXPECT_EQ(values.at("Line3_Field1 FValue"), runs[0] + "," + runs[2] + "," + runs[3]);
    EXPECT_EQ(values, SummaryValues(never.first + "/FD.asc"));
}

TEST(Sessions, SaveAsCopiesTheDatabaseAndTheNotesAndTheFirstSessionKeepsItsOwn) {
    const std::string a = SessionObjectSetting().Folder("A"), b = SessionObjectSetting().Folder("B");
    TComPtr<TSba_KestrelCOMInterface> s = SavedSession(a);
    WriteText(a + "/A.unt", "notes");
    WriteText(a + "/A.unc", "comments");
    ASSERT_EQ(SaveSession(*s, b + "/"), "");
    for (const char* name : {"B.mdb", "B.sba", "B.unt", "B.unc"}) EXPECT_TRUE(FileExists(b + "/" + name)) << name;
    for (const char* name : {"A.mdb", "A.sba", "A.unt", "A.unc"}) EXPECT_TRUE(FileExists(a + "/" + name)) << name;
    EXPECT_EQ(s->SessionFolder(), b);
    EXPECT_EQ(TMemIniFile(b + "/B.sba").ReadInteger("Workspace", "NumResults", -1), 1);
}

TEST(Sessions, OpeningASavedSessionRecreatesItsResults) {
    const std::string folder = SessionObjectSetting().Folder("reopen");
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
    EXPECT_NE(s->SummaryData(), nullptr);
    // A further import into the opened session, saved in place.
    ASSERT_TRUE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
    ASSERT_EQ(SaveSession(*s, folder), "");
    const TMemIniFile ini(folder + "/reopen.sba");
    EXPECT_EQ(ini.ReadInteger("Workspace", "NumResults", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Result1", "NumGraphs", -1), 0);
}

TEST(Sessions, ASessionWithoutResultsOpensEmptyAndAnOlderOneThatCannotBeConvertedIsRefused) {
    const std::string empty = SessionObjectSetting().Folder("empty");
    WriteText(empty + "/empty.sba", "[Workspace]\nVerNo=7\nNumResults=0\n");
    const std::string old = SessionObjectSetting().Folder("old");
    // Version 0 without its database: the first step finds no catalogue.
    WriteText(old + "/old.sba", "[Workspace]\nVerNo=0\nNumResults=0\n");
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(OpenSession(*s, empty), "");
    EXPECT_EQ(s->SummaryData(), nullptr);
    EXPECT_EQ(OpenSession(*s, old), "Failed to convert session: The session's database " + old + "/old.mdb is missing");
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
    const Case cases[] = {{dir + "/six.sba", -1},  {dir + "/seven", 0},   {dir + "/seven.mdb", 0},
                          {dir + "/none.sba", -1}, {dir + "/gone.sba", -2}, {"", -2}};
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    for (const Case& c : cases) {
        int32_t answer = 9;
        ASSERT_EQ(s->CheckVersion(WideString(c.path).Get(), &answer), S_OK);
        EXPECT_EQ(answer, c.answer) << c.path;
    }
}

}  // namespace
}  // namespace sba
