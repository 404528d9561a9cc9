#pragma once
// The fixture writer of sessions saved by older versions: a session folder of version 0 to 6 (4 is
// the state the coded upgrade steps leave) with its database, session file, graph definitions and
// metadata cache, and a manifest of the rows per table the upgrade must give.
#include <cstdint>
#include <map>
#include <string>

namespace sba::oldsession {

struct TOldSessionSpec {
    std::string folder;   // the session folder; the session is named after it
    int version = 0;      // 0 .. 6 (the server kind from 1)
    int kind = 1;         // 0 or 1 a file database, 2 a server database
    std::string server;   // kind 2: the server (a connection source)
    bool summary = false; // summary data ("TPS" events and TransResponseTime)
    uint64_t seed = 1;
};

// Rows per table after the upgrade; -1 for a table the upgrade removes.
using TOldSessionManifest = std::map<std::string, int64_t>;

// Parses "version=<n>", "kind=<n>", "server=<host>", "summary=1", "seed=<n>"; raises
// std::invalid_argument on an unknown key or a value out of range.
void ApplyOldSessionArg(TOldSessionSpec& spec, const std::string& arg);

// Writes the session folder and the manifest "<folder>.manifest" beside it; answers the manifest.
// Raises std::runtime_error when the folder holds a session already or a write fails.
TOldSessionManifest WriteOldSession(const TOldSessionSpec& spec);

// The server database of a kind-2 session named Name, which its session file names as DataBaseName
// (unique to the writing process).
std::string ServerDatabaseOf(const std::string& name);

// The manifest's file name for a session folder.
std::string ManifestPathOf(const std::string& folder);

}  // namespace sba::oldsession
