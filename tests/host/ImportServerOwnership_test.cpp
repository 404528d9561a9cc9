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

// Runs a statement in a server database, as another user of the server would.
void ExecuteIn(const std::string& database, const std::string& sql) {
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(database));
    c.Open();
    c.Execute(sql);
}

// The first column of a query's rows in a server database, one per line.
std::string QueryIn(const std::string& database, const std::string& sql) {
    TAdoConnection c;
    c.SetConnectionString(test::PgConnectionString(database));
    c.Open();
    std::string text;
    for (auto rows = c.ExecuteQuery(sql); !rows->Eof(); rows->Next())
        text += (rows->Fields(0).IsNull() ? std::string("NULL") : rows->Fields(0).AsString()) + "\n";
    return text;
}

// The SHA-256 digest of a text, as the shell's tool gives it.
std::string Sha256Of(const std::string& text) {
    const RunResult r = Shell("printf %s '" + text + "' | sha256sum", "/");
    return r.out.substr(0, 64);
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
        bool withProof;  // the marker carries the digest A's database shows any reader
    } const cases[] = {{"name", false, false}, {"name-and-id", true, false}, {"name-and-proof", false, true}};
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
        if (c.withProof) {
            const std::string proof = QueryIn(aDatabase, "SELECT digest FROM sba_session.owner");
            ASSERT_EQ(proof, Sha256Of(aId) + "\n");
            marker.emplace_back("DataBaseId", proof.substr(0, 64));
        }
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

// What a reader of the server sees of a session's database holds no secret of the session: the
// session file's identity stands neither in the database's comment nor in its owner's table,
// which holds its digest. Another user's edits of the server's side are refused by what they
// changed, the database's rows untouched: a cleared or rewritten comment changes nothing (a copy
// of the folder stays refused), a removed owner's table or a replaced digest is named.
TEST_F(ImportServerOwnershipTest, AnotherUsersEditOfTheServerSideNeverHandsTheDatabaseOver) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " run2 seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    struct TCase {
        const char* name;
        const char* edit;      // run in the session's database; "<db>" stands for its name
        const char* refusal;   // what the import into the original says ("" when it stands)
    } const cases[] = {
        {"comment cleared", "COMMENT ON DATABASE [<db>] IS NULL", ""},
        {"comment rewritten", "COMMENT ON DATABASE [<db>] IS 'sba session 0123456789abcdef0123456789abcdef 9 /x/y.sba'", ""},
        {"owner table removed", "DROP SCHEMA sba_session CASCADE", "holds no identity, but the session file"},
        {"digest replaced", "UPDATE sba_session.owner SET digest = repeat('0', 64)", "the database's identity changed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = std::string("P-") + std::to_string(&c - cases), copy = "C" + p.substr(1);
        const std::string database = ImportNew(p + "/s.sba", p + "/s/s.sba");
        ASSERT_FALSE(database.empty());
        const std::string id = Workspace(p + "/s/s.sba", "DataBaseId");
        ASSERT_EQ(id.size(), 32u);
        const std::string shown = StateOfServerDatabase(database) +
                                  QueryIn(database, "SELECT digest || ' ' || saves || ' ' || session_file FROM sba_session.owner");
        EXPECT_EQ(shown.find(id), std::string::npos) << shown;
        EXPECT_NE(shown.find(Sha256Of(id) + " 1 " + dir.file(p + "/s/s.sba")), std::string::npos) << shown;
        ASSERT_EQ(Shell("cp -a " + p + " " + copy, dir.str()).status, 0);
        std::string edit = c.edit;
        if (const size_t at = edit.find("<db>"); at != std::string::npos) edit.replace(at, 4, database);
        ExecuteIn(database, edit);
        const std::string before = StateOfServerDatabase(database);

        const RunResult intoCopy = Shell(Bin("sba") + " import run2 --session " + copy + "/s.sba", dir.str());
        EXPECT_EQ(intoCopy.status, 3) << intoCopy.out;
        EXPECT_NE(intoCopy.out.find("nothing of that database was changed"), std::string::npos) << intoCopy.out;
        EXPECT_EQ(StateOfServerDatabase(database), before);
        const RunResult original = Shell(Bin("sba") + " session " + p + "/s", dir.str());
        if (*c.refusal) {
            EXPECT_EQ(original.status, 3) << original.out;
            EXPECT_NE(original.out.find(c.refusal), std::string::npos) << original.out;
            EXPECT_NE(original.out.find("nothing of that database was changed"), std::string::npos) << original.out;
            EXPECT_EQ(StateOfServerDatabase(database), before);
        } else {
            EXPECT_EQ(original.status, 0) << original.out;
        }
        EXPECT_EQ(QueryIn(database, "SELECT Count(*) FROM [Result]"), "1\n");
    }
}

