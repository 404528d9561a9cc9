// sba graph, report, excel and stats: the main road from the host over an imported session, every
// output read back, and the refusals of each command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImageDecoding.h"
#include "OutputCheck.h"
#include "Registry.h"
#include "RoadSetting.h"
#include "SbaSettings.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Pieces between two separators are kept even when empty, but an empty piece at the end is
// dropped: "a\t\tb" gives three parts and "a\nb\n" two. So an output that ends in a newline splits
// into just its lines.
std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The condition stores the position it found in end, and the step moves start one past the
    // separator, so what remains after the last separator is left for the line below the loop.
    for (size_t end; (end = text.find(at, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}
std::vector<std::string> Lines(const std::string& text) { return Split(text, '\n'); }
std::vector<std::string> Cells(const std::string& line) { return Split(line, '\t'); }

// Two sessions of one run: "s" for the road and "bare" without graphs. Made once for the program.
RoadSetting& Road() {
    // Built at the first call and kept until the program ends, so a test sees what earlier tests
    // left in these sessions. "bare" must stay without graphs: one test expects "0 graphs" of it
    // and another the refusal for a session that has none.
    static RoadSetting setting({"s", "bare"});
    return setting;
}

// The steps build on each other: the two graph commands number their graphs 1 and 2 in the order
// they run, and the report, spreadsheet and statistics steps then rely on those numbers. "s" must
// have no graph yet when this starts, since the first output is compared whole and names graph 1.
TEST(RoadCommands, GraphsImagesReportSpreadsheetsAndStatisticsOfOneSession) {
    RoadSetting& road = Road();
    RunResult r = road.Run("graph s VuserStateGraph --png g1.png --jpeg g1.jpeg --size 780x480");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "graph 1: Running Vusers (1 measurements)\nwrote g1.png\nwrote g1.jpeg\n");
    // The name is given without an extension and the command is expected to add one, writing
    // g2.png. The number of measurements is left open by ending the expected text at the bracket.
    r = road.Run("graph s ResponseTime --png g2 --size 640x400 --legend 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Says(r.out, "graph 2: Average Transaction Response Time (")) << r.out;
    EXPECT_TRUE(Says(r.out, "wrote g2.png\n")) << r.out;

    const test::DecodedPng g1 = test::DecodePng(test::ReadFileBytes(road.File("g1.png")));
    const test::DecodedJpeg j1 = test::DecodeJpeg(test::ReadFileBytes(road.File("g1.jpeg")));
    const test::DecodedPng g2 = test::DecodePng(test::ReadFileBytes(road.File("g2.png")));
    // The sizes below mean something only if all three images were decoded, hence the assertion
    // first.
    ASSERT_TRUE(g1.ok && j1.ok && g2.ok);
    // One --size holds for both images of a command, so the PNG and the JPEG of graph 1 share
    // 780x480. Comparing vectors shows all six numbers at once on a failure.
    EXPECT_EQ(std::vector<int>({g1.width, g1.height, j1.width, j1.height, g2.width, g2.height}),
              std::vector<int>({780, 480, 780, 480, 640, 400}));
    EXPECT_TRUE(j1.progressive);

    // The graphs stay in the session.
    r = road.Run("session s");
    EXPECT_TRUE(Says(r.out, "graph 1: Running Vusers") && Says(r.out, "graph 2: Average Transaction Response Time"))
        << r.out;

    // The report in both browser flavours: every link resolves, and the pages are the same.
    for (const char* folder : {"out", "nc"}) fs::create_directories(road.File(folder));
    // The result is assigned inside the assertion so that r.out is there for the failure message.
    // The folders are made beforehand because the command makes none above its output.
    ASSERT_EQ((r = road.Run("report s out/s.html")).status, 0) << r.out;
    ASSERT_EQ((r = road.Run("report s nc/s.html --browser nc")).status, 0) << r.out;
    const TOutputCheck check = CheckOutputs(road.File("out/s.html"));
    // Every broken link becomes a failure of its own and the test goes on, so one run lists them
    // all.
    for (const std::string& e : check.Errors) ADD_FAILURE() << e;
    // Only the first report has its links checked; the second is covered by these five pages being
    // equal byte for byte, Report0 and Report1 being the pages of graphs 1 and 2.
    for (const char* page : {"s.html", "s/contents.html", "s/summary.html", "s/Report0.html", "s/Report1.html"})
        EXPECT_EQ(ReadFile(road.File(std::string("out/") + page)), ReadFile(road.File(std::string("nc/") + page))) << page;
    int width = 0, height = 0;
    ASSERT_TRUE(DecodePngFile(road.File("out/s/Report0.png"), width, height));
    // Width and height are packed into one number: 780 * 10000 + 480 = 7800480. This is
    // unambiguous while the height stays below 10000.
    EXPECT_EQ(width * 10000 + height, 7800480) << "the shipped report image size";

    // Spreadsheets of every graph under the names the report gives them, and of one graph under a name
    // of its own: each line names its graph.
    ASSERT_EQ((r = road.Run("excel s xls")).status, 0) << r.out;
    // File names count from 0 and graphs from 1, so Report1.xls holds graph 2.
    EXPECT_EQ(r.out, "wrote xls/Report0.xls (graph 1: Running Vusers)\n"
                     "wrote xls/Report1.xls (graph 2: Average Transaction Response Time)\n");
    ASSERT_EQ((r = road.Run("excel s xls --graph 2 --name two")).status, 0) << r.out;
    EXPECT_EQ(r.out, "wrote xls/two.xls (graph 2: Average Transaction Response Time)\n");
    std::vector<std::vector<std::string>> all, one, reported;
    std::string error;
    ASSERT_TRUE(ReadSpreadsheetFile(road.File("xls/Report1.xls"), all, error)) << error;
    ASSERT_TRUE(ReadSpreadsheetFile(road.File("xls/two.xls"), one, error)) << error;
    ASSERT_TRUE(ReadSpreadsheetFile(road.File("out/s/Report1.xls"), reported, error)) << error;
    // Cells are compared and not bytes, because a spreadsheet also holds the time it was made.
    // Graph 2 is Report1 in both folders and two.xls under its own name, so all three must agree.
    EXPECT_EQ(all, one);
    EXPECT_EQ(all, reported) << "the report's Report1 is the same graph";
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0][0], "Relative Time");

    // A header line with the values asked for, then a line per name, rounded as the legend rounds.
    r = road.Run("stats s VuserStateGraph ResponseTime --names trans_1,trans_2 --values 1,2,3.5,100");
    ASSERT_EQ(r.status, 0) << r.out;
    // With a start position of 0, rfind can match only at the very beginning, so this asks that
    // the output starts with the header and goes on with the row of trans_1.
    EXPECT_EQ(r.out.rfind("Running Vusers\t1\t2\t3.5\t100\ntrans_1\t", 0), 0u) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // One header and two names make three lines; the newline at the end adds none, because Split
    // drops an empty last piece.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Cells(lines[i]);
        // The name and four values make five cells. It is an assertion because cells[4] is read
        // next, and a row whose last value was empty would come out of Split with four cells and
        // stop here.
        ASSERT_EQ(cells.size(), 5u) << lines[i];
        EXPECT_EQ(cells[4], "N/A") << "100 running vusers lie beyond the curve: " << r.out;
        for (size_t j = 1; j < cells.size(); ++j) {
            if (cells[j] == "N/A") continue;
            // At most three decimals may follow the point: "1.234" has size 5 and its point at 1,
            // giving 5 - 1 - 1 = 3, while "0.1234" gives 4 and fails. A value without a point
            // passes before the subtraction is reached.
            const size_t point = cells[j].find('.');
            EXPECT_TRUE(point == std::string::npos || cells[j].size() - point - 1 <= 3) << cells[j] << " in " << r.out;
        }
    }
    // A name the graph does not have is refused with the names it has.
    r = road.Run("stats s VuserStateGraph ResponseTime --names trans_1,nothing --values 1,2");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(Says(r.out, "the graph ResponseTime has no measurement \"nothing\"; its measurements: trans_1, "))
        << r.out;
    // The names must be checked before anything is printed: trans_1 is valid here, yet not even
    // the header may appear.
    EXPECT_FALSE(Says(r.out, "Running Vusers\t")) << r.out;
}

