// The road's outputs when something stands in their way: a link, a folder, a pipe or a read-only
// folder in place of each file of a report, and file systems that fill up or refuse writes. Every
// case ends with exit 3 and the file named with the system's reason, or with exit 0 and outputs that
// read back whole. The spreadsheets hold numbers as number cells and hostile names as text cells.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OutputCheck.h"
#include "Registry.h"
#include "RoadSetting.h"
#include "SbaSettings.h"
#include "SpreadsheetReading.h"
#include "SysUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

constexpr char kHostileName[] = "=1+2 @x -y";

// One session with a graph of each kind the report writes (a line graph with a legend, a bar graph),
// made once for the program; its first transaction has a hostile name.
RoadSetting& OutputsRoad() {
    static RoadSetting setting({"o"}, std::string("'first_transaction=") + kHostileName + "'");
    static const bool graphs = [] {
        for (const char* graph : {"ResponseTime", "TransactionSummary"}) {
            const RunResult r = setting.Run(std::string("graph o ") + graph);
            EXPECT_EQ(r.status, 0) << r.out;
        }
        return true;
    }();
    EXPECT_TRUE(graphs);
    return setting;
}

// A run that failed must name the file and say why; one that succeeded left a report that reads back.
void ExpectNamedFailureOrWholeReport(const RunResult& r, const std::string& named, const std::string& frameset,
                                     const std::string& trace) {
    if (r.status == 3) {
        EXPECT_TRUE(Says(r.out, "Cannot write file \"" + named) || Says(r.out, "Error Opening File " + named) ||
                    Says(r.out, "directory for HTML report " + named))
            << trace << "\n" << r.out;
        return;
    }
    ASSERT_EQ(r.status, 0) << trace << "\n" << r.out;
    const TOutputCheck check = CheckOutputs(frameset);
    for (const std::string& e : check.Errors) ADD_FAILURE() << trace << ": " << e;
}

TEST(RoadOutputs, EachReportFileWithSomethingInItsPlaceFailsNamingItOrIsWrittenWhole) {
    RoadSetting& road = OutputsRoad();
    const std::string victim = road.dir.write("victim.txt", "keep");
    const char* outputs[] = {"r.html",        "r/contents.html", "r/summary.html", "r/Report0.html",
                             "r/Report0.png", "r/Report0lgn.png", "r/Report0.xls"};
    const struct Fault {
        const char* name;
        std::function<void(const std::string&)> plant;
    } faults[] = {
        {"a link", [&](const std::string& p) { fs::create_symlink(victim, p); }},
        {"a folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a read-only folder", [](const std::string& p) { ::chmod(fs::path(p).parent_path().c_str(), 0555); }},
    };
    int n = 0;
    for (const char* output : outputs)
        for (const Fault& fault : faults) {
            const std::string trace = std::string(fault.name) + " in place of " + output;
            const std::string base = "case" + std::to_string(n++);
            fs::create_directories(road.File(base + "/r"));
            fault.plant(road.File(base + "/" + output));
            const RunResult r = Shell("timeout -s KILL 120 " + road.Sba("report o " + base + "/r.html"), road.dir.str());
            ::chmod(road.File(base).c_str(), 0755);
            ::chmod(road.File(base + "/r").c_str(), 0755);
            ExpectNamedFailureOrWholeReport(r, base + "/" + output, road.File(base + "/r.html"), trace);
            EXPECT_EQ(test::ReadWholeFile(victim), "keep") << trace;
        }

    // A report folder that is a link is made anew; what the link named stays as it was.
    fs::create_directories(road.File("elsewhere"));
    const std::string old = road.dir.write("elsewhere/Report0.png", "an older image");
    fs::create_directories(road.File("linked"));
    fs::create_symlink(road.File("elsewhere"), road.File("linked/r"));
    const RunResult r = road.Run("report o linked/r.html");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::is_symlink(road.File("linked/r")));
    EXPECT_TRUE(CheckOutputs(road.File("linked/r.html")).Ok());
    EXPECT_EQ(test::ReadWholeFile(old), "an older image");
    EXPECT_EQ(Entries(road.File("elsewhere")), "Report0.png\n");
}

