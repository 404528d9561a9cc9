// The upgrade of an older session on copies acts only on a staging folder that an upgrade of this
// session wrote: planted, copied or forged staging folders are left alone and named, their notes
// drop no server database and their swap lists delete and replace nothing. A file edited by hand
// after a killed upgrade is kept aside, an upgraded copy that does not open is not swapped in (a
// saved graph it cannot re-create goes in as it was), and a full disk names the file and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "CommandRuns.h"
#include "FolderEntries.h"
#include "PgTestServer.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

using test::Differing;
using test::EntriesWithBytes;

void PutFile(const std::string& file, const std::string& bytes) {
    fs::create_directories(fs::path(file).parent_path());
    fs::remove(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The entries of State below Prefix and those named in Names.
std::map<std::string, std::string> Part(const std::map<std::string, std::string>& state, const std::string& prefix,
                                        const std::vector<std::string>& names) {
    std::map<std::string, std::string> part;
    for (const auto& [name, bytes] : state)
        if (name.rfind(prefix, 0) == 0 || std::find(names.begin(), names.end(), name) != names.end()) part[name] = bytes;
    return part;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
    return text;
}

bool HasServer() { return test::PgServerProblem().empty(); }

// One connection for the process, left to its end (the setting drops its databases in its destructor).
TAdoConnection& ServerConnection() {
    static TAdoConnection* const c = new TAdoConnection;
    if (!c->Connected()) {
        c->SetConnectionString(test::PgConnectionString(test::PgDefaultDatabase()));
        c->Open();
    }
    return *c;
}

std::string ServerValue(const std::string& sql) {
    auto rows = ServerConnection().ExecuteQuery(sql);
    return rows->Eof() || rows->Fields(0).IsNull() ? "" : rows->Fields(0).AsString();
}

bool DatabaseStands(const std::string& name) {
    return ServerValue("SELECT COUNT(*) FROM pg_database WHERE datname = LOWER('" + name + "')") == "1";
}

void DropDatabase(const std::string& name) { ServerConnection().Execute("DROP DATABASE IF EXISTS [" + name + "]"); }

// The databases a server session's file and its staging folder's note name.
std::vector<std::string> DatabasesNamedIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& [file, bytes] : EntriesWithBytes(folder)) {
        if (!file.ends_with(".sba") && !file.ends_with(".ini")) continue;
        for (const char* key : {"DataBaseName=", "Original=", "Copy="})
            for (size_t at = bytes.find(std::string("\n") + key); at != std::string::npos;
                 at = bytes.find(std::string("\n") + key, at + 1)) {
                const size_t from = at + 1 + std::strlen(key);
                std::string name = bytes.substr(from, bytes.find_first_of("\r\n", from) - from);
                if (!name.empty()) names.insert(LowerCase(name));
            }
    }
    return {names.begin(), names.end()};
}

// A server database that planted notes name: on the test server when there is one (with an id, as
// a session's database holds one), else a name on a server that nobody answers for.
struct TOtherDatabase {
    std::string server = "127.0.0.1:9";
    std::string name = "someones_results";
    std::string oid = "16384";
    std::string id = "00c0ffee00c0ffee00c0ffee00c0ffee";

    TOtherDatabase() {
        if (!HasServer()) return;
        server = test::PgServerSource();
        name = test::PgTestDbName("someones_results");
        DropDatabase(name);
        ServerConnection().Execute("CREATE DATABASE [" + name + "]");
        ServerConnection().Execute("COMMENT ON DATABASE [" + name + "] IS 'sba session " + id + "'");
        oid = ServerValue("SELECT CAST(oid AS bigint) FROM pg_database WHERE datname = '" + name + "'");
    }
    TOtherDatabase(const TOtherDatabase&) = delete;
    TOtherDatabase& operator=(const TOtherDatabase&) = delete;
    ~TOtherDatabase() {
        if (HasServer()) DropDatabase(name);
    }
    bool Stands() const { return !HasServer() || DatabaseStands(name); }
};