// A session without graphs reports its summary alone.
TEST(RoadCommands, ASessionWithoutGraphsReportsItsSummaryAlone) {
    RoadSetting& road = Road();
    fs::create_directories(road.File("new/deep"));
    const RunResult r = road.Run("report bare new/deep/bare.html");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "report new/deep/bare.html (0 graphs)\n");
    const TOutputCheck check = CheckOutputs(road.File("new/deep/bare.html"));
    for (const std::string& e : check.Errors) ADD_FAILURE() << e;
    const std::string contents = ReadFile(road.File("new/deep/bare/contents.html"));
    EXPECT_TRUE(Says(contents, ">Summary</span>")) << contents;
    // Report0.html would be the page of the first graph, so the contents must not link to it.
    EXPECT_FALSE(Says(contents, "Report0.html")) << contents;
    EXPECT_TRUE(Says(ReadFile(road.File("new/deep/bare/summary.html")), "Period: "));
}

// Each command makes what it is told to write (an image, a report's page with the folder of its
// pages, sba excel's folder) but no folder above it: a missing one fails the command and something
// that is no folder on the way is bad input, both before the session is opened, nothing made.
TEST(RoadCommands, NoCommandMakesAFolderAboveItsOutput) {
    RoadSetting& road = Road();
    const struct {
        const char* args;
        int status;
        const char* text;
    } cases[] = {
        {"graph s VuserStateGraph --png no1/such/g.png", 3, "the image no1/such/g.png cannot be written: the folder no1/such is not there"},
        {"graph s VuserStateGraph --jpeg no1/g", 3, "the image no1/g cannot be written: the folder no1 is not there"},
        {"report s no2/such/r.html", 3, "the report no2/such/r.html cannot be written: the folder no2/such is not there"},
        {"excel s no3/such", 3, "the folder no3/such cannot be made: the folder no3 is not there"},
        {"excel s no3/such/", 3, "the folder no3/such/ cannot be made: the folder no3 is not there"},
        {"graph s VuserStateGraph --png s/s.sba/g.png", 2, "s/s.sba is no folder"},
        {"report s s/s.sba/deeper/r.html", 2, "s/s.sba is no folder"},
        {"excel s s/s.sba/xls", 2, "s/s.sba is no folder"},
    };
    // The listing is compared with the one taken after the cases, so the check holds whatever
    // graphs "s" has by then.
    const std::string graphs = road.Run("session s").out;
    for (const auto& c : cases) {
        const RunResult r = road.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(Says(r.out, c.text)) << c.args << "\n" << r.out;
    }
    // Looking at the topmost folders is enough, since anything made deeper would have made these
    // too.
    for (const char* folder : {"no1", "no2", "no3"}) EXPECT_FALSE(fs::exists(road.File(folder))) << folder;
    EXPECT_EQ(road.Run("session s").out, graphs) << "no graph was made";
}

