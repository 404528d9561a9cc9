// A session folder whose metadata cache or saved summary is damaged: a cache that cannot be read is
// rebuilt from the database (and named in the settings log), so that the graphs and the summary are
// those of the undamaged session; a summary that cannot be read leaves the session opening without
// it, every command names the file, sba report says so on its summary page and exits 3, and the
// summary's files stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// One registered server, a generated run and a one-graph session of it ("base"), with the settings
// log on; made once.
class DamageSetting : public TSbaFolder {
public:
    DamageSetting() {
        dir.write("windows/RORudozaro80.ini", "[Log]\nEnabled=1\nLevel=5\nFileName=" + File("settings.log") + "\n");
        Check(Run("register"));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()));
        Check(Run("import run --session base"));
        Check(Run("graph base ResponseTime"));
    }
    // A copy of the session named Name (its files renamed after it).
    std::string Copy(const std::string& name) const {
        return CopySession("base", name);
    }
    std::string Log() const { return ReadFile(File("settings.log")); }

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
};

DamageSetting& Damaged() {
    static DamageSetting setting;
    return setting;
}

// The files of a folder (not below it) by name, with their bytes; a link or a FIFO by its kind.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) files[name] = "<link " + fs::read_symlink(e.path()).string() + ">";
        else if (e.is_fifo()) files[name] = "<fifo>";
        else if (e.is_regular_file()) files[name] = ReadFile(e.path().string());
    }
    return files;
}

void PutBytes(const std::string& file, const std::string& bytes) {
    fs::remove(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The first match of Pattern in the file replaced by To.
void EditFile(const std::string& file, const std::string& pattern, const std::string& to) {
    const std::string text = ReadFile(file);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(pattern))) << pattern << " in " << file;
    PutBytes(file, text.substr(0, static_cast<size_t>(m.position(0))) + to + text.substr(static_cast<size_t>(m.position(0) + m.length(0))));
}

std::string AsUtf16(const std::string& text) {
    std::string bytes = "\xff\xfe";
    for (char c : text) bytes += std::string{c, '\0'};
    return bytes;
}

struct TFileDamage {
    const char* name;
    std::function<void(const std::string& file)> damage;
};

// The "graph <id>: ..." lines of a run.
std::string GraphLines(const std::string& out) {
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("graph ", 0) == 0) lines += line + "\n";
    return lines;
}

