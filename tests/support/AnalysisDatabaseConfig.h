#pragma once
// The configuration of a fresh analysis database of either kind for tests.
#include <filesystem>
#include <ostream>
#include <string>

#include "PgAnalysisDatabase.h"
#include "SBTypes.h"

namespace sba::test {

// The database kind of a parameterized test: an SQLite file or the PostgreSQL test server.
struct TBackend {
    const char* Name;
    bool Server;
};

inline void PrintTo(const TBackend& backend, std::ostream* os) { *os << backend.Name; }

// On the server: a copy of the analysis template named name, made through server (opened here on
// the default database). Otherwise: the loader template copied to mdbPath and opened as dbPath.
inline DBConfigRec FreshAnalysisDatabase(bool onServer, TAdoConnection& server, const std::string& name,
                                         const std::string& mdbPath, const std::string& dbPath) {
    DBConfigRec config;
    if (onServer) {
        server.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
        server.Open();
        CreatePgAnalysisDatabase(server, name);
        config.DBType = 2;
        config.CurrServer = PgServerSource();
        config.DataBaseName = name;
        config.WinIntSec = true;
    } else {
        std::filesystem::copy_file(BinaryDir() + "/data/loader.mdb", mdbPath);
        config.DBType = 0;
        config.DBPath = dbPath;
    }
    return config;
}

}  // namespace sba::test
