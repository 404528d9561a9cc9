// A server session owns its database: an import marker that arrives with a folder never drops a
// database its import did not make, a copy of a session's folder (or an older copy of its file)
// is refused with the original's database unchanged, and an upgraded older session's file holds no
// password.
#include "ImportCommandFixture.h"
#include "Scramble.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// The rows of every table of a server database and its comment (identity, saves, session file).
std::string StateOfServerDatabase(const std::string& database) {
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(database));
    c.Open();
    std::string state;
    for (const std::string& table : c.GetTableNames())
        state += table + "=" + c.ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsString() + "\n";
    auto comment = c.ExecuteQuery("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = '" +
                                  LowerCase(database) + "'");
    return state + "comment=" + (comment->Eof() || comment->Fields(0).IsNull() ? "" : comment->Fields(0).AsString());
}

// The server databases the test's sessions made go with the test.
class ImportServerOwnershipTest : public ImportCommandTest {
protected:
    void TearDown() override {
        for (const std::string& name : made_) {
            try {
                DropServerDatabase(name);
            } catch (const std::exception&) {
            }
        }
    }
    // Imports the run into a new server session (--session Session, the session file SessionFile,
    // relative to the folder); the name of its database.
    std::string ImportNew(const std::string& session, const std::string& sessionFile) {
        const RunResult r =
            Shell(Bin("sba") + " import run --session " + session + " --server " + test::PgServerSource(), dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string name = Workspace(sessionFile, "DataBaseName");
        if (!name.empty()) made_.push_back(name);
        return name;
    }
    std::string Workspace(const std::string& sessionFile, const std::string& key) const {
        return TMemIniFile(dir.file(sessionFile)).ReadString("Workspace", key, "");
    }
    std::vector<std::string> made_;
};

// A first import of X killed on its way leaves X's session file without results and its marker.
// The marker is edited to name A's database, with or without A's identity: the next import into X
// drops nothing, says which database it refused, and keeps the marker; A opens as before.
TEST_F(ImportServerOwnershipTest, AnEditedMarkerNeverDropsAnotherSessionsDatabase) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string aDatabase = ImportNew("a", "a/a.sba");
    ASSERT_FALSE(aDatabase.empty());
    const std::string aId = Workspace("a/a.sba", "DataBaseId");
    ASSERT_FALSE(aId.empty());
    const std::string before = StateOfServerDatabase(aDatabase);
    ASSERT_NE(before.find("event_meter="), std::string::npos) << before;

