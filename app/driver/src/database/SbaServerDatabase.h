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

// The identity of a session's server database: a random secret (NewIdentity) that the session file
// and the import marker record. The database keeps only its digest (ServerDatabaseProof), in a
// table of the engine's own made with it (schema "sba_session", table "owner", outside the
// analysis tables), beside the owner's save count, session file and the time of that save: a
// reader of the server sees no secret, and a cleared comment clears nothing. Databases of sessions
// saved before keep the id in clear in their comment; their next save writes the table.
std::string NewServerDatabaseId();
// The SHA-256 digest of an id, in lower-case hexadecimal ("" for a text that is no identity).
std::string ServerDatabaseProof(const std::string& id);
// The server's own number of the named database ("" when there is none of that name): a database
// made anew under the same name has another.
std::string ServerDatabaseOid(TAdoConnection& server, const std::string& database);

// What a server database records of its owner. Saves is -1 and SessionFile "" when not recorded.
struct TServerDatabaseOwner {
    bool Exists = false;
    bool Template = false;    // a template, or the server's own database
    bool Proven = false;      // it holds the engine's table of its owner
    std::string Proof;        // the digest of the owner's id (Proven)
    std::string CommentId;    // the id in clear of a database saved before the table (not Proven)
    int64_t Saves = -1;
    std::string SessionFile;
    std::string SavedAt;      // when the owner's last save was recorded (the server's time)
};
// Read through a connection into the database itself (Connection's database).
TServerDatabaseOwner ServerDatabaseOwner(TAdoConnection& inDatabase, const std::string& database);
// Read through a connection of its own into the named database, with the module's server and
// log-in. Raises EDatabaseError.
TServerDatabaseOwner ReadServerDatabaseOwner(TSba_DatabaseDataModule& module, const std::string& database);

// The one check of whose a server database is, for the holder of Id. Mine only when the digest of
// Id is the database's proof, or, with AcceptComment (the opening of a session saved before the
// table), when the database holds no table and its comment holds Id. Another: it holds another
// owner, or none while Id is an identity. None: it records no owner and Id is "". Gone: no such
// database.
enum class TServerOwnership { Gone, Template, None, Mine, Another };
TServerOwnership OwnershipOf(const TServerDatabaseOwner& owner, const std::string& id, bool acceptComment);

// Writes the owner's table in the database Connection is in (made when missing): the digest of Id,
// the save count and the session file's absolute path, in one transaction. Raises EDatabaseError.
void WriteServerDatabaseOwner(TAdoConnection& inDatabase, const std::string& id, int64_t saves,
                              const std::string& sessionFile);
// The same through a connection of its own into the named database.
void WriteServerDatabaseOwner(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                              int64_t saves, const std::string& sessionFile);

// The key of a server database in the table of what this process made (MadeHere.h).
std::string MadeServerDatabaseKey(const std::string& server, const std::string& database);

// Whether two paths name one session file (the same file, or the same path once resolved).
bool SameSessionFile(const std::string& a, const std::string& b);

// Why the clean-up of an interrupted first import of SessionFile may not drop the named database
// ("" when it may, also when no database of that name is there): only a database whose proof is
// the digest of the id the import recorded (Id), for this session file, is its own. A database
// that holds no proof (however empty it looks) is refused by name and left as it is.
std::string RefusedFirstImportDrop(TSba_DatabaseDataModule& module, const std::string& database, const std::string& id,
                                   const std::string& sessionFile);

}  // namespace sba
