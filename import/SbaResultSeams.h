#pragma once
// What the session's results call in subsystems built apart from them: the session's graph
// metadata (built over the fact-table metadata from "ChartGroups.ini") and the removal of one
// result's rows from the analysis database. Each is installed by the unit that provides it;
// without one the session has no graph metadata and removes no rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SBTypes.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_GlobalMetaDataInfo;
class TSba_MetadataInfo;

// The graph metadata of a session, as the results use it.
class TSba_SessionGraphMetadata {
public:
    virtual ~TSba_SessionGraphMetadata() = default;
    // The object handed to graphs and reports.
    virtual TSba_GlobalMetaDataInfo* Info() const = 0;
    // The smallest low and largest high bound of the value records of the dimension named Name
    // (Low starting at 1000, High at 0); false when there is no such dimension.
    virtual bool DimensionSpread(const std::string& name, double& low, double& high) const = 0;
};

using TSba_SessionGraphMetadataFactory = std::function<std::unique_ptr<TSba_SessionGraphMetadata>(
    TSba_MetadataInfo* metadata, const DataCollectionCfgRec& dataConfig)>;
// Installs the factory (an empty one removes it) and answers the previous one.
TSba_SessionGraphMetadataFactory SetSessionGraphMetadataFactory(TSba_SessionGraphMetadataFactory factory);
// A new graph metadata object; nullptr when no factory is installed.
std::unique_ptr<TSba_SessionGraphMetadata> CreateSessionGraphMetadata(TSba_MetadataInfo* metadata,
                                                                      const DataCollectionCfgRec& dataConfig);

// Deletes the rows of the result with the id ResultId (the id of its Result row) from the database;
// ResultPath names it in messages and for rows of results saved without an id (ResultId -1 and a
// path: removed by name). Raises on failure.
using TSba_ResultRowRemover = std::function<void(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs,
                                                 const std::string& resultPath, int32_t resultId)>;
TSba_ResultRowRemover SetResultRowRemover(TSba_ResultRowRemover remover);
// Calls the installed remover; false when none is installed.
bool RemoveResultRows(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                      int32_t resultId);

}  // namespace sba
