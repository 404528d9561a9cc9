#pragma once
// What the diagnostics trees read of the active session: its metadata module (for the tables a
// session may lack and the id-to-values maps of name tables) and the id-to-values map of its
// "SQL Logical Name" ids dimension. The session manager installs the two entries; until it does,
// and after it clears them, both answer nil.
#include <functional>

namespace sba {

class TMapIdToVars;
class TSba_MetadataDataModule;

struct TActiveSessionServices {
    // The active session's metadata module, or nil.
    std::function<TSba_MetadataDataModule*()> MetadataModule;
    // The SQL logical-name map (borrowed), or nil.
    std::function<TMapIdToVars*()> SqlLogicalNameMap;
};

// Replaces the installed entries (an empty entry answers nil).
void SetActiveSessionServices(TActiveSessionServices services);
TSba_MetadataDataModule* ActiveMetadataModule();
TMapIdToVars* ActiveSqlLogicalNameMap();

}  // namespace sba