// One registered server, one generated run and a one-graph session of it ("base"), made once.
class StagingSetting : public TSbaFolder {
public:
    StagingSetting() {
        Check(Run("register"));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=2 hosts=1 duration=120", dir.str()));
        Check(Run("import run --session base"));
        Check(Run("graph base ResponseTime"));
    }
    ~StagingSetting() {
        for (const std::string& name : madeOnServer_) DropDatabase(name);
    }
    // A copy of the one-graph session named Name (its files renamed after it).
    std::string CopyBase(const std::string& name) const {
        return CopySession("base", name);
    }
    // An older session of Version written by the fixture writer, of the file kind or on the test server.
    std::string WriteOld(const std::string& name, int version, bool server = false) {
        fs::remove_all(File(name));
        const RunResult r = Shell(test::BinaryDir() + "/bin/old_session " + name + " version=" + std::to_string(version) +
                                      (server ? " kind=2 server=" + test::PgServerSource() : " kind=1"),
                                  dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        Remember(File(name));
        return File(name);
    }
    // Sba session Name killed by the upgrade itself at Moment.
    void KillUpgradeAt(const std::string& name, const std::string& moment) {
        const test::ScopedEnv at("SBA_UPGRADE_KILL_AT", moment);
        TBackgroundRun run({test::BinaryDir() + "/bin/sba", "session", name}, dir.str(), File(name + ".out"));
        EXPECT_EQ(run.Wait(), TBackgroundRun::Killed) << run.Output();
        Remember(File(name));
    }
    // The server databases the folder names are dropped at the end.
    void Remember(const std::string& folder) {
        if (!HasServer() || !fs::exists(folder)) return;
        for (const std::string& name : DatabasesNamedIn(folder)) madeOnServer_.push_back(name);
    }

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
    std::vector<std::string> madeOnServer_;
};

StagingSetting& Staging() {
    static StagingSetting setting;
    return setting;
}

// What a planted staging folder is made of: its folder, the session's name and the database a note
// may name.
struct TPlant {
    std::string staging;
    std::string name;
    const TOtherDatabase& other;
};

// A staging folder that a killed upgrade of another session left, moved into Plant as if it were
// that session's: the names inside it say Plant's session, its identities are the other folder's.
void MoveStagingOf(const std::string& donor, const TPlant& plant) {
    const std::string from = Staging().File(donor + "/" + donor + ".upgrade");
    ASSERT_TRUE(fs::is_directory(from)) << from;
    fs::create_directories(plant.staging);
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string file = Replaced(e.path().filename().string(), donor, plant.name);
        std::string bytes = ReadFile(e.path().string());
        if (file == "upgrade.ini" || file == "swap.lst") bytes = Replaced(bytes, donor, plant.name);
        PutFile(plant.staging + "/" + file, bytes);
    }
}