// Small, full and read-only file systems under every output of the road (inside a mount namespace
// of the test's own; skipped where the system allows none).
TEST(RoadOutputs, FileSystemsThatFillUpOrRefuseWritesEndWithTheFileAndTheReason) {
    RoadSetting& road = OutputsRoad();
    if (Shell("unshare -r -m true", road.dir.str()).status != 0)
        GTEST_SKIP() << "no mount namespace here: the file-system cases need unshare -r -m";
    const std::string bin = test::BinaryDir() + "/bin/";
    const struct Mount {
        const char* options;
    } mounts[] = {{"size=8k"},   {"size=16k"},  {"size=32k"},  {"size=48k"}, {"size=64k"},
                  {"size=96k"},  {"size=128k"}, {"size=256k"}, {"size=1m"},  {"ro"}};
    const struct Command {
        const char* args;   // the target folder's name follows "@"
        const char* check;  // what check_outputs reads afterwards
        const char* named;  // the part of the message naming the file
    } commands[] = {
        {"report o @/r.html", "@/r.html", "@/r"},
        {"graph o ResponseTime --png @/g.png --jpeg @/g.jpeg", "@/g.png @/g.jpeg", "@/g."},
        {"excel o @/xls", "@/xls/Report0.xls @/xls/Report1.xls", "@/xls"},
    };
    const auto at = [](std::string text, const std::string& folder) {
        for (size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, folder);
        return text;
    };
    std::string script;
    std::vector<std::pair<std::string, const Command*>> runs;
    int n = 0;
    for (const Mount& m : mounts)
        for (const Command& c : commands) {
            const std::string folder = "fs" + std::to_string(n++);
            fs::create_directories(road.File(folder));
            script += "mount -t tmpfs -o " + std::string(m.options) + " none " + folder + " || exit 9; " +
                      "timeout -s KILL 120 " + road.Sba(at(c.args, folder)) + " > " + folder + ".out 2>&1; echo $? > " +
                      folder + ".rc; " + bin + "check_outputs " + at(c.check, folder) + " > " + folder +
                      ".check 2>&1; echo $? >> " + folder + ".rc; ";
            runs.push_back({folder, &c});
        }
    ASSERT_EQ(Shell("unshare -r -m sh -c '" + script + "'", road.dir.str()).status, 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string& folder = runs[i].first;
        const std::string trace = std::string(mounts[i / std::size(commands)].options) + ": " + runs[i].second->args;
        const std::string rc = ReadFile(road.File(folder + ".rc")), out = ReadFile(road.File(folder + ".out"));
        if (rc.rfind("3\n", 0) == 0) {
            EXPECT_TRUE(Says(out, at(runs[i].second->named, folder))) << trace << "\n" << out;
            EXPECT_TRUE(Says(out, "No space left on device") || Says(out, "Read-only file system")) << trace << "\n"
                                                                                                       << out;
        } else {
            EXPECT_EQ(rc, "0\n0\n") << trace << "\n" << out << ReadFile(road.File(folder + ".check"));
        }
    }
}

