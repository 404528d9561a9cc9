/*
 * Makes analysis databases on a PostgreSQL server by copying a template or another database, and
 * tells whose a given database is. CopyServerDatabase leads the copying: it has
 * EnsureServerTemplate build the template from the schema file when needed, then copies directly
 * or, when the module has an owner id, through CreateOwnedDatabase, which writes the owner's
 * digest before the copy gets its final name. Ownership is read into a TServerDatabaseOwner,
 * judged by OwnershipOf, and RefusedFirstImportDrop turns that judgement into permission or a
 * reason to refuse. Copying shares the module's server connection and leaves it closed, while
 * owner records go through a connection into the database itself. PostgreSQL will not copy or
 * rename a database that others are connected to, so the order of closing and opening matters
 * throughout.
 */
#include "SbaServerDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/evp.h>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "HashTables.h"
#include "Identity.h"
#include "MadeHere.h"
#include "SbaDatabaseDataModule.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* TemplatePrefix = "loader.";
constexpr const char* SchemaExtension = "sql";

// "[::1]:5432" gives "::1": the bracket closes at index 4, so three characters are taken from
// index 1. "db:5432" gives "db". A bare "::1" has more than one colon, so no port is cut from it,
// and an unclosed bracket leaves the text whole.
std::string HostOf(const std::string& server) {
    std::string host = Trim(server);
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        return close == std::string::npos ? host : host.substr(1, close - 1);
    }
    size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(':') == colon) host = host.substr(0, colon);
    return host;
}

// The name the file part of a path stands for: up to its last ".", or without its extension.
std::string StemOf(const std::string& path, bool isPrefix) {
    std::string name = ExtractFileName(path);
    if (isPrefix) {
        if (!name.empty() && name.back() == '.') name.pop_back();
        return name;
    }
    // Only the last extension goes: "case.1.db" gives "case.1", whose remaining dot
    // CopyServerDatabase then refuses as no plain name.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The catalogue compares datname by exact case, so the name is lowered first; a database stored
// with capitals in its name is not found.
bool DatabaseExists(TAdoConnection& server, const std::string& name) {
    auto rows = server.ExecuteQuery("SELECT 1 FROM pg_database WHERE datname = " + QuoteSqlString(LowerCase(name)));
    return !rows->Eof();
}

std::string Describe(const EDatabaseError& e) { return e.Message(); }

// Why the module's server connection did not open, with the layer's reason.
std::string ServerUnreached(const TSba_DatabaseDataModule& module) {
    return "Cannot connect to server " + module.CurrServer() + (module.LastError().empty() ? "" : ": " + module.LastError());
}

// The comment of a database that holds a session's id: the mark, then the id.
constexpr const char* IdMark = "sba session ";

// Reads the comment through the server-wide catalogue, so the connection may be in another
// database. A missing database and a database without a comment both give "".
std::string DatabaseComment(TAdoConnection& server, const std::string& database) {
    auto rows = server.ExecuteQuery("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = " +
                                    QuoteSqlString(LowerCase(database)));
    return rows->Eof() || rows->Fields(0).IsNull() ? std::string() : rows->Fields(0).AsString();
}

// The engine's table of a database's owner, outside the analysis tables' schema.
constexpr const char* OwnerSchema = "sba_session";
constexpr const char* OwnerTable = "sba_session.owner";

}  // namespace

// 42P04 is PostgreSQL's state for a database name that is taken. Either that state or the native
// number will do, but the general error number must match as well.
bool IsAlreadyAttachedError(const TDbError& error) {
    return error.Number == DB_E_ERRORSINCOMMAND && (error.SQLState == "42P04" || error.NativeError == 1801);
}

bool IsServerOnThisComputer(const std::string& server) {
    std::string host = HostOf(server);
    // No host at all, or a socket folder such as "/var/run/postgresql", can only mean this
    // computer.
    if (host.empty() || host.front() == '/') return true;
    std::string upper = UpperCase(host);
    return upper == GetComputerNameUpper() || upper == "LOCALHOST" || upper == "(LOCAL)" || upper == "." ||
           upper == "::1" || upper.rfind("127.", 0) == 0;
}

