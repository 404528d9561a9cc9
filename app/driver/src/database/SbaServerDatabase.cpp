#include "SbaServerDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "HashTables.h"
#include "SbaDatabaseDataModule.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* TemplatePrefix = "loader.";
constexpr const char* SchemaExtension = "sql";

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
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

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

}  // namespace

bool IsAlreadyAttachedError(const TDbError& error) {
    return error.Number == DB_E_ERRORSINCOMMAND && (error.SQLState == "42P04" || error.NativeError == 1801);
}

bool IsServerOnThisComputer(const std::string& server) {
    std::string host = HostOf(server);
    if (host.empty() || host.front() == '/') return true;
    std::string upper = UpperCase(host);
    return upper == GetComputerNameUpper() || upper == "LOCALHOST" || upper == "(LOCAL)" || upper == "." ||
           upper == "::1" || upper.rfind("127.", 0) == 0;
}

std::string ServerTemplateName(const std::string& schemaText) {
    return Format("sba_template_%0:x_%1:d", {static_cast<int64_t>(ElfHash(schemaText)),
                                              static_cast<int64_t>(schemaText.size())});
}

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
        std::string work = name + "_" + std::to_string(static_cast<long>(getpid())) + "_" + std::to_string(++counter);
        server.Execute("CREATE DATABASE [" + work + "]");
        try {
            TAdoConnection build;
            build.ConnectionTimeout = module.ServerConnectionTimeout();
            // A cancel of the work in hand ends the build too.
            const TEnlistedConnection enlisted(build);
            build.SetConnectionString(WithConnectionValue(module.GetServerConnectionString(), "Initial Catalog", work));
            build.Open();
            RunSchemaScript(build, schema);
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

bool CopyServerDatabase(TSba_DatabaseDataModule& module, const std::string& sourcePrefix,
                        const std::string& targetPath, std::string& error) {
    module.Connection().Close();
    std::string target = StemOf(targetPath, false);
    std::string source;
    if (SameText(sourcePrefix, GetDataPath() + TemplatePrefix)) {
        source = EnsureServerTemplate(module, error);
        if (source.empty()) return false;
    } else {
        source = StemOf(sourcePrefix, true);
    }
    if (!IsPlainDbName(source) || !IsPlainDbName(target)) {
        error = "Invalid database name: " + (IsPlainDbName(source) ? target : source);
        return false;
    }
    if (!module.OpenServerConnection(false)) {
        error = ServerUnreached(module);
        return false;
    }
    bool ok = true;
    try {
        module.Connection().Execute("CREATE DATABASE " + QuoteName(target) + " TEMPLATE " + QuoteName(source));
    } catch (const EDatabaseError& e) {
        error = Describe(e);
        ok = false;
    }
    // The server copies no comment: a copy of a session's database keeps the session's id. A copy
    // without it stands all the same; its session's next opening records the id again.
    try {
        const std::string id = ok ? ServerDatabaseId(module.Connection(), source) : "";
        if (!id.empty()) SetServerDatabaseId(module.Connection(), target, id);
    } catch (const EDatabaseError&) {
    }
    module.Connection().Close();
    return ok;
}

std::string NewServerDatabaseId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return id;
}

namespace {

// The comment's path: bytes outside printable ASCII, blanks and "%" as "%XX", so that the fields
// stay split by blanks and any path is valid text on the server.
std::string EncodedPath(const std::string& path) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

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
        const int high = i + 2 < text.size() ? PathHexDigit(text[i + 1]) : -1, low = high >= 0 ? PathHexDigit(text[i + 2]) : -1;
        if (low < 0) return "";
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string DatabaseComment(TAdoConnection& server, const std::string& database) {
    auto rows = server.ExecuteQuery("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = " +
                                    QuoteSqlString(LowerCase(database)));
    return rows->Eof() || rows->Fields(0).IsNull() ? std::string() : rows->Fields(0).AsString();
}

}  // namespace