TEST(RoadOutputs, ImagesThatCannotBeWrittenOrDrawnSayWhy) {
    RoadSetting& road = OutputsRoad();
    fs::create_directories(road.File("images/folder.png"));
    ASSERT_EQ(::mkfifo(road.File("images/fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(road.File("images/fifo.jpeg").c_str(), 0600), 0);
    const std::string larger = "pixels is larger than the largest of 16384 pixels a side and 67108864 pixels in all";
    const struct Case {
        const char* args;
        int status;
        std::string text;
    } cases[] = {
        {"--png images/folder.png", 3, "GetGraphAsPng of images/folder.png: 0x80004005 Error Opening File "
                                       "images/folder.png! It is a folder"},
        {"--jpeg images/fifo.jpeg", 3, "GetGraphAsJPEG of images/fifo.jpeg: 0x80004005 Cannot write file "
                                       "\"images/fifo.jpeg\": It is no plain file"},
        {"--png images/fifo.png", 3, "images/fifo.png! It is no plain file"},
        {"--png nowhere/g.png", 3, "the image nowhere/g.png cannot be written: the folder nowhere is not there"},
        {"--png images/big --size 10000x10000", 3, "An image of 10000 x 10000 " + larger},
        {"--jpeg images/big --size 16384x16384", 3, "An image of 16384 x 16384 " + larger},
        {"--png images/big --size 65536x1", 3, "An image of 65536 x 1 " + larger},
        {"--png images/big --size 100000x100000", 3, "An image of 100000 x 100000 " + larger},
        {"--png images/own --size 0x480", 0, "wrote images/own.png"},
        {"--png images/own2 --size 780x0", 0, "wrote images/own2.png"},
    };
    for (const Case& c : cases) {
        const RunResult r = road.Run(std::string("graph o VuserStateGraph ") + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(Says(r.out, c.text)) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(road.File("images/big.png")) || fs::exists(road.File("images/big.jpeg")));
    // The chart's own size on either side.
    int width = 0, height = 0, width2 = 0, height2 = 0;
    ASSERT_TRUE(DecodePngFile(road.File("images/own.png"), width, height));
    ASSERT_TRUE(DecodePngFile(road.File("images/own2.png"), width2, height2));
    EXPECT_EQ(width, width2);
    EXPECT_EQ(height, height2);
}

TEST(RoadOutputs, SpreadsheetsHoldTheValuesAsNumberCellsAndTheNamesAsTextCells) {
    RoadSetting& road = OutputsRoad();
    const RunResult r = road.Run("excel o xls");
    ASSERT_EQ(r.status, 0) << r.out;
    // ResponseTime: the times and the captions are texts, the values numbers.
    const auto kinds = test::ReadSpreadsheet(road.File("xls/Report0.xls"), true);
    const auto texts = test::ReadSpreadsheet(road.File("xls/Report0.xls"));
    ASSERT_GT(texts.size(), 2u);
    EXPECT_EQ(texts[0][1], kHostileName);
    EXPECT_EQ(kinds[0], std::vector<std::string>(kinds[0].size(), "s"));
    for (size_t row = 1; row < kinds.size(); ++row)
        for (size_t col = 0; col < kinds[row].size(); ++col) {
            EXPECT_EQ(kinds[row][col], col == 0 ? "s" : texts[row][col].empty() ? "" : "n") << row << "," << col;
            double value = 0;
            if (col > 0 && !texts[row][col].empty()) {
                EXPECT_TRUE(TryStrToFloat(texts[row][col], value)) << texts[row][col];
            }
        }
    // TransactionSummary: the names head the rows, as texts.
    const auto summary = test::ReadSpreadsheet(road.File("xls/Report1.xls"));
    const auto summaryKinds = test::ReadSpreadsheet(road.File("xls/Report1.xls"), true);
    ASSERT_GT(summary.size(), 1u);
    EXPECT_EQ(summary[1][0], kHostileName);
    EXPECT_EQ(summaryKinds[1], (std::vector<std::string>{"s", "n", "n"}));
}

// A graph template whose title is 50 MB: the graph is made in little memory, its title cut to what
// a chart needs, and the cut logged once for the file.
TEST(RoadOutputs, ATemplateWithAHugeTitleMakesItsGraphWithTheTitleCut) {
    static RoadSetting road({"t"});
    const std::string data = road.File("data") + "/";
    test::CopyDataFolder(data);
    std::string definition = ReadFile(data + "VuserStateGraph.def");
    const size_t title = definition.find("Title=Running Vusers\n");
    ASSERT_NE(title, std::string::npos);
    definition.replace(title, 21, "Title=" + std::string(50 << 20, 'T') + "\n");
    road.dir.write("data/HugeTitle.def", definition);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", data);
    }
    road.dir.write("windows/RORudozaro80.ini", "[Log]\nEnabled=1\nLevel=5\nFileName=" + road.File("settings.log") + "\n");

    TBackgroundRun run({test::BinaryDir() + "/bin/sba", "graph", "t", "HugeTitle", "--png", "huge.png"},
                       road.dir.str(), road.File("huge.out"));
    ASSERT_EQ(run.Wait(), 0) << run.Output().substr(0, 2000);
    const std::string out = run.Output();
    EXPECT_EQ(out.substr(0, out.find('\n')), "graph 1: " + std::string(4096, 'T') + " (1 measurements)");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(run.MaxRssKb(), 100 * 1024) << "kilobytes at the peak";
#endif
    int width = 0, height = 0;
    EXPECT_TRUE(DecodePngFile(road.File("huge.png"), width, height));
    const std::string log = ReadFile(road.File("settings.log"));
    const std::string cut = "Texts of " + data + "HugeTitle.def longer than 4096 characters were cut";
    EXPECT_NE(log.find(cut), std::string::npos) << log.substr(0, 3000);
    EXPECT_EQ(log.find(cut), log.rfind(cut)) << "logged once for the file";
}

// An installation without the report's support folder, or with a file of it missing, writes no
// report: the command fails naming what is missing.
TEST(RoadOutputs, AReportWithoutItsSupportFilesFailsNamingWhatIsMissing) {
    RoadSetting& road = OutputsRoad();
    const std::string bin = test::BinaryDir() + "/bin";
    const struct Installation {
        const char* name;
        const char* missing;  // of html/, "" the whole folder
        std::string says;
    } installations[] = {
        {"nohtml", "", "The report's support folder " + road.File("nohtml/bin") + "/html/ is missing"},
        {"nocss", "Properties.css", "The report's support file " + road.File("nocss/bin") + "/html/Properties.css is missing"},
    };
    for (const Installation& i : installations) {
        SCOPED_TRACE(i.name);
        // The installation: the build's programs and data, its html/ folder as the case has it.
        const std::string home = road.File(std::string(i.name) + "/bin");
        fs::create_directories(home);
        fs::create_directory_symlink(test::BinaryDir() + "/data", road.File(std::string(i.name) + "/data"));
        for (const auto& e : fs::directory_iterator(bin))
            if (e.path().filename() != "html") fs::create_symlink(e.path(), home + "/" + e.path().filename().string());
        if (*i.missing) {
            fs::create_directory(home + "/html");
            for (const auto& e : fs::directory_iterator(bin + "/html"))
                if (e.path().filename() != i.missing) fs::copy_file(e.path(), home + "/html/" + e.path().filename().string());
        }
        const std::string report = std::string(i.name) + "-r.html";
        const RunResult r = Shell("SBA_HOME=" + home + " " + road.Sba("report o " + report), road.dir.str());
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(Says(r.out, i.says)) << r.out;
        EXPECT_FALSE(fs::exists(road.File(report)));
    }
}

}  // namespace
}  // namespace sba