// Planted, copied and forged staging folders, in a current session and in an older one: the command
// says that it left the folder alone, nothing in the session folder (the staging folder included)
// changes, and no database that a note names is dropped. With a test server the databases are real.
TEST(UpgradeStaging, StagingFoldersNoUpgradeOfThisSessionWroteAreLeftAloneAndNamed) {
    StagingSetting& s = Staging();
    const TOtherDatabase other;
    // Staging folders that killed upgrades of other sessions left, with their notes and swap lists.
    s.WriteOld("donor", 3);
    s.KillUpgradeAt("donor", "listed");
    std::vector<std::string> serverDonors;
    if (HasServer()) {
        s.WriteOld("sdonorcopy", 4, true);
        s.KillUpgradeAt("sdonorcopy", "copied");
        s.WriteOld("sdonorlist", 4, true);
        s.KillUpgradeAt("sdonorlist", "listed");
        for (const char* donor : {"sdonorcopy", "sdonorlist"})
            for (const std::string& name : DatabasesNamedIn(s.File(donor))) serverDonors.push_back(name);
        ASSERT_EQ(serverDonors.size(), 4u);
    }
    const auto note = [](const TPlant& p, const std::string& file) {
        return "[Server]\nCurrServer=" + p.other.server + "\nWinIntSec=1\n" + file;
    };
    const auto forged = [](const TPlant& p) {
        return "[Upgrade]\nId=feedface\nSession=" + p.name + ".sba\nFolder=2049:131073\nStaging=2049:131074\n"
               "[Originals]\nFile0=2049:131075:100:1.0 " + p.name + ".mdb\n[Server]\nCurrServer=" + p.other.server +
               "\nWinIntSec=1\nOriginal=" + p.other.name + "\nOriginalOid=" + p.other.oid + "\nOriginalId=" + p.other.id +
               "\nCopy=" + p.other.name + "\nCopyId=" + p.other.id + "\n";
    };
    constexpr const char* NoNote = "it holds no note of an upgrade";
    constexpr const char* Elsewhere = "its note was written in another folder";
    const struct Case {
        const char* name;
        std::function<void(const TPlant&)> plant;
        const char* why;
        bool server = false;  // made from a server session's staging folder
    } cases[] = {
        {"dbcopy", [&](const TPlant& p) { PutFile(p.staging + "/database.ini", note(p, "Copy=" + p.other.name + "\n")); },
         NoNote},
        {"dbswap",
         [&](const TPlant& p) {
             PutFile(p.staging + "/database.ini", note(p, "Original=" + p.other.name + "\n"));
             PutFile(p.staging + "/swap.lst", "X " + p.other.name + "\n");
         },
         NoNote},
        {"delete", [](const TPlant& p) { PutFile(p.staging + "/swap.lst", "D " + p.name + ".mdb\nD " + p.name + ".sba\n"); },
         NoNote},
        {"replace",
         [](const TPlant& p) {
             PutFile(p.staging + "/swap.lst", "R " + p.name + ".mdb\nR " + p.name + ".sba\n");
             PutFile(p.staging + "/" + p.name + ".sba", "[Workspace]\nVerNo=7\nNumResults=0\n");
             PutFile(p.staging + "/" + p.name + ".mdb", NoiseBytes(4096));
         },
         NoNote},
        {"forgedswap",
         [&](const TPlant& p) {
             PutFile(p.staging + "/upgrade.ini", forged(p));
             PutFile(p.staging + "/swap.lst", "U feedface\nD " + p.name + ".mdb\nR " + p.name + ".sba\nX " + p.other.name + "\n");
             PutFile(p.staging + "/" + p.name + ".sba", "[Workspace]\nVerNo=7\nNumResults=0\n");
         },
         Elsewhere},
        {"forgedcopy", [&](const TPlant& p) { PutFile(p.staging + "/upgrade.ini", forged(p)); }, Elsewhere},
        {"moved", [](const TPlant& p) { MoveStagingOf("donor", p); }, Elsewhere},
        {"movedcopy", [](const TPlant& p) { MoveStagingOf("sdonorcopy", p); }, Elsewhere, true},
        {"movedswap", [](const TPlant& p) { MoveStagingOf("sdonorlist", p); }, Elsewhere, true},
    };
    for (const Case& c : cases) {
        if (c.server && !HasServer()) continue;
        for (const bool older : {false, true}) {
            const std::string name = std::string(older ? "o" : "c") + c.name;
            SCOPED_TRACE(name);
            const std::string folder = older ? s.WriteOld(name, 3) : s.CopyBase(name);
            const std::string staging = folder + "/" + name + ".upgrade";
            c.plant(TPlant{staging, name, other});
            const auto before = EntriesWithBytes(folder);
            const RunResult r = s.Run("session " + name);
            const std::string shown = name + "/" + name + ".upgrade";
            EXPECT_TRUE(Holds(r.out, "sba session: The folder " + shown + " was left alone: " + c.why)) << r.out;
            const auto after = EntriesWithBytes(folder);
            if (older) {
                // Refused: every file as it was.
                EXPECT_EQ(r.status, 3) << r.out;
                EXPECT_TRUE(Holds(r.out, "Failed to convert session: The folder " + shown +
                                             " stands in the place of the upgrade's copy and is no copy of ours: move it "
                                             "out of the session folder"))
                    << r.out;
                EXPECT_EQ(Differing(before, after), "");
            } else {
                // Opened as it is (the opening writes its caches): the staging folder, the session file and
                // its database as they were.
                EXPECT_EQ(r.status, 0) << r.out;
                EXPECT_TRUE(Holds(r.out, "graph 1: Average Transaction Response Time")) << r.out;
                const std::vector<std::string> own = {name + ".sba", name + ".mdb"};
                EXPECT_EQ(Differing(Part(before, name + ".upgrade", own), Part(after, name + ".upgrade", own)), "");
            }
            EXPECT_TRUE(other.Stands());
            for (const std::string& database : serverDonors) EXPECT_TRUE(DatabaseStands(database)) << database;
        }
    }
    // The donors' own staging folders are theirs: the next openings finish or take back their upgrades.
    for (const char* donor : {"donor", "sdonorcopy", "sdonorlist"}) {
        if (!fs::exists(s.File(donor))) continue;
        const RunResult r = s.Run(std::string("session ") + donor);
        s.Remember(s.File(donor));
        EXPECT_EQ(r.status, 0) << donor << "\n" << r.out;
        EXPECT_FALSE(Holds(r.out, "left alone")) << r.out;
    }
}