// A hash of 0x1234 and a length of 5000 give "sba_template_1234_5000". A changed schema text gets
// another name, so a template already on the server is not altered; the length tells apart texts
// whose hashes happen to agree.
std::string ServerTemplateName(const std::string& schemaText) {
    return Format("sba_template_%0:x_%1:d", {static_cast<int64_t>(ElfHash(schemaText)),
                                              static_cast<int64_t>(schemaText.size())});
}

// The file is read before the server is contacted, since the template's name depends on its text.
// When a template of that name is there, nothing is built.
std::string EnsureServerTemplate(TSba_DatabaseDataModule& module, std::string& error) {
    std::string source = GetDataPath() + TemplatePrefix + SchemaExtension;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        error = "Cannot read the schema of the template database: " + source;
        return "";
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string schema = text.str();
    std::string name = ServerTemplateName(schema);
    if (!module.OpenServerConnection(false)) {
        error = ServerUnreached(module);
        return "";
    }
    TAdoConnection& server = module.Connection();
    try {
        if (DatabaseExists(server, name)) {
            server.Close();
            return name;
        }
        // Built under a name of its own and renamed at the end: a template that exists is complete,
        // and two programs building it at once do not meet.
        static std::atomic<int> counter{0};
        // The process id separates programs and the counter separates calls within one program, as
        // in "sba_template_1234_5000_812_1".
        std::string work = name + "_" + std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(++counter);
        // This stands outside the inner try: when it fails, no work database was made here, so
        // there is nothing to drop.
        server.Execute("CREATE DATABASE [" + work + "]");
        try {
            TAdoConnection build;
            build.ConnectionTimeout = module.ServerConnectionTimeout();
            // A cancel of the work in hand ends the build too.
            const TEnlistedConnection enlisted(build);
            build.SetConnectionString(WithConnectionValue(module.GetServerConnectionString(), "Initial Catalog", work));
            build.Open();
            RunSchemaScript(build, schema);
            // The build connection has to leave the work database first, as PostgreSQL refuses to
            // rename a database with sessions in it.
            build.Close();
            server.Execute("ALTER DATABASE [" + work + "] RENAME TO [" + name + "]");
        } catch (const EDatabaseError& e) {
            // The clean-up has a connection of its own, which no cancel reaches; a server that
            // stopped answering refuses it at once.
            try {
                TAdoConnection cleanUp;
                cleanUp.ConnectionTimeout = module.ServerConnectionTimeout();
                cleanUp.SetConnectionString(module.GetServerConnectionString());
                cleanUp.Open();
                cleanUp.Execute("DROP DATABASE IF EXISTS [" + work + "]");
            } catch (const EDatabaseError&) {
            }
            // Another program may have built the template meanwhile; a server that stopped
            // answering is not asked.
            if (IsConnectionFailure(e) || !DatabaseExists(server, name)) throw;
        }
    } catch (const EDatabaseError& e) {
        error = Describe(e);
        server.Close();
        return "";
    }
    server.Close();
    return name;
}

namespace {

// A copy of Source that holds the proof of the module's new owner before it bears Target's name:
// made under a work name of its own, the proof written, then renamed. A name taken already fails
// the rename, and only the work database goes.
bool CreateOwnedDatabase(TSba_DatabaseDataModule& module, const std::string& source, const std::string& target,
                         std::string& error) {
    // The caller has checked that both names are plain and has opened the module's server
    // connection.
    TAdoConnection& server = module.Connection();
    // At most 40 + 1 + 16 = 57 characters, which stays under PostgreSQL's usual limit of 63 bytes
    // for a name; a longer one would be cut short. The random part keeps two copies for the same
    // target apart.
    const std::string work = target.substr(0, 40) + "_" + NewIdentity().substr(0, 16);
    try {
        server.Execute("CREATE DATABASE " + QuoteName(work) + " TEMPLATE " + QuoteName(source));
    } catch (const EDatabaseError& e) {
        error = Describe(e);
        return false;
    }
    // One connection at a time: a role the server lets hold one only makes its database too.
    try {
        server.Close();
        // This opens and closes its own connection into the work database. It also replaces an
        // owner's row that came along with the source, and the save count starts at 0.
        WriteServerDatabaseOwner(module, work, module.NewOwnerId(), 0, module.NewOwnerFile());
        if (!module.OpenServerConnection(false)) throw Exception(ServerUnreached(module));
        server.Execute("ALTER DATABASE " + QuoteName(work) + " RENAME TO " + QuoteName(target));
    } catch (const std::exception& e) {
        error = e.what();
        try {
            // The connection is closed when writing the proof failed and still open when the
            // rename failed, so it is opened only if needed. A failing drop is ignored, which
            // keeps the first reason in error.
            if (server.Connected() || module.OpenServerConnection(false))
                server.Execute("DROP DATABASE IF EXISTS " + QuoteName(work));
        } catch (const EDatabaseError&) {
        }
        return false;
    }
    // Recorded only after the rename, so the key stands for a database that this call really made
    // under the target's name.
    RememberMade(MadeServerDatabaseKey(module.CurrServer(), target));
    return true;
}

}  // namespace

