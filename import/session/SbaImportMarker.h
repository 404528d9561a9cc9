#pragma once
// TSba_ImportMarker: the note an import leaves beside the session file while it adds a result
// ("<session stem>imp"), so that the rows of an import that was killed before its session file was
// saved can be told from the session's own. Written atomically before the import's first row;
// removed once the session file that lists the result is saved, or once the import is taken back.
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
    static void Remove(const std::string& sessionFile);
};

}  // namespace sba