// A session folder copied while its upgrade was interrupted: the copy's staging folder is left
// alone (nothing of it dropped, deleted or replaced), the original's is finished or taken back, and
// only the databases that its upgrade recorded go.
TEST(UpgradeStaging, ACopiedFolderOfAnInterruptedUpgradeLeavesItsStagingFolderAlone) {
    StagingSetting& s = Staging();
    fs::create_directories(s.File("elsewhere"));
    const struct Case {
        const char* moment;
        bool server;
        const char* done;  // the notice of the original's next opening
    } cases[] = {
        {"copied", false, "The copy of an interrupted upgrade of "},
        {"listed", false, "was interrupted while it swapped its files in: the swap was finished"},
        {"swapping", false, "was interrupted while it swapped its files in: the swap was finished"},
        {"copied", true, "The copy of an interrupted upgrade of "},
        {"listed", true, "was interrupted while it swapped its files in: the swap was finished"},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.server && !HasServer()) continue;
        const std::string name = "x" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.moment) + (c.server ? " server" : " file"));
        s.WriteOld(name, 4, c.server);
        s.KillUpgradeAt(name, c.moment);
        const std::vector<std::string> named = c.server ? DatabasesNamedIn(s.File(name)) : std::vector<std::string>{};
        fs::copy(s.File(name), s.File("elsewhere/" + name), fs::copy_options::recursive);
        const auto before = EntriesWithBytes(s.File("elsewhere/" + name));
        RunResult r = s.Run("session elsewhere/" + name);
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(Holds(r.out, name + ".upgrade was left alone: its note was written in another folder")) << r.out;
        EXPECT_EQ(Differing(before, EntriesWithBytes(s.File("elsewhere/" + name))), "");
        for (const std::string& database : named) EXPECT_TRUE(DatabaseStands(database)) << database;

        r = s.Run("session " + name);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, c.done)) << r.out;
        EXPECT_TRUE(Holds(r.out, "graph 4: Transaction Response Time (Percentile)")) << r.out;
        EXPECT_FALSE(fs::exists(s.File(name + "/" + name + ".upgrade")));
        if (c.server) {
            // The database the session names now stands; of the two the upgrade recorded, the other went.
            const std::vector<std::string> now = DatabasesNamedIn(s.File(name));
            ASSERT_EQ(now.size(), 1u);
            for (const std::string& database : named)
                EXPECT_EQ(DatabaseStands(database), database == now.front()) << database;
            s.Remember(s.File(name));
        }
    }
}

// Files edited by hand after the swap list was written: the next opening finishes the swap, names
// each edited file and keeps it aside; the server database of the older session then stays.
TEST(UpgradeStaging, FilesEditedAfterTheSwapListAreKeptAsideAndNamed) {
    StagingSetting& s = Staging();
    const struct Case {
        const char* name;
        const char* file;  // @ stands for the session's name
        bool server;
    } cases[] = {
        {"esession", "@.sba", false},
        {"egraph", "Result0_Graph0.def", false},
        {"eserver", "@.sba", true},
    };
    for (const Case& c : cases) {
        if (c.server && !HasServer()) continue;
        SCOPED_TRACE(c.name);
        const std::string folder = s.WriteOld(c.name, 4, c.server);
        s.KillUpgradeAt(c.name, "listed");
        const std::vector<std::string> named = c.server ? DatabasesNamedIn(folder) : std::vector<std::string>{};
        const std::string shown = std::string(c.name) + "/" + Replaced(c.file, "@", c.name);
        const std::string file = s.File(shown);
        ASSERT_TRUE(Holds(ReadFile(folder + "/" + c.name + ".upgrade/swap.lst"), "R " + Replaced(c.file, "@", c.name)));
        const std::string edited = ReadFile(file) + "\n[Edited]\nBy=hand\n";
        PutFile(file, edited);
        const RunResult r = s.Run(std::string("session ") + c.name);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Holds(r.out, "sba session: " + shown + " changed after the upgrade copied it: the edited file was kept as " +
                                     shown + ".edited, and the upgraded one replaces it"))
            << r.out;
        EXPECT_EQ(ReadFile(file + ".edited"), edited);
        EXPECT_FALSE(Holds(ReadFile(file), "[Edited]"));
        EXPECT_TRUE(Holds(ReadFile(folder + "/" + c.name + ".sba"), "VerNo=7"));
        EXPECT_TRUE(Holds(r.out, "graph 4: Transaction Response Time (Percentile)")) << r.out;
        if (c.server) {
            EXPECT_TRUE(Holds(r.out, "of the older session was left: a file of the session changed after the upgrade copied it"))
                << r.out;
            for (const std::string& database : named) EXPECT_TRUE(DatabaseStands(database)) << database;
        }
    }
}