bool CopyServerDatabase(TSba_DatabaseDataModule& module, const std::string& sourcePrefix,
                        const std::string& targetPath, std::string& error) {
    // PostgreSQL refuses to copy a database while another session is in it, so a module connection
    // still open in the source would block the copy.
    module.Connection().Close();
    std::string target = StemOf(targetPath, false);
    std::string source;
    // The data directory's prefix does not name a database itself; it stands for the template,
    // whose name comes from the schema text. Any other prefix, such as "/data/case1.", names the
    // database "case1".
    if (SameText(sourcePrefix, GetDataPath() + TemplatePrefix)) {
        source = EnsureServerTemplate(module, error);
        if (source.empty()) return false;
    } else {
        source = StemOf(sourcePrefix, true);
    }
    // Both names go into SQL statements, so they are checked before the server is asked for the
    // copy. The message names the source if that is invalid, else the target.
    if (!IsPlainDbName(source) || !IsPlainDbName(target)) {
        error = "Invalid database name: " + (IsPlainDbName(source) ? target : source);
        return false;
    }
    if (!module.OpenServerConnection(false)) {
        error = ServerUnreached(module);
        return false;
    }
    bool ok = true;
    // With an owner id the copy must carry this owner's proof and not the source's, so it takes
    // the way through a work name and skips the copying of the comment below.
    if (!module.NewOwnerId().empty()) {
        ok = CreateOwnedDatabase(module, source, target, error);
        module.Connection().Close();
        return ok;
    }
    try {
        module.Connection().Execute("CREATE DATABASE " + QuoteName(target) + " TEMPLATE " + QuoteName(source));
    } catch (const EDatabaseError& e) {
        error = Describe(e);
        ok = false;
    }
    if (ok) RememberMade(MadeServerDatabaseKey(module.CurrServer(), target));
    // A copy of a session's database holds its source's table of its owner; the comment of a
    // database saved before that table goes with it too, as the server copies none.
    try {
        // A failure in this step leaves ok as it is: the copy exists and is reported as made, only
        // without the comment.
        const std::string comment = ok ? DatabaseComment(module.Connection(), source) : "";
        if (!comment.empty())
            module.Connection().Execute("COMMENT ON DATABASE " + QuoteName(target) + " IS " + QuoteSqlString(comment));
    } catch (const EDatabaseError&) {
    }
    module.Connection().Close();
    return ok;
}

std::string NewServerDatabaseId() { return NewIdentity(); }

// The digest is taken over the id's characters as given, so the id must be spelled the same each
// time. Callers must treat "" as no proof and not compare it with a stored one.
std::string ServerDatabaseProof(const std::string& id) {
    if (!IsIdentity(id)) return "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(id.data(), id.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw Exception("The digest of a database's identity cannot be computed");
    static const char* const Hex = "0123456789abcdef";
    std::string proof;
    // Each byte gives two digits, high half first: 0xAF becomes "af". The 32 bytes of SHA-256 make
    // 64 characters.
    for (unsigned int i = 0; i < size; ++i) {
        proof += Hex[digest[i] >> 4];
        proof += Hex[digest[i] & 15];
    }
    return proof;
}