    struct TCase {
        const char* name;
        bool withId;  // the marker carries A's identity too
    } const cases[] = {{"name", false}, {"name-and-id", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("x-") + c.name;
        fs::create_directories(dir.file(folder));
        const std::string sessionFile = folder + "/" + folder + ".sba";
        dir.write(sessionFile, "[Workspace]\nVerNo=7\nDBType=2\nCurrServer=" + test::PgServerSource() +
                                   "\nDataBaseName=" + aDatabase + "\nNumResults=0\n");
        std::vector<std::pair<std::string, std::string>> marker{{"ResultID", "0"}, {"NewSession", "1"}, {"DBType", "2"},
                                                                {"CurrServer", test::PgServerSource()},
                                                                {"DataBaseName", aDatabase}};
        if (c.withId) marker.emplace_back("DataBaseId", aId);
        std::string text = "[Import]\n";
        for (const auto& [key, value] : marker) text += key + "=" + value + "\n";
        dir.write(folder + "/" + folder + ".imp", text);

        const RunResult r =
            Shell(Bin("sba") + " import run --session " + sessionFile + " --server " + test::PgServerSource(), dir.str());
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_NE(r.out.find("was not dropped: the database " + aDatabase), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("belongs to another session"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("were removed"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(dir.file(folder + "/" + folder + ".imp")));
        EXPECT_TRUE(fs::exists(dir.file(sessionFile)));
        EXPECT_EQ(StateOfServerDatabase(aDatabase), before);
    }
    const RunResult opened = Shell(Bin("sba") + " session a", dir.str());
    EXPECT_EQ(opened.status, 0) << opened.out;
}

// A copy of a session's folder shares the original's database: an import through the copy and its
// opening are refused, naming the original, with the database's rows and identity unchanged. Once
// the original is moved away the copy is the session (a moved folder keeps its session), and the
// original's folder is then refused. An older copy of the session file (behind the database's saves)
// is refused in the session's own folder too.
TEST_F(ImportServerOwnershipTest, ACopiedSessionFolderIsRefusedWithTheOriginalsDatabaseUnchanged) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " run2 seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string database = ImportNew("A/s.sba", "A/s/s.sba");
    ASSERT_FALSE(database.empty());
    ASSERT_EQ(Workspace("A/s/s.sba", "DataBaseSaves"), "1");
    const std::string before = StateOfServerDatabase(database);
    ASSERT_EQ(Shell("cp -a A E", dir.str()).status, 0);

    const RunResult imported = Shell(Bin("sba") + " import run2 --session E/s.sba", dir.str());
    EXPECT_EQ(imported.status, 3) << imported.out;
    EXPECT_NE(imported.out.find("belongs to another session: " + dir.file("A/s/s.sba")), std::string::npos)
        << imported.out;
    const RunResult opened = Shell(Bin("sba") + " session E/s", dir.str());
    EXPECT_EQ(opened.status, 3) << opened.out;
    EXPECT_NE(opened.out.find("belongs to another session"), std::string::npos) << opened.out;
    EXPECT_EQ(StateOfServerDatabase(database), before);
    EXPECT_EQ(TMemIniFile(dir.file("E/s/s.sba")).ReadInteger("Workspace", "NumResults", -1), 1);
    const RunResult original = Shell(Bin("sba") + " session A/s", dir.str());
    EXPECT_EQ(original.status, 0) << original.out;

    // The original moved away: the copy is the session now, and its next save records it.
    fs::rename(dir.file("A"), dir.file("A-moved"));
    const std::string olderFile = ReadFile(dir.file("E/s/s.sba"));
    const RunResult graph = Shell(Bin("sba") + " graph E/s VuserStateGraph", dir.str());
    ASSERT_EQ(graph.status, 0) << graph.out;
    EXPECT_EQ(Workspace("E/s/s.sba", "DataBaseSaves"), "2");
    const RunResult moved = Shell(Bin("sba") + " session A-moved/s", dir.str());
    EXPECT_EQ(moved.status, 3) << moved.out;
    EXPECT_NE(moved.out.find("belongs to another session: " + dir.file("E/s/s.sba")), std::string::npos) << moved.out;

    // The session file as it was before that save: behind its database.
    dir.write("E/s/s.sba", olderFile);
    const RunResult behind = Shell(Bin("sba") + " session E/s", dir.str());
    EXPECT_EQ(behind.status, 3) << behind.out;
    EXPECT_NE(behind.out.find("was saved 1 times, its database 2 times"), std::string::npos) << behind.out;
}

// An older server session with the engine's own login (a user and a scrambled password): its upgrade
// writes the version-7 file without the password, as every save does, and the session opens.
TEST_F(ImportServerOwnershipTest, AnUpgradedOlderServerSessionHoldsNoPassword) {
    SBA_REQUIRE_PG_SERVER();
    const RunResult made = Shell(Bin("old_session") + " os version=6 kind=2 server=" + test::PgServerSource(), dir.str());
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string file = dir.file("os/os.sba");
    const std::string original = TMemIniFile(file).ReadString("Workspace", "DataBaseName", "");
    made_.push_back(original);
    {
        TMemIniFile ini(file);
        ini.WriteBool("Workspace", "WinIntSec", false);
        ini.WriteQuotedString("Workspace", "CurrUser", test::PgEnv("PGUSER", "sba"));
        ini.WriteQuotedString("Workspace", "CurrPswd", ScrambleText("secret"));
        ini.UpdateFile();
    }
    const RunResult upgraded = Shell(Bin("sba") + " session os", dir.str());
    const std::string database = TMemIniFile(file).ReadString("Workspace", "DataBaseName", "");
    if (database != original) made_.push_back(database);
    ASSERT_EQ(upgraded.status, 0) << upgraded.out;
    EXPECT_NE(upgraded.out.find("version: older"), std::string::npos) << upgraded.out;
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Workspace", "VerNo", 0), 7);
    EXPECT_EQ(ini.ReadString("Workspace", "CurrPswd", ""), "");
    EXPECT_EQ(ReadFile(file).find(ScrambleText("secret")), std::string::npos);
    const RunResult again = Shell(Bin("sba") + " session os", dir.str());
    EXPECT_EQ(again.status, 0) << again.out;
}

}  // namespace
}  // namespace sba
