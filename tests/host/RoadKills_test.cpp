// The road's outputs when a command is killed: a report written over an earlier one replaces its
// files one by one, each whole, so that a kill at any moment leaves every file of the old report or
// of the new one; what a killed run left behind goes with the next run that writes there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "IniFiles.h"
#include "OutputCheck.h"
#include "RoadSetting.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using TReportFiles = std::map<std::string, std::string>;

// The files of a report folder with their bytes, the new files of writers (".<name>.XXXXXX") apart;
// the folder's output record is neither.
TReportFiles ReportFiles(const std::string& folder, std::vector<std::string>* leftovers = nullptr) {
    TReportFiles files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name == ".sbaoutput") continue;
        if (name[0] == '.') {
            if (leftovers) leftovers->push_back(name);
        } else {
            files[name] = ReadFile(e.path().string());
        }
    }
    return files;
}

void RestoreReport(const std::string& folder, const TReportFiles& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

TEST(RoadKills, AReportKilledOverAnEarlierOneLeavesEachFileWholeOldOrNew) {
    static RoadSetting road({"k"});
    ASSERT_EQ(road.Run("graph k ResponseTime").status, 0);
    ASSERT_EQ(road.Run("report k r.html").status, 0);
    const TReportFiles old = ReportFiles(road.File("r"));
    const std::string oldFrameset = ReadFile(road.File("r.html"));
    // The new report has three graphs where the old one had one.
    ASSERT_EQ(road.Run("graph k VuserStateGraph").status, 0);
    ASSERT_EQ(road.Run("graph k TransactionSummary").status, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(road.Run("report k r.html").status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const TReportFiles fresh = ReportFiles(road.File("r"));
    const std::string freshFrameset = ReadFile(road.File("r.html"));
    ASSERT_TRUE(fresh.count("Report2.html"));

    int killed = 0;
    for (int step = 0; step <= 5; ++step) {
        const auto delay = took * step / 5;
        SCOPED_TRACE(std::to_string(delay.count()) + " ms");
        RestoreReport(road.File("r"), old);
        std::ofstream(road.File("r.html"), std::ios::binary | std::ios::trunc) << oldFrameset;
        {
            TBackgroundRun run({test::BinaryDir() + "/bin/sba", "report", "k", "r.html"}, road.dir.str(), road.File("kill.out"));
            std::this_thread::sleep_for(delay);
            run.Kill();
            killed += run.Wait() == TBackgroundRun::Killed;
        }
        const std::string frameset = ReadFile(road.File("r.html"));
        EXPECT_TRUE(frameset == oldFrameset || frameset == freshFrameset);
        const TReportFiles now = ReportFiles(road.File("r"));
        for (const auto& [name, bytes] : old) EXPECT_TRUE(now.count(name)) << name << " of the old report is gone";
        for (const auto& [name, bytes] : now) {
            if (name.ends_with(".png") || name.ends_with(".xls")) {
                // Images and spreadsheets are read back (a spreadsheet holds the time it was made).
                const TOutputCheck check = CheckOutputs(road.File("r/" + name));
                EXPECT_TRUE(check.Ok()) << name << ": " << (check.Errors.empty() ? "" : check.Errors[0]);
            } else {
                const bool asOld = old.count(name) && old.at(name) == bytes;
                EXPECT_TRUE(asOld || (fresh.count(name) && fresh.at(name) == bytes)) << name << " is neither old nor new";
            }
        }
    }
    EXPECT_GT(killed, 0) << "no run was killed while it wrote";
    // The next run writes the new report whole and leaves nothing of the killed ones.
    ASSERT_EQ(road.Run("report k r.html").status, 0);
    std::vector<std::string> leftovers;
    EXPECT_EQ(ReportFiles(road.File("r"), &leftovers).size(), fresh.size());
    EXPECT_TRUE(leftovers.empty()) << leftovers[0];
    for (const auto& e : fs::directory_iterator(road.dir.path()))
        EXPECT_NE(e.path().filename().string().rfind(".r.html.", 0), 0u) << e.path();
    EXPECT_TRUE(CheckOutputs(road.File("r.html")).Ok());
}

// Leftovers of killed spreadsheet writers in the folder a run writes: its own kind goes, a file
// another writer is at work on stays, and every other file stays, also a user's file shaped like a
// writer's new file that carries no identity of the folder's record.
TEST(RoadKills, ASpreadsheetRunRemovesWhatKilledRunsOfItsKindLeft) {
    static RoadSetting road({"x"});
    ASSERT_EQ(road.Run("graph x ResponseTime").status, 0);
    fs::create_directories(road.File("out"));
    // The first run keeps the folder's record; a writer's new file carries its identity.
    RunResult r = road.Run("excel x out");
    ASSERT_EQ(r.status, 0) << r.out;
    TMemIniFile record(road.File("out/.sbaoutput"));
    const std::string id = record.ReadString("Output", "Identity", "");
    ASSERT_EQ(id.size(), 32u);
    const std::vector<std::string> own = {".Report1.xls." + id + ".Ta8iLF", ".Report12.xls." + id + ".ab12CD",
                                          ".mine.xls." + id + ".Zz9900"};
    const std::vector<std::string> others = {".Report1.xls.bak",       ".letter.txt." + id + ".Ta8iLF",
                                             "Report1.xls." + id + ".Ta8iLF", ".Report.xls." + id + ".Ta8iLF",
                                             ".ReportX.xls." + id + ".Ta8iLF", ".Report2.xls." + id + ".Qw3rty",
                                             ".Report1.xls.Ta8iLF",    ".Report12.xls.ab12CD",
                                             ".mine.xls.Zz9900"};
    for (const std::string& name : own) road.dir.write("out/" + name, "cut short");
    for (const std::string& name : others) road.dir.write("out/" + name, "kept");
    // A writer at work holds its new file's lock.
    const int busy = ::open(road.File("out/" + others[5]).c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    r = road.Run("excel x out");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& name : {own[0], own[1]}) EXPECT_FALSE(fs::exists(road.File("out/" + name))) << name;
    EXPECT_TRUE(fs::exists(road.File("out/" + own[2])));  // another file's kind
    r = road.Run("excel x out --graph 1 --name mine");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(road.File("out/" + own[2])));
    ::close(busy);
    for (const std::string& name : others) EXPECT_EQ(ReadFile(road.File("out/" + name)), "kept") << name;
    // A run killed while it writes leaves nothing after the next one.
    for (int delayMs : {0, 100, 300, 600}) {
        TBackgroundRun run({test::BinaryDir() + "/bin/sba", "excel", "x", "out"}, road.dir.str(), road.File("kill.out"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        run.Kill();
        run.Wait();
    }
    ASSERT_EQ(road.Run("excel x out").status, 0);
    for (const auto& e : fs::directory_iterator(road.File("out"))) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name[0] != '.' || name == ".sbaoutput" || std::find(others.begin(), others.end(), name) != others.end())
            << name;
    }
}

}  // namespace
}  // namespace sba