TEST(SessionDamage, ACacheThatCannotBeReadIsRebuiltAndGivesTheUndamagedGraphs) {
    DamageSetting& s = Damaged();
    s.Copy("cwhole");
    ASSERT_EQ(s.Run("report cwhole cwhole-r.html").status, 0);
    const std::string summary = ReadFile(s.File("cwhole-r/summary.html"));
    ASSERT_TRUE(Holds(summary, "Period:")) << summary;
    const RunResult graph = s.Run("graph cwhole Percentile");
    ASSERT_EQ(graph.status, 0) << graph.out;
    const std::string elsewhere = s.dir.write("elsewhere.mtd", "[General]\nTableCount=1\n[Table_0]\nFactTableName=X\n");
    const struct {
        const char* name;
        std::function<void(const std::string& file)> damage;
        bool keptByReading;  // a file that held tables
    } cases[] = {
        {"empty", [](const std::string& f) { PutBytes(f, ""); }, true},
        {"garbage", [](const std::string& f) { PutBytes(f, NoiseBytes(4096)); }, true},
        {"utf16", [](const std::string& f) { PutBytes(f, AsUtf16(ReadFile(f))); }, true},
        {"link", [&](const std::string& f) { fs::remove(f); fs::create_symlink(elsewhere, f); }, false},
        {"notable", [](const std::string& f) { EditFile(f, "TableCount=[0-9]+", "TableCount=-1"); }, false},
        {"nodimension", [](const std::string& f) {
             EditFile(f, "\\[Event_meter_Dim0\\]\nInternalDimName=Event Type\nDimension=Event Type",
                      "[Event_meter_Dim0]\nInternalDimName=Event Type\nDimension=No such dimension");
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("c") + c.name;
        const std::string folder = s.Copy(name);
        const std::string cache = folder + "/" + name + ".mtd";
        c.damage(cache);
        const std::string damaged = fs::is_symlink(cache) ? "" : ReadFile(cache);
        RunResult r = s.Run("report " + name + " " + name + "-r.html");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(ReadFile(s.File(name + "-r/summary.html")), summary);
        EXPECT_TRUE(Holds(s.Log(), name + "/" + name + ".mtd cannot be read (")) << s.Log().substr(0, 4000);
        // A file that held tables is not rewritten on that account.
        if (c.keptByReading) {
            EXPECT_EQ(ReadFile(cache), damaged);
        }
        // A save writes the cache anew: a file of its own, in place of a link.
        r = s.Run("graph " + name + " Percentile");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(GraphLines(r.out), GraphLines(graph.out));
        EXPECT_FALSE(fs::is_symlink(cache));
        EXPECT_TRUE(Holds(ReadFile(cache), "[Table_1]")) << ReadFile(cache).substr(0, 200);
    }
    EXPECT_EQ(ReadFile(elsewhere), "[General]\nTableCount=1\n[Table_0]\nFactTableName=X\n");
}

TEST(SessionDamage, ASummaryThatCannotBeReadIsNamedByEveryCommandAndLeftAsItWas) {
    DamageSetting& s = Damaged();
    const TFileDamage cases[] = {
        {"emptied", [](const std::string& f) { PutBytes(f, ""); }},
        {"garbage", [](const std::string& f) { PutBytes(f, NoiseBytes(4096)); }},
        {"utf16", [](const std::string& f) { PutBytes(f, AsUtf16(ReadFile(f))); }},
        {"fifo", [](const std::string& f) { fs::remove(f); ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"link", [](const std::string& f) { fs::rename(f, f + ".real"); fs::create_symlink(f + ".real", f); }},
        {"cut", [](const std::string& f) { PutBytes(f, ReadFile(f).substr(0, ReadFile(f).size() / 2)); }},
        {"fieldtype", [](const std::string& f) { EditFile(f, "FieldType=[0-9]+", "FieldType=99"); }},
        {"count", [](const std::string& f) { EditFile(f, "NumberOfLine=[0-9]+", "NumberOfLine=2000000000"); }},
        {"negative", [](const std::string& f) { EditFile(f, "NumberOfLine=[0-9]+", "NumberOfLine=-1"); }},
        {"fieldcount", [](const std::string& f) { EditFile(f, "FieldCount=[0-9]+", "FieldCount=-1"); }},
        {"nosql", [](const std::string& f) { EditFile(f, " SQL Definitions\\]", " SQL Definitionz]"); }},
    };
    for (const TFileDamage& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("s") + c.name;
        const std::string folder = s.Copy(name);
        // Opened once whole, so that the copy's graph files name their own folder.
        ASSERT_EQ(s.Run("session " + name).status, 0);
        const std::string asc = folder + "/" + name + ".asc";
        c.damage(asc);
        const auto before = FilesOf(folder);
        const std::string named = "sba %s: " + name + "/" + name + ".asc: the summary cannot be read: ";
        const auto says = [&](const RunResult& r, const char* command) {
            return Holds(r.out, std::regex_replace(named, std::regex("%s"), command));
        };
        RunResult r = s.Run("session " + name);
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(says(r, "session")) << r.out;
        EXPECT_TRUE(Holds(r.out, "graph 1: Average Transaction Response Time")) << r.out;
        r = s.Run("excel " + name + " " + name + "-xls");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(says(r, "excel")) << r.out;
        r = s.Run("report " + name + " " + name + "-r.html");
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(says(r, "report")) << r.out;
        EXPECT_TRUE(Holds(r.out, "has no summary")) << r.out;
        const std::string page = ReadFile(s.File(name + "-r/summary.html"));
        EXPECT_TRUE(Holds(page, "The summary could not be read: " + name + "/" + name + ".asc")) << page;
        EXPECT_TRUE(fs::exists(s.File(name + "-r/Report0.html")));
        EXPECT_EQ(FilesOf(folder), before);
        // A command that saves the session keeps the summary's files as they were.
        r = s.Run("graph " + name + " VuserStateGraph");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(says(r, "graph")) << r.out;
        const auto after = FilesOf(folder);
        for (const std::string& file : {name + ".asc", name + ".html"})
            if (before.count(file)) {
                EXPECT_EQ(after.at(file), before.at(file)) << file;
            }
    }
}

// A summary saved from a definition without lines is the session's summary, not a damaged one:
// every command opens the session as it is, and the report's summary page says it has no lines.
TEST(SessionDamage, ASummaryWithoutLinesIsNoDamageAndItsPageSaysSo) {
    DamageSetting& s = Damaged();
    const std::string folder = s.Copy("nolines");
    ASSERT_EQ(s.Run("session nolines").status, 0);
    PutBytes(folder + "/nolines.asc", "[SummaryData]\nNumberOfLine=0\n");
    RunResult r = s.Run("session nolines");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(Holds(r.out, "cannot be read")) << r.out;
    r = s.Run("report nolines nolines-r.html");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string page = ReadFile(s.File("nolines-r/summary.html"));
    EXPECT_TRUE(Holds(page, "The session's summary has no lines.")) << page;
}

}  // namespace
}  // namespace sba
