#pragma once
// What the session's results call in libraries built apart from them: the removal of one result's
// rows from the analysis database (the loader installs it; without it no rows are removed), and the
// session's summary that every import ends with (the server's start-up installs it; without it no
// summary is written).
#include <cstdint>
#include <functional>
#include <string>

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_ResultMgr;

// Deletes the rows of the result with the id ResultId (the id of its Result row) from the database;
// ResultPath names it in messages and for rows of results saved without an id (ResultId -1 and a
// path: removed by name). The result's work folder goes with them unless KeepWorkFolder. Raises on
// failure.
using TSba_ResultRowRemover =
    std::function<void(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                       int32_t resultId, bool keepWorkFolder)>;
TSba_ResultRowRemover SetResultRowRemover(TSba_ResultRowRemover remover);
// Forgets the summary's kept parts (SbaKeptParts.h) and calls the installed remover; false when none
// is installed.
bool RemoveResultRows(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                      int32_t resultId, bool keepWorkFolder);

// Evaluates and writes the summary of the session after AddResult has imported a result. Raises
// on failure; the import stands all the same.
using TSba_ImportSummaryWriter = std::function<void(TSba_ResultMgr& session)>;
TSba_ImportSummaryWriter SetImportSummaryWriter(TSba_ImportSummaryWriter writer);
// Calls the installed writer; false when none is installed.
bool WriteImportSummary(TSba_ResultMgr& session);

}  // namespace sba
