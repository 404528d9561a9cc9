/*
 * Keeps a queue of text files and hands them to the loader module one import at a time. Started is
 * both the number of entries already handed over and the index of the next one, so entries stay in
 * the vector after their start. Nothing here reacts to the end of an import: the queue moves on
 * when Add, TryStartNext or StartNext is called while no import runs.
 */
#include "PendingInsertObject.h"

#include "Apartment.h"
#include "Clock.h"
#include "FileUtils.h"
#include "SbaDbTable.h"
#include "SbaLoaderMetadataDataModule.h"

namespace sba {

namespace {
constexpr uint32_t StopPollMs = 3000;

std::string FileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

void TPendingInsertObject::Add(const std::string& tableName, const std::string& localPath,
                               const std::string& serverPath) {
    TClientCopyDataRec entry;
    entry.Name = tableName;
    entry.Src = localPath;
    entry.Dst = serverPath;
    Entries.push_back(std::move(entry));
    TryStartNext();
}

void TPendingInsertObject::AddTable(const TSba_DbTable& table) {
    Add(table.TableName, table.TempDir + table.FileName, table.GetServerFileName());
}

bool TPendingInsertObject::IsImportRunning() const { return LoaderMetadata && LoaderMetadata->IsImportRunning(); }

void TPendingInsertObject::Start(bool copyFirst) {
    if (!LoaderMetadata || AllStarted() || IsImportRunning()) return;
    const TClientCopyDataRec& entry = Entries[static_cast<size_t>(Started)];
    // Advanced before the call, so an entry whose import throws is not started a second time.
    ++Started;
    LoaderMetadata->ImportDataFromRemoteFile(entry.Name, FileNamePart(entry.Src), entry.Src, entry.Dst, copyFirst);
}

void TPendingInsertObject::TryStartNext() { Start(true); }

void TPendingInsertObject::StartNext() { Start(false); }

TClientCopyDataRec TPendingInsertObject::GetNextEntry() const {
    if (AllStarted()) return TClientCopyDataRec{};
    return Entries[static_cast<size_t>(Started)];
}

void TPendingInsertObject::StopAll() {
    if (LoaderMetadata && IsImportRunning()) LoaderMetadata->StopImport();
    // Entries below Started are left alone, since their files already belong to an import. With 5
    // entries and Started at 2, the files of entries 2, 3 and 4 are removed.
    for (size_t i = static_cast<size_t>(Started); i < Entries.size(); ++i) {
        PrepareFileForWrite(Entries[i].Src);
        PrepareFileForWrite(Entries[i].Dst);
    }
    // Set before messages are processed below: a handler that calls TryStartNext then finds
    // nothing left to start.
    Started = Count();
    while (IsImportRunning()) {
        ProcessMessages();
        Wait(StopPollMs, [this] { return !IsImportRunning(); });
    }
}

}  // namespace sba