// Older sessions whose upgraded copy opens with failures. A saved graph it cannot re-create goes in
// as the original's bytes under its number (and is named at every opening); a session file the
// copy cannot open keeps the whole older session, and the failures are named.
TEST(UpgradeStaging, AnUpgradedCopyThatDoesNotOpenIsNotSwappedIn) {
    StagingSetting& s = Staging();
    const struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& name)> damage;
        bool swapped;
        const char* named;  // on stderr, after the session's folder
    } cases[] = {
        {"noise", [](const std::string& f, const std::string&) { PutFile(f + "/Result0_Graph0.def", NoiseBytes(2048)); },
         true, "/Result0_Graph0.def: the graph cannot be re-created"},
        {"empty", [](const std::string& f, const std::string&) { PutFile(f + "/Result0_Graph0.def", ""); }, true,
         "/Result0_Graph0.def: the graph cannot be re-created"},
        {"cut",
         [](const std::string& f, const std::string& n) {
             const std::string text = ReadFile(f + "/" + n + ".sba");
             PutFile(f + "/" + n + ".sba", text.substr(0, text.find("[Result0]") + 12));
         },
         false, ".sba: "},
        {"noresults",
         [](const std::string& f, const std::string& n) {
             PutFile(f + "/" + n + ".sba", Replaced(ReadFile(f + "/" + n + ".sba"), "NumResults=1", "NumResults=0"));
         },
         false, ".sba: [Workspace] NumResults=0 does not match the 1 result sections it holds"},
    };
    for (int version : {0, 3, 6})
        for (const Case& c : cases) {
            const std::string name = std::string("u") + c.name + std::to_string(version);
            SCOPED_TRACE(name);
            const std::string folder = s.WriteOld(name, version);
            c.damage(folder, name);
            const auto before = EntriesWithBytes(folder);
            RunResult r = s.Run("session " + name);
            EXPECT_EQ(r.status, 3) << r.out;
            EXPECT_TRUE(Holds(r.out, name + c.named)) << r.out;
            if (c.swapped) {
                EXPECT_TRUE(Holds(ReadFile(folder + "/" + name + ".sba"), "VerNo=7"));
                EXPECT_EQ(EntriesWithBytes(folder).at("Result0_Graph0.def"), before.at("Result0_Graph0.def"));
                EXPECT_TRUE(Holds(r.out, "graph 3: Transaction Response Time (Percentile)")) << r.out;
                r = s.Run("session " + name);
                EXPECT_EQ(r.status, 3) << r.out;
                EXPECT_TRUE(Holds(r.out, "version: current")) << r.out;
                EXPECT_TRUE(Holds(r.out, name + c.named)) << r.out;
            } else {
                EXPECT_TRUE(Holds(r.out, "Failed to convert session: the upgraded copy does not open: " + name + "/" +
                                             name + c.named))
                    << r.out;
                EXPECT_EQ(Differing(before, EntriesWithBytes(folder)), "");
            }
        }
}