// A planted database that merely looks like a session's (an empty "Result" table) beside a table of
// a user's, named by an import marker that arrives with a folder or by a new session file whose
// database is not made yet: the import drops nothing, says which database it left, and the user's
// rows stay.
TEST_F(ImportServerOwnershipTest, ADatabaseThatOnlyLooksEmptyIsNeverDropped) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run2 seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string planted = "runs99999999999999999db";
    DropServerDatabase(planted);
    ExecuteIn(test::PgDefaultDatabase(), "CREATE DATABASE " + planted);
    made_.push_back(planted);
    ExecuteIn(planted, "CREATE TABLE \"Result\" (\"Result ID\" integer)");
    ExecuteIn(planted, "CREATE TABLE keep (n integer)");
    ExecuteIn(planted, "INSERT INTO keep VALUES (1), (2), (3)");
    const std::string before = StateOfServerDatabase(planted);
    struct TCase {
        const char* name;
        bool marker;  // the folder holds only a marker naming the database, else a new session file
    } const cases[] = {{"marker", true}, {"new session file", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("X-") + (c.marker ? "m" : "f");
        fs::create_directories(dir.file(folder + "/s"));
        if (c.marker)
            dir.write(folder + "/s/s.imp", "[Import]\nResultID=0\nNewSession=1\nDBType=2\nCurrServer=" +
                                               test::PgServerSource() + "\nDataBaseName=" + planted + "\n");
        else
            dir.write(folder + "/s/s.sba", "[Workspace]\nVerNo=7\nDBType=2\nCurrServer=" + test::PgServerSource() +
                                               "\nDataBaseName=" + planted + "\nNumResults=0\n");
        const RunResult r = Shell(Bin("sba") + " import run2 --session " + folder + "/s --server " +
                                      test::PgServerSource(), dir.str());
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_EQ(r.out.find("were removed"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(planted), std::string::npos) << r.out;
        EXPECT_EQ(StateOfServerDatabase(planted), before);
        EXPECT_EQ(QueryIn(planted, "SELECT Count(*) FROM keep"), "3\n");
    }
}

// Copies of a session's folder left behind before the original moved: the first to save takes the
// database over, and the moved original is told which folder took it and when, never that it is a
// copy.
TEST_F(ImportServerOwnershipTest, TheMovedOriginalIsToldWhichCopyTookTheDatabase) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " run2 seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string database = ImportNew("P/s.sba", "P/s/s.sba");
    ASSERT_FALSE(database.empty());
    ASSERT_EQ(Shell("cp -a P C1 && cp -a P C2 && mv P M", dir.str()).status, 0);
    const RunResult taken = Shell(Bin("sba") + " import run2 --session C1/s.sba", dir.str());
    ASSERT_EQ(taken.status, 0) << taken.out;
    for (const char* folder : {"M", "C2"}) {
        SCOPED_TRACE(folder);
        const RunResult lost = Shell(Bin("sba") + " session " + std::string(folder) + "/s", dir.str());
        EXPECT_EQ(lost.status, 3) << lost.out;
        EXPECT_NE(lost.out.find(dir.file("C1/s/s.sba") + " took the database over at 20"), std::string::npos) << lost.out;
        EXPECT_EQ(lost.out.find("copy of it"), std::string::npos) << lost.out;
    }
}