// Among these cases 3 is expected for a graph without data, a graph that cannot be created and a
// missing definition file; all the others expect 2.
TEST(RoadCommands, BadInputAndFailuresGiveTheirExitCodes) {
    RoadSetting& road = Road();
    struct Case {
        const char* args;
        int status;
        const char* text;
    } const cases[] = {
        {"graph s HostsInWAN", 3, "no data for HostsInWAN"},
        {"graph s NoSuchTemplate", 3, "CreateSba_Report: 0x"},
        {"graph s VuserStateGraph --size 780", 2, "--size"},
        {"graph s VuserStateGraph --legend 2", 2, "--legend"},
        {"graph s VuserStateGraph --result 5", 2, "no result 5"},
        {"graph s VuserStateGraph --colour red", 2, "unknown option --colour"},
        {"graph nowhere VuserStateGraph", 2, "No sba file"},
        {"graph s", 2, "usage: sba graph"},
        {"report s out/noext", 2, "the report out/noext cannot be written: its name needs an extension"},
        {"report s out/", 2, "the report out/ cannot be written: it names no file"},
        {"report s s/s.sba/r.html", 2, "s/s.sba is no folder"},
        {"report s x.html --browser ff", 2, "--browser"},
        {"excel s xls --name lonely", 2, "--name needs --graph"},
        {"excel s xls --graph 99", 2, "no graph 99"},
        {"excel s xls --graph 1 --name ../../escape_xls", 2, "--name takes a plain file name"},
        {"excel s xls --graph 1 --name sub/inner", 2, "--name takes a plain file name"},
        {"excel s xls --graph 1 --name /tmp/absolute", 2, "--name takes a plain file name"},
        {"excel s xls --graph 1 --name ..", 2, "--name takes a plain file name"},
        {"excel bare xls", 2, "the session has no graphs (make one with sba graph)"},
        {"stats s VuserStateGraph ResponseTime --names a", 2, "--names and --values"},
        {"stats s VuserStateGraph ResponseTime --names a --values 1,ten", 2, "\"ten\", which is no number"},
        {"stats s VuserStateGraph ResponseTime --names a,,b --values 1", 2, "empty name"},
        {"stats s NoSuchGraph ResponseTime --names a --values 1", 3, "Missing graph definition file"},
        {"stats s ../data/VuserStateGraph ResponseTime --names a --values 1", 3, "Missing graph definition file"},
        {"stats s Percentile ResponseTime --names trans_1 --values 50", 2, "the graph Percentile is a percentile graph"},
        {"stats s VuserStateGraph Percentile --names trans_1 --values 50,90", 2,
         "the graph Percentile is a percentile graph: its values are per percent"},
    };
    for (const Case& c : cases) {
        const RunResult r = road.Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(Says(r.out, c.text)) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(road.File("out/noext")));
    // Joined to the folder xls, the name ../../escape_xls would lead to ../escape_xls.xls, one
    // level above the test's folder, so that is where a stray file is looked for.
    EXPECT_FALSE(fs::exists(road.File("../escape_xls.xls")));
    EXPECT_TRUE(Says(road.Run("--help").out, "stats <session> <base template> <to template>"));
}