// The upgrade on a file system that fills up (small file systems in a mount namespace of the test's
// own; skipped where the system allows none): it upgrades, or it fails naming the file and the
// system's reason with the older session as it was.
TEST(UpgradeStaging, AFullDiskDuringAnUpgradeNamesTheFileAndTheReason) {
    StagingSetting& s = Staging();
    if (Shell("unshare -r -m true", s.dir.str()).status != 0)
        GTEST_SKIP() << "no mount namespace here: the file-system cases need unshare -r -m";
    const std::string folder = s.WriteOld("full", 3);
    uintmax_t size = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) size += e.is_regular_file() ? e.file_size() : 0;
    const auto original = EntriesWithBytes(folder);
    std::string script;
    std::vector<std::string> mounts;
    // From less than the session's own size to twice its size and more.
    for (const uintmax_t kb : {size / 2048, size / 1024 + 16, size * 5 / 4096, size * 3 / 2048, size * 7 / 4096,
                               size / 512, size / 256}) {
        const std::string m = "fs" + std::to_string(mounts.size());
        fs::create_directories(s.File(m));
        // Only a session that fits is opened.
        script += "mount -t tmpfs -o size=" + std::to_string(kb + 4) + "k none " + m + " || exit 9; if cp -a full " + m +
                  "/ 2>/dev/null; then timeout -s KILL 120 " + s.Sba("session " + m + "/full") + " > " + m +
                  ".out 2>&1; echo $? > " + m + ".rc; cp -a " + m + "/full " + m + ".after; fi; ";
        mounts.push_back(m);
    }
    ASSERT_EQ(Shell("unshare -r -m sh -c '" + script + "'", s.dir.str()).status, 0);
    int failed = 0;
    for (const std::string& m : mounts) {
        SCOPED_TRACE(m);
        const std::string out = ReadFile(s.File(m + ".out")), rc = ReadFile(s.File(m + ".rc"));
        // The session did not fit, or left no room for the lock of the commands.
        if (!fs::exists(s.File(m + ".rc")) || Holds(out, "cannot be locked")) continue;
        if (rc == "0\n") {
            EXPECT_TRUE(Holds(ReadFile(s.File(m + ".after/full.sba")), "VerNo=7")) << out;
            continue;
        }
        ++failed;
        EXPECT_EQ(rc, "3\n") << out;
        EXPECT_TRUE(Holds(out, "Failed to convert session: ")) << out;
        EXPECT_TRUE(Holds(out, m + "/full/full.")) << out;
        EXPECT_TRUE(Holds(out, "No space left on device") || Holds(out, "database or disk is full")) << out;
        auto after = EntriesWithBytes(s.File(m + ".after"));
        after.erase("full.lck");
        EXPECT_EQ(Differing(original, after), "") << out;
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
// The tables of a file session's database, each with its row count.
std::map<std::string, int64_t> TablesOf(const std::string& mdb) {
    TAdoConnection c;
    c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + mdb);
    c.Open();
    std::map<std::string, int64_t> tables;
    for (const std::string& table : c.GetTableNames())
        tables[table] = c.ExecuteQuery("SELECT Count(*) FROM [" + table + "]")->Fields(0).AsLargeInt();
    return tables;
}

// An upgraded session, and a current one, opened again and again: the graphs reuse the result
// tables the first opening built, so the database keeps its tables and every other file its bytes.
TEST(UpgradeStaging, OpeningASessionAgainChangesNothingInItsFolder) {
    StagingSetting& s = Staging();
    const std::string upgraded = s.WriteOld("again", 6);
    for (const std::string& name : {std::string("again"), std::string("current")}) {
        SCOPED_TRACE(name);
        const std::string folder = name == "again" ? upgraded : s.CopyBase(name);
        ASSERT_EQ(s.Run("session " + name).status, 0);
        const std::string mdb = folder + "/" + name + ".mdb";
        auto files = EntriesWithBytes(folder);
        const auto tables = TablesOf(mdb);
        for (int opening = 2; opening <= 3; ++opening) {
            const RunResult r = s.Run("session " + name);
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(Holds(r.out, "version: current")) << r.out;
            EXPECT_EQ(TablesOf(mdb), tables) << "opening " << opening;
            auto after = EntriesWithBytes(folder);
            // A graph without rows builds its table anew and drops it: the database's own counters move.
            files.erase(name + ".mdb");
            after.erase(name + ".mdb");
            EXPECT_EQ(Differing(files, after), "") << "opening " << opening;
        }
    }
}

}  // namespace sba
