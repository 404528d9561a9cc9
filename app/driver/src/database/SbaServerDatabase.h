#pragma once
// The server kind of the analysis database (kind 2) where it differs from copying files: the
// template database on the server, copies through the server, the errors an attach may meet and
// which server names stand for this computer. The database module calls these for kind 2.
#include <cstdint>
#include <string>

#include "DbTypes.h"

namespace sba {

class TAdoConnection;
class TSba_DatabaseDataModule;

// The error with which the server reports an attach of a database that is attached already.
bool IsAlreadyAttachedError(const TDbError& error);

// A server name (host, host:port, [v6]:port or a socket folder) that is this computer.
bool IsServerOnThisComputer(const std::string& server);

// The name of the template database on the server for a schema text: one per schema version.
std::string ServerTemplateName(const std::string& schemaText);

// The server template database, created from the data directory's "loader.sql" when it is missing;
// "" with the reason in error when that fails. Leaves the module's connection closed.
std::string EnsureServerTemplate(TSba_DatabaseDataModule& module, std::string& error);

// CopyDatabaseFiles on the server: the database named by sourcePrefix (its file name up to the
// last "."; the data directory's template prefix stands for the template database) becomes a new
// database named by targetPath's file name without extension. Both names must be plain
// ([A-Za-z0-9_]). False with the reason in error; the module's connection is closed afterwards.
bool CopyServerDatabase(TSba_DatabaseDataModule& module, const std::string& sourcePrefix,
                        const std::string& targetPath, std::string& error);

// The identity of a session's server database: a random id that the session file records and the
// database keeps in its comment on the server. A copy through the server keeps its source's.
std::string NewServerDatabaseId();
// The id the named database holds ("" for none), asked through a connection to its server.
std::string ServerDatabaseId(TAdoConnection& server, const std::string& database);
// Records the id in the named database (no save count, no session file). Raises EDatabaseError.
void SetServerDatabaseId(TAdoConnection& server, const std::string& database, const std::string& id);
// The server's own number of the named database ("" when there is none of that name): a database
// made anew under the same name has another.
std::string ServerDatabaseOid(TAdoConnection& server, const std::string& database);

// The owner a session's server database records beside its id: how often the session file was
// saved (-1: not recorded) and that file's absolute path ("": not recorded), so that a copy of
// the session's folder or an older copy of its file is told from the session itself.
struct TServerDatabaseOwner {
    std::string Id;
    int64_t Saves = -1;
    std::string SessionFile;
};
TServerDatabaseOwner ServerDatabaseOwner(TAdoConnection& server, const std::string& database);
// Records the owner in the named database. Raises EDatabaseError.
void SetServerDatabaseOwner(TAdoConnection& server, const std::string& database, const TServerDatabaseOwner& owner);
// Whether two paths name one session file (the same file, or the same path once resolved).
bool SameSessionFile(const std::string& a, const std::string& b);

// Why the clean-up of an interrupted first import of SessionFile may not drop the named database
// ("" when it may, also when no database of that name is there): only a database that holds the
// identity the import recorded (Id) for this session file, or one that holds none, is no template
// and holds no result yet (made and cut off before its identity was written), is its own.
std::string RefusedFirstImportDrop(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                                   const std::string& sessionFile);

}  // namespace sba
