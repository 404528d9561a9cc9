// The road's outputs when a command is killed: what a killed run left behind goes with the next run
// that writes there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OutputCheck.h"
#include "RoadSetting.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
// Leftovers of killed spreadsheet writers in the folder a run writes: its own kind goes, a file
// another writer is at work on stays, and every other file stays.
TEST(RoadKills, ASpreadsheetRunRemovesWhatKilledRunsOfItsKindLeft) {
    static RoadSetting road({"x"});
    ASSERT_EQ(road.Run("graph x ResponseTime").status, 0);
    fs::create_directories(road.File("out"));
    const std::vector<std::string> own = {".Report1.xls.Ta8iLF", ".Report12.xls.ab12CD", ".mine.xls.Zz9900"};
    const std::vector<std::string> others = {".Report1.xls.bak", ".letter.txt.Ta8iLF", "Report1.xls.Ta8iLF",
                                             ".Report.xls.Ta8iLF", ".ReportX.xls.Ta8iLF", ".Report2.xls.Qw3rty"};
    for (const std::string& name : own) road.dir.write("out/" + name, "cut short");
    for (const std::string& name : others) road.dir.write("out/" + name, "kept");
    // A writer at work holds its new file's lock.
    const int busy = ::open(road.File("out/.Report2.xls.Qw3rty").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    RunResult r = road.Run("excel x out");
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
        EXPECT_TRUE(name[0] != '.' || std::find(others.begin(), others.end(), name) != others.end()) << name;
    }
}

}  // namespace
}  // namespace sba
