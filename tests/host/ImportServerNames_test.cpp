// Names that one kind of database could take and the other not: bytes that form no UTF-8 sequence
// and names longer than a name column. The file kind and the server kind store the same rows, the
// same names and the same warnings, and print the tables by the same names.
#include "ImportCommandFixture.h"

namespace sba {
namespace {

// The lines of the import error log the output names that begin with Number.
std::string WarningsOf(const std::string& out, const std::string& number) {
    const std::string mark = "import error log ";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return "";
    const size_t end = out.find('\n', at);
    std::istringstream log(ReadFile(out.substr(at + mark.size(), end - at - mark.size())));
    std::string lines;
    for (std::string line; std::getline(log, line);)
        if (line.rfind(number, 0) == 0) lines += line + "\n";
    return lines;
}

// The texts of a column, in the order of Order, one per line.
std::string NamesOfColumn(TAdoConnection& c, const std::string& table, const std::string& column, const std::string& order) {
    std::string text;
    for (auto rows = c.ExecuteQuery("SELECT [" + column + "] FROM [" + table + "] ORDER BY [" + order + "]"); !rows->Eof();
         rows->Next())
        text += rows->Fields(0).AsString() + "\n";
    return text;
}

TEST_F(ImportCommandTest, NamesOutsideUtf8AndLongNamesGiveTheSameRowsOnBothKinds) {
    SBA_REQUIRE_PG_SERVER();
    const std::string odd = "Zq a \xff\xfe b Qz";
    struct TCase {
        const char* name;
        std::string knob;
    } const cases[] = {{"transaction", "first_transaction=" + odd},
                       {"group", "first_group=" + odd},
                       {"long", "first_transaction=" + std::string(1000, 'T')}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string run = std::string("run-") + c.name, file = std::string("f-") + c.name,
                          server = std::string("p-") + c.name;
        ASSERT_EQ(Shell(Bin("gen_run") + " " + run + " seed=7 groups=2 vusers=3 hosts=2 duration=600 '" + c.knob + "'",
                        dir.str())
                      .status,
                  0);
        const RunResult f = Shell(Bin("sba") + " import " + run + " --session " + file, dir.str());
        const RunResult p =
            Shell(Bin("sba") + " import " + run + " --session " + server + " --server " + test::PgServerSource(), dir.str());
        const std::string database =
            TMemIniFile(dir.file(server + "/" + server + ".sba")).ReadString("Workspace", "DataBaseName", "");
        struct TDropAtEnd {
            std::string name;
            ~TDropAtEnd() {
                try {
                    if (!name.empty()) DropServerDatabase(name);
                } catch (const std::exception&) {
                }
            }
        } drop{database};
        ASSERT_EQ(f.status, 0) << f.out;
        ASSERT_EQ(p.status, 0) << p.out;
        // The same tables by the same names, with the same rows.
        EXPECT_EQ(RowsIn(p.out), RowsIn(f.out)) << p.out << "\n" << f.out;
        EXPECT_EQ(Holds(p.out, "the result is incomplete"), Holds(f.out, "the result is incomplete")) << p.out;
        EXPECT_EQ(p.out.find("75018 "), std::string::npos) << p.out;
        EXPECT_EQ(WarningsOf(p.out, "75016"), WarningsOf(f.out, "75016"));
        if (std::string(c.name) == "long") {
            EXPECT_NE(WarningsOf(f.out, "75016"), "") << f.out;
        }

        TAdoConnection fileDb, serverDb;
        fileDb.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.file(file + "/" + file + ".mdb"));
        fileDb.Open();
        serverDb.SetConnectionString(test::PgConnectionString(database));
        serverDb.Open();
        const std::string names = NamesOfColumn(fileDb, "Event_map", "Event Name", "Event ID");
        EXPECT_EQ(NamesOfColumn(serverDb, "Event_map", "Event Name", "Event ID"), names);
        EXPECT_EQ(NamesOfColumn(serverDb, "VuserGroup", "Group Name", "Group ID"), NamesOfColumn(fileDb, "VuserGroup", "Group Name", "Group ID"));
        // Stored as UTF-8, the bytes outside it read as code page 1252.
        if (std::string(c.name) != "long") {
            EXPECT_NE((names + NamesOfColumn(fileDb, "VuserGroup", "Group Name", "Group ID")).find("Zq a \xc3\xbf\xc3\xbe b Qz"),
                      std::string::npos);
        }
        // The graph's name column holds the longest name the import keeps, on both kinds.
        const std::string session = c.name == std::string("long") ? server : file;
        const RunResult g = Shell(Bin("sba") + " graph " + session + " TransactionSummary", dir.str());
        EXPECT_EQ(g.status, 0) << g.out;
        EXPECT_EQ(g.out.find(" (0 measurements)"), std::string::npos) << g.out;
    }
}

// A result folder whose name holds backslashes (a\b\c holding a\b\c.sbr): on this system they are
// part of the name, and both kinds import the run whole.
TEST_F(ImportCommandTest, AResultFolderWithBackslashesImportsOnBothKinds) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " './a\\b\\c' seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_TRUE(std::filesystem::exists(dir.file("a\\b\\c/a\\b\\c.sbr")));
    const RunResult f = Shell(Bin("sba") + " import 'a\\b\\c' --session f", dir.str());
    const RunResult p = Shell(Bin("sba") + " import 'a\\b\\c' --session p --server " + test::PgServerSource(), dir.str());
    const std::string database = TMemIniFile(dir.file("p/p.sba")).ReadString("Workspace", "DataBaseName", "");
    if (!database.empty()) DropServerDatabase(database);
    ASSERT_EQ(f.status, 0) << f.out;
    ASSERT_EQ(p.status, 0) << p.out;
    EXPECT_EQ(RowsIn(p.out), RowsIn(f.out)) << p.out;
    EXPECT_EQ(RowsIn(f.out)["Result"], "1") << f.out;
    EXPECT_NE(RowsIn(f.out)["VuserEvent_meter"], "") << f.out;
}

}  // namespace
}  // namespace sba