// "db1:5432" and "Case1" give "database:db1:5432/case1". Only the database is lowered, so a lookup
// must spell the server as it was spelled when the key was stored.
std::string MadeServerDatabaseKey(const std::string& server, const std::string& database) {
    return "database:" + server + "/" + LowerCase(database);
}

namespace {

// The comment's path of a database saved before the owner's table: bytes outside printable ASCII,
// blanks and "%" were written as "%XX".
int PathHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "" for a text that is no encoded path.
std::string DecodedPath(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // In "a%20b" the "%" is at 1 and 1 + 2 < 5, so digits 2 and 0 give 32, a blank, and the
        // index skips them. A "%" with fewer than two characters after it, or with one that is no
        // hex digit, makes the whole result "" rather than a partial path.
        const int high = i + 2 < text.size() ? PathHexDigit(text[i + 1]) : -1, low = high >= 0 ? PathHexDigit(text[i + 2]) : -1;
        if (low < 0) return "";
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

namespace {

// The legacy comment: "<id>", or "<id> <saves> <path>".
void ReadComment(const std::string& comment, TServerDatabaseOwner& owner) {
    const std::string mark = IdMark;
    // A comment without the mark is somebody else's text and leaves owner unchanged.
    if (comment.compare(0, mark.size(), mark) != 0) return;
    const std::string rest = comment.substr(mark.size());
    // Blanks inside the path are encoded, so the first two blanks are the separators. "ID 12
    // /x/a%20b" has them at 2 and 5, which gives the id "ID", 12 saves and the path "/x/a b".
    const size_t blank = rest.find(' ');
    owner.CommentId = rest.substr(0, blank);
    if (blank == std::string::npos) return;
    const size_t second = rest.find(' ', blank + 1);
    const std::string saves = rest.substr(blank + 1, second == std::string::npos ? std::string::npos : second - blank - 1);
    // At most 18 digits are taken, which a 64-bit integer always holds, so stoll cannot overflow.
    // Anything else leaves Saves at -1, not recorded.
    if (!saves.empty() && saves.size() < 19 && saves.find_first_not_of("0123456789") == std::string::npos)
        owner.Saves = std::stoll(saves);
    if (second != std::string::npos) owner.SessionFile = DecodedPath(rest.substr(second + 1));
}

// The caller owns the connection and must close it, also when opening throws. It is returned only
// so that it can be passed straight on to a call.
TAdoConnection& OpenInDatabase(TAdoConnection& own, TSba_DatabaseDataModule& module, const std::string& database) {
    own.ConnectionTimeout = module.ServerConnectionTimeout();
    own.SetConnectionString(WithConnectionValue(module.GetServerConnectionString(), "Initial Catalog", database));
    own.Open();
    return own;
}

}  // namespace

// The connection must be in the named database: pg_database is shared by the whole server, but the
// owner's table is looked up in the database connected to.
TServerDatabaseOwner ServerDatabaseOwner(TAdoConnection& inDatabase, const std::string& database) {
    TServerDatabaseOwner owner;
    auto rows = inDatabase.ExecuteQuery("SELECT datistemplate, shobj_description(oid, 'pg_database') FROM pg_database "
                                        "WHERE datname = " + QuoteSqlString(LowerCase(database)));
    if (rows->Eof()) return owner;
    owner.Exists = true;
    // The engine's templates are created without the server's template flag, so they are known by
    // their name's prefix. Work databases left from a template build share that prefix and count
    // as templates too.
    owner.Template = rows->Fields(0).AsBoolean() || LowerCase(database).rfind("sba_template_", 0) == 0 ||
                     SameText(database, "postgres") || SameText(database, "template0") || SameText(database, "template1");
    const std::string comment = rows->Fields(1).IsNull() ? std::string() : rows->Fields(1).AsString();
    // to_regclass gives NULL for a missing table instead of raising an error, so a database
    // without the table is an ordinary answer here.
    owner.Proven = inDatabase.ExecuteQuery(std::string("SELECT to_regclass('") + OwnerTable + "') IS NOT NULL")
                       ->Fields(0)
                       .AsBoolean();
    if (!owner.Proven) {
        ReadComment(comment, owner);
        return owner;
    }
    auto held = inDatabase.ExecuteQuery(std::string("SELECT digest, saves, session_file, CAST(saved_at AS text) FROM ") +
                                        OwnerTable);
    // A table of the owner that holds no single row proves nothing.
    if (held->Eof()) return owner;
    owner.Proof = held->Fields(0).AsString();
    owner.Saves = held->Fields(1).IsNull() ? -1 : held->Fields(1).AsLargeInt();
    owner.SessionFile = held->Fields(2).IsNull() ? std::string() : held->Fields(2).AsString();
    owner.SavedAt = held->Fields(3).IsNull() ? std::string() : held->Fields(3).AsString();
    held->Next();
    // With a second row the proof is cleared while Proven stays true, so OwnershipOf answers
    // Another for every id instead of falling back to the comment.
    if (!held->Eof()) owner.Proof.clear();
    return owner;
}

TServerDatabaseOwner ReadServerDatabaseOwner(TSba_DatabaseDataModule& module, const std::string& database) {
    TAdoConnection own;
    // Declared after the connection, so it is destroyed before it and does not outlive what it
    // refers to.
    const TEnlistedConnection enlisted(own);
    TServerDatabaseOwner owner;
    try {
        owner = ServerDatabaseOwner(OpenInDatabase(own, module, database), database);
    } catch (const EDatabaseError& e) {
        own.Close();
        // A database that does not exist is told as such.
        const auto errors = e.Errors();
        // 3D000 is PostgreSQL's state for a database that does not exist. The default value
        // returned has Exists false, which OwnershipOf reads as Gone; other errors go on to the
        // caller.
        if (!errors.empty() && errors.front().SQLState == "3D000") return {};
        throw;
    }
    own.Close();
    return owner;
}

// The order of the tests is part of the rule: a template is not Mine even when the id fits, and
// the owner's table outranks a comment that holds another id.
TServerOwnership OwnershipOf(const TServerDatabaseOwner& owner, const std::string& id, bool acceptComment) {
    if (!owner.Exists) return TServerOwnership::Gone;
    if (owner.Template) return TServerOwnership::Template;
    if (owner.Proven) {
        // An id that is no identity gives an empty proof. Without the test for that, it would
        // match a table whose row is missing or doubled, where the stored proof is empty as well.
        const std::string proof = ServerDatabaseProof(id);
        return !proof.empty() && proof == owner.Proof ? TServerOwnership::Mine : TServerOwnership::Another;
    }
    if (!owner.CommentId.empty())
        return acceptComment && SameIdentity(owner.CommentId, id) ? TServerOwnership::Mine : TServerOwnership::Another;
    return id.empty() ? TServerOwnership::None : TServerOwnership::Another;
}

void WriteServerDatabaseOwner(TAdoConnection& inDatabase, const std::string& id, int64_t saves,
                              const std::string& sessionFile) {
    // Worked out before the transaction begins, so an unusable id throws with the database
    // untouched.
    const std::string proof = ServerDatabaseProof(id);
    if (proof.empty()) throw Exception("No identity to record in the database");
    inDatabase.BeginTrans();
    try {
        inDatabase.Execute(std::string("CREATE SCHEMA IF NOT EXISTS ") + OwnerSchema);
        inDatabase.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + OwnerTable +
                           " (digest text NOT NULL, saves bigint NOT NULL, session_file text NOT NULL, "
                           "saved_at timestamptz NOT NULL)");
        // Deleting and inserting in one transaction keeps the table at the single row that
        // ServerDatabaseOwner requires; a reader meets the old row or the new one, not an empty
        // table.
        inDatabase.Execute(std::string("DELETE FROM ") + OwnerTable);
        // A negative count is stored as 0, so the -1 that means "not recorded" does not get into
        // the table.
        inDatabase.Execute(std::string("INSERT INTO ") + OwnerTable + " VALUES (" + QuoteSqlString(proof) + ", " +
                           std::to_string(std::max<int64_t>(saves, 0)) + ", " + QuoteSqlString(sessionFile) +
                           ", now())");
        inDatabase.CommitTrans();
    } catch (...) {
        // A failing rollback, for instance on a lost connection, is swallowed so that the caller
        // gets the error that caused it.
        try {
            inDatabase.RollbackTrans();
        } catch (const std::exception&) {
        }
        throw;
    }
    // The id in clear that a database saved before the table holds in its comment goes.
    try {
        // Done after the commit, so the id is not removed before its digest is stored. A failure
        // here is ignored because the table already outranks the comment, and a comment without
        // the mark is kept.
        auto rows = inDatabase.ExecuteQuery("SELECT current_database(), shobj_description(oid, 'pg_database') FROM "
                                            "pg_database WHERE datname = current_database()");
        if (!rows->Eof() && !rows->Fields(1).IsNull() &&
            rows->Fields(1).AsString().rfind(IdMark, 0) == 0)
            inDatabase.Execute("COMMENT ON DATABASE " + QuoteName(rows->Fields(0).AsString()) + " IS NULL");
    } catch (const EDatabaseError&) {
    }
}

void WriteServerDatabaseOwner(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                              int64_t saves, const std::string& sessionFile) {
    TAdoConnection own;
    const TEnlistedConnection enlisted(own);
    try {
        // The connection is closed on success and on failure alike; CreateOwnedDatabase relies on
        // this, as an open one would block its rename or drop.
        WriteServerDatabaseOwner(OpenInDatabase(own, module, database), id, saves, sessionFile);
    } catch (...) {
        own.Close();
        throw;
    }
    own.Close();
}

bool SameSessionFile(const std::string& a, const std::string& b) {
    // Two unrecorded paths do not count as the same file.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // This follows links but needs the files to exist; a failure gives false and leads to the
    // comparison of resolved paths.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto resolved = [](const std::string& path) {
        std::error_code e;
        // Resolves the part of the path that exists and tidies the rest, so a deleted file can
        // still be matched through a linked folder. If that fails, the path is only made absolute
        // and cleaned of "." and "..".
        const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, e), e);
        return e ? std::filesystem::absolute(path).lexically_normal() : p;
    };
    return resolved(a) == resolved(b);
}

