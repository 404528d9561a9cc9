#pragma once
// TSba_ImportMarker: the note an import leaves beside the session file while it adds a result
// ("<session stem>imp"), so that the rows of an import that was killed before its session file was
// saved can be told from the session's own. Written atomically before the import's first row and
// locked (flock) by its writer for as long as the process holds it; removed once the session file
// that lists the result is saved, or once the import is taken back. A marker whose lock another
// process holds belongs to an import at work: nothing of it is taken back.
#include <cstdint>
#include <string>

namespace sba {

struct TSba_ImportMarker {
    int32_t ResultID = -1;
    // The import is the session's first: its database and companions are new.
    bool NewSession = false;
    int32_t DBType = 1;
    std::string CurrServer;
    std::string DataBaseName;
    // The identity a first import gives its new server database, recorded before the database is
    // made: the clean-up of an interrupted first import drops no database that holds another.
    std::string DataBaseId;

    static std::string FileName(const std::string& sessionFile);
    // False when the session has no marker (or an unreadable one: no id in it).
    static bool Read(const std::string& sessionFile, TSba_ImportMarker& marker);
    // Replaces the marker as a whole; EInOutError when it cannot be written.
    void Write(const std::string& sessionFile) const;
    static bool Exists(const std::string& sessionFile);
    // True while the marker is held by an import at work in another process: an importer holds its
    // marker locked from its first write to its removal or its end.
    static bool HeldByAnother(const std::string& sessionFile);
    static void Remove(const std::string& sessionFile);
};

}  // namespace sba