TServerDatabaseOwner ServerDatabaseOwner(TAdoConnection& server, const std::string& database) {
    TServerDatabaseOwner owner;
    const std::string comment = DatabaseComment(server, database);
    const std::string mark = IdMark;
    if (comment.compare(0, mark.size(), mark) != 0) return owner;
    // "<id>", or "<id> <saves> <path>".
    const std::string rest = comment.substr(mark.size());
    const size_t blank = rest.find(' ');
    owner.Id = rest.substr(0, blank);
    if (blank == std::string::npos) return owner;
    const size_t second = rest.find(' ', blank + 1);
    const std::string saves = rest.substr(blank + 1, second == std::string::npos ? std::string::npos : second - blank - 1);
    int64_t n = -1;
    if (!saves.empty() && saves.size() < 19 && saves.find_first_not_of("0123456789") == std::string::npos)
        n = std::stoll(saves);
    owner.Saves = n;
    if (second != std::string::npos) owner.SessionFile = DecodedPath(rest.substr(second + 1));
    return owner;
}

std::string ServerDatabaseId(TAdoConnection& server, const std::string& database) {
    return ServerDatabaseOwner(server, database).Id;
}

void SetServerDatabaseId(TAdoConnection& server, const std::string& database, const std::string& id) {
    server.Execute("COMMENT ON DATABASE " + QuoteName(database) + " IS " + QuoteSqlString(IdMark + id));
}

void SetServerDatabaseOwner(TAdoConnection& server, const std::string& database, const TServerDatabaseOwner& owner) {
    server.Execute("COMMENT ON DATABASE " + QuoteName(database) + " IS " +
                   QuoteSqlString(IdMark + owner.Id + " " + std::to_string(std::max<int64_t>(owner.Saves, 0)) + " " +
                                  EncodedPath(owner.SessionFile)));
}

bool SameSessionFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto resolved = [](const std::string& path) {
        std::error_code e;
        const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, e), e);
        return e ? std::filesystem::absolute(path).lexically_normal() : p;
    };
    return resolved(a) == resolved(b);
}

std::string RefusedFirstImportDrop(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                                   const std::string& sessionFile) {
    const std::string named = "the database " + database + " on server " + module.CurrServer();
    if (!IsPlainDbName(database)) return named + " is no name a session's database has";
    if (!module.OpenServerConnection(false)) return ServerUnreached(module);
    TAdoConnection& server = module.Connection();
    std::string refusal;
    try {
        auto rows = server.ExecuteQuery("SELECT datistemplate FROM pg_database WHERE datname = " +
                                        QuoteSqlString(LowerCase(database)));
        if (rows->Eof()) {
            server.Close();
            return "";
        }
        const bool isTemplate = rows->Fields(0).AsBoolean();
        const TServerDatabaseOwner owner = ServerDatabaseOwner(server, database);
        if (!owner.Id.empty()) {
            if (id.empty() || owner.Id != id || (!owner.SessionFile.empty() && !SameSessionFile(owner.SessionFile, sessionFile)))
                refusal = named + " belongs to another session" +
                          (owner.SessionFile.empty() ? std::string() : " (" + owner.SessionFile + ")");
        } else if (isTemplate || LowerCase(database).rfind("sba_template_", 0) == 0 || SameText(database, "postgres")) {
            refusal = named + " is a template or the server's own database";
        } else {
            // Made from the template and cut off before its identity was written: no result in it yet.
            TAdoConnection own;
            own.ConnectionTimeout = module.ServerConnectionTimeout();
            const TEnlistedConnection enlisted(own);
            own.SetConnectionString(WithConnectionValue(module.GetServerConnectionString(), "Initial Catalog", database));
            own.Open();
            bool empty = false;
            try {
                empty = own.ExecuteQuery("SELECT Count(*) FROM [Result]")->Fields(0).AsLargeInt() == 0;
            } catch (const EDatabaseError&) {
            }
            own.Close();
            if (!empty) refusal = named + " holds no identity of this session and holds results (or no analysis tables)";
        }
    } catch (const EDatabaseError& e) {
        refusal = named + " cannot be checked: " + Describe(e);
    }
    server.Close();
    return refusal;
}

std::string ServerDatabaseOid(TAdoConnection& server, const std::string& database) {
    auto rows = server.ExecuteQuery("SELECT CAST(oid AS bigint) FROM pg_database WHERE datname = " +
                                    QuoteSqlString(LowerCase(database)));
    return rows->Eof() || rows->Fields(0).IsNull() ? "" : rows->Fields(0).AsString();
}

}  // namespace sba