// A graph definition that lacks what its graph needs is refused naming what it lacks and the file;
// one whose data the session does not have makes no graph.
TEST(RoadCommands, DefinitionsThatLackWhatTheirGraphNeedsAreNamedWithTheirFile) {
    RoadSetting road({"d"});
    // The slash at the end is needed: file names are appended to this string directly, here and in
    // the expected messages.
    const std::string data = road.File("data") + "/";
    test::CopyDataFolder(data);
    {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        // The block ends the life of the registry object before the first command runs.
        ASSERT_TRUE(reg.OpenKey(SbaRegKey, true));
        reg.WriteString("DataPath", data);
    }
    const std::string shipped = ReadFile(data + "VuserStateGraph.def");
    // The shipped definition under another name, with a part of it replaced.
    const auto changed = [&](const std::string& name, const std::string& part, const std::string& by) {
        // Each call starts from a fresh copy of the shipped text, so a definition carries one
        // defect and not those of the calls before.
        std::string text = shipped;
        const size_t at = text.find(part);
        EXPECT_NE(at, std::string::npos) << part;
        // Replacing at npos would throw, so a part that is not found is reported above and skipped
        // here.
        if (at != std::string::npos) text.replace(at, part.size(), by);
        // 28 is the length of "TemplateName=VuserStateGraph", 13 for the key with its equals sign
        // and 15 for the name. The shipped definition must contain this entry.
        text.replace(text.find("TemplateName=VuserStateGraph"), 28, "TemplateName=" + name);
        road.dir.write("data/" + name + ".def", text);
    };
    // Only the section's heading changes; its entries stay in the file but now belong to [Other].
    changed("NoSelectSection", "[SelectString0]\n", "[Other]\n");
    changed("NoEvent", "EventName=", "Event=");
    changed("UnknownGroup", "ChartGroup=Vusers", "ChartGroup=Nosuch");
    // This one lacks EventName and has an unknown group as well. The message expected below is the
    // one about EventName, so it also fixes which of the two is reported first.
    road.dir.write("data/Bare.def", "[BasicInfo]\nTitle=Bare\nChartGroup=Nosuch\n");
    const struct {
        const char* name;
        std::string says;
    } cases[] = {
        {"NoSelectSection", "SelectString0 not defined in " + data + "NoSelectSection.def"},
        {"NoEvent", "EventName not defined in " + data + "NoEvent.def"},
        {"Bare", "EventName not defined in " + data + "Bare.def"},
        {"UnknownGroup", "Unknown ChartGroup Nosuch in " + data + "UnknownGroup.def"},
        {"HostsInWAN", "no data for HostsInWAN"},
    };
    for (const auto& c : cases) {
        const RunResult r = road.Run(std::string("graph d ") + c.name);
        EXPECT_EQ(r.status, 3) << c.name << "\n" << r.out;
        EXPECT_TRUE(Says(r.out, c.says)) << c.name << "\n" << r.out;
    }
    // Session "d" starts without graphs, so a single "graph " in its listing would mean that one
    // of the refused commands had saved something.
    EXPECT_FALSE(Says(road.Run("session d").out, "graph ")) << "no graph was made";
}

}  // namespace
}  // namespace sba