// A session file restored from a backup behind its database: the refusal names the results the file
// does not list and how to go on; the database keeps them.
TEST_F(ImportServerOwnershipTest, ARestoredOlderSessionFileNamesTheResultsItLacks) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " second seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string database = ImportNew("P/s.sba", "P/s/s.sba");
    ASSERT_FALSE(database.empty());
    ASSERT_EQ(Shell("cp -a P/s backup", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("sba") + " import second --session P/s.sba", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("sba") + " graph P/s VuserStateGraph", dir.str()).status, 0);
    ASSERT_EQ(Shell("rm -r P/s && cp -a backup P/s", dir.str()).status, 0);
    const std::string before = StateOfServerDatabase(database);
    const RunResult r = Shell(Bin("sba") + " session P/s", dir.str());
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("was saved 1 times, its database 3 times"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("it does not list the results second.sbr its database holds"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("restore the file and its database from the same backup"), std::string::npos) << r.out;
    EXPECT_EQ(StateOfServerDatabase(database), before);
}

// A session folder renamed without its files is no new session beside the old files: every
// command refuses it, naming the folder whole and the file it holds, and writes nothing.
TEST_F(ImportServerOwnershipTest, AFolderRenamedWithoutItsFilesIsRefused) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    ASSERT_EQ(Shell(Bin("gen_run") + " run2 seed=6 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string database = ImportNew("P/s.sba", "P/s/s.sba");
    ASSERT_FALSE(database.empty());
    fs::rename(dir.file("P/s"), dir.file("P/t"));
    const std::string before = StateOfServerDatabase(database);
    for (const std::string& command : {std::string("session P/t"), std::string("graph P/t VuserStateGraph"),
                                       std::string("import run2 --session P/t")}) {
        SCOPED_TRACE(command);
        const RunResult r = Shell(Bin("sba") + " " + command, dir.str());
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("the folder " + dir.file("P/t") + " holds s.sba: rename its files too"), std::string::npos)
            << r.out;
        EXPECT_FALSE(fs::exists(dir.file("P/t/t.sba")));
        EXPECT_EQ(StateOfServerDatabase(database), before);
    }
}

// A session saved before the owner's table (its database holds the identity in its comment only)
// opens; its first save writes the table with the identity's digest and takes the identity out of
// the comment.
TEST_F(ImportServerOwnershipTest, ASessionSavedBeforeTheOwnersTableOpensAndItsSaveWritesIt) {
    SBA_REQUIRE_PG_SERVER();
    ASSERT_EQ(Shell(Bin("gen_run") + " run seed=5 groups=1 vusers=4 hosts=1 duration=600", dir.str()).status, 0);
    const std::string database = ImportNew("P/s.sba", "P/s/s.sba");
    ASSERT_FALSE(database.empty());
    const std::string id = Workspace("P/s/s.sba", "DataBaseId");
    ExecuteIn(database, "DROP SCHEMA sba_session CASCADE");
    ExecuteIn(database, "COMMENT ON DATABASE [" + database + "] IS 'sba session " + id + " 1 " + dir.file("P/s/s.sba") + "'");
    const RunResult opened = Shell(Bin("sba") + " session P/s", dir.str());
    EXPECT_EQ(opened.status, 0) << opened.out;
    const RunResult saved = Shell(Bin("sba") + " graph P/s VuserStateGraph", dir.str());
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_EQ(QueryIn(database, "SELECT digest || ' ' || saves FROM sba_session.owner"), Sha256Of(id) + " 2\n");
    EXPECT_EQ(StateOfServerDatabase(database).find(id), std::string::npos);
    EXPECT_EQ(Shell(Bin("sba") + " session P/s", dir.str()).status, 0);
}

}  // namespace
}  // namespace sba