std::string RefusedFirstImportDrop(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                                   const std::string& sessionFile) {
    const std::string named = "the database " + database + " on server " + module.CurrServer();
    if (!IsPlainDbName(database)) return named + " is no name a session's database has";
    TServerDatabaseOwner owner;
    try {
        // A database that cannot be read is refused, since nothing then shows whose it is.
        owner = ReadServerDatabaseOwner(module, database);
    } catch (const EDatabaseError& e) {
        return named + " cannot be checked: " + Describe(e);
    }
    // Comments are not accepted here: an id in clear in a comment does not permit a drop, even
    // when it equals the import's id.
    switch (OwnershipOf(owner, id, false)) {
    case TServerOwnership::Gone:
        return "";
    case TServerOwnership::Template:
        return named + " is a template or the server's own database";
    case TServerOwnership::Mine:
        // The digest alone is enough when no session file was recorded. With one recorded, it must
        // also be this session's, so a second session file holding the same id cannot drop the
        // database.
        if (owner.SessionFile.empty() || SameSessionFile(owner.SessionFile, sessionFile)) return "";
        return named + " belongs to another session (" + owner.SessionFile + ")";
    case TServerOwnership::None:
        return named + " holds no proof that this session's import made it (it is left as it is: drop it by hand "
                       "if it is yours)";
    case TServerOwnership::Another:
        break;
    }
    // OwnershipOf also answers Another when the database records no owner but the import has an
    // id, so that case is told apart here to give the fitting message.
    if (!owner.Proven && owner.CommentId.empty())
        return named + " holds no proof that this session's import made it (it is left as it is: drop it by hand "
                       "if it is yours)";
    return named + " belongs to another session" +
           (owner.SessionFile.empty() ? std::string() : " (" + owner.SessionFile + ")");
}

std::string ServerDatabaseOid(TAdoConnection& server, const std::string& database) {
    // An oid is an unsigned 32-bit number and can exceed 2147483647, the largest integer; bigint
    // holds the full range.
    auto rows = server.ExecuteQuery("SELECT CAST(oid AS bigint) FROM pg_database WHERE datname = " +
                                    QuoteSqlString(LowerCase(database)));
    return rows->Eof() || rows->Fields(0).IsNull() ? "" : rows->Fields(0).AsString();
}

}  // namespace sba
