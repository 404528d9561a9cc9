/*
 * Holds two process-wide hooks, one that makes a session's graph metadata and one that removes a
 * result's rows. The Set functions swap the given function with the held one, so a caller can put
 * the old hook back later. The other two copy the hook under the shared mutex and call the copy
 * after releasing it.
 */
#include "SbaResultSeams.h"

#include <mutex>

namespace sba {
namespace {

// Made on first use, so static initializers in other files can already install a hook.
std::mutex& SeamMutex() {
    static std::mutex m;
    return m;
}
TSba_SessionGraphMetadataFactory& GraphMetadataFactory() {
    static TSba_SessionGraphMetadataFactory f;
    return f;
}
TSba_ResultRowRemover& RowRemover() {
    static TSba_ResultRowRemover r;
    return r;
}

}  // namespace

TSba_SessionGraphMetadataFactory SetSessionGraphMetadataFactory(TSba_SessionGraphMetadataFactory factory) {
    std::lock_guard lock(SeamMutex());
    std::swap(GraphMetadataFactory(), factory);
    return factory;
}

std::unique_ptr<TSba_SessionGraphMetadata> CreateSessionGraphMetadata(TSba_MetadataInfo* metadata,
                                                                      const DataCollectionCfgRec& dataConfig) {
    TSba_SessionGraphMetadataFactory factory;
    {
        std::lock_guard lock(SeamMutex());
        factory = GraphMetadataFactory();
    }
    return factory ? factory(metadata, dataConfig) : nullptr;
}

TSba_ResultRowRemover SetResultRowRemover(TSba_ResultRowRemover remover) {
    std::lock_guard lock(SeamMutex());
    std::swap(RowRemover(), remover);
    return remover;
}

bool RemoveResultRows(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                      int32_t resultId) {
    TSba_ResultRowRemover remover;
    {
        std::lock_guard lock(SeamMutex());
        remover = RowRemover();
    }
    // False means that nothing was removed for want of a remover; an error inside the remover is
    // raised instead.
    if (!remover) return false;
    remover(database, dirs, resultPath, resultId);
    return true;
}

}  // namespace sba
