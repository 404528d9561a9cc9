#pragma once
// TPendingInsertObject: the text files waiting for their bulk import on a remote server, imported
// one at a time in the order they were queued. The queue grows as needed: at RemoteFileRows rows a
// file a large import queues many.
#include <cstdint>
#include <string>
#include <vector>

#include "SBTypes.h"

namespace sba {

class TSba_DbTable;
class TSba_LoaderMetadataDataModule;

class TPendingInsertObject {
public:
    explicit TPendingInsertObject(TSba_LoaderMetadataDataModule* loaderMetadata = nullptr)
        : LoaderMetadata(loaderMetadata) {}

    // Entry fields: Name is the table, Src the local file, Dst the file in the server's folder.
    void Add(const std::string& tableName, const std::string& localPath, const std::string& serverPath);
    void AddTable(const TSba_DbTable& table);
    // Starts the next entry's import, copying its file to the server folder first, when none runs.
    void TryStartNext();
    // The same, for a file the file-copy thread has already copied.
    void StartNext();
    TClientCopyDataRec GetNextEntry() const;
    bool AllStarted() const { return Started >= Count(); }
    bool IsImportRunning() const;
    // Stops a running import, deletes the files of every entry not yet started, and waits until no
    // import runs.
    void StopAll();

    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }

    int32_t Started = 0;
    std::vector<TClientCopyDataRec> Entries;
    TSba_LoaderMetadataDataModule* LoaderMetadata;

private:
    void Start(bool copyFirst);
};

}  // namespace sba
