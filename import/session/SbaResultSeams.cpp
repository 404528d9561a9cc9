/*
 * Keeps two process-wide callbacks, one that removes a result's rows and one that writes the
 * session summary. Each has a setter that installs it and a wrapper that runs it, answering false
 * when its slot is empty. One mutex guards both slots, and the wrappers hold it only while copying
 * the callback, so a running callback can call back into these functions without deadlock.
 */
#include "SbaResultSeams.h"

#include <mutex>

#include "SbaDatabaseDataModule.h"
#include "SbaKeptParts.h"
#include "SbaTableRowCounts.h"

namespace sba {
namespace {

std::mutex& SeamMutex() {
    static std::mutex m;
    return m;
}
TSba_ResultRowRemover& RowRemover() {
    static TSba_ResultRowRemover r;
    return r;
}

TSba_ImportSummaryWriter& SummaryWriter() {
    static TSba_ImportSummaryWriter w;
    return w;
}

}  // namespace

TSba_ResultRowRemover SetResultRowRemover(TSba_ResultRowRemover remover) {
    std::lock_guard lock(SeamMutex());
    // After the swap the parameter holds the callback installed before, which the caller can keep
    // and put back later.
    std::swap(RowRemover(), remover);
    return remover;
}

bool RemoveResultRows(TSba_DatabaseDataModule& database, TSba_DirsCollection& dirs, const std::string& resultPath,
                      int32_t resultId, bool keepWorkFolder) {
    TSba_ResultRowRemover remover;
    {
        std::lock_guard lock(SeamMutex());
        remover = RowRemover();
    }
    if (!remover) return false;
    // A part kept for this result, or for a later one with the same id, would be stale; so would the
    // rows counted before.
    DropKeptParts(database.Connection());
    ForgetTableRowCounts(database.Connection());
    remover(database, dirs, resultPath, resultId, keepWorkFolder);
    return true;
}

TSba_ImportSummaryWriter SetImportSummaryWriter(TSba_ImportSummaryWriter writer) {
    std::lock_guard lock(SeamMutex());
    std::swap(SummaryWriter(), writer);
    return writer;
}

bool WriteImportSummary(TSba_ResultMgr& session) {
    TSba_ImportSummaryWriter writer;
    {
        std::lock_guard lock(SeamMutex());
        writer = SummaryWriter();
    }
    if (!writer) return false;
    writer(session);
    return true;
}

}  // namespace sba
