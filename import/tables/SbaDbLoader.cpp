/*
 * Builds the set of table objects an import works with and answers lookups on them. The
 * constructor runs in a fixed order: connect the metadata module, decide remoteness, create the
 * secondary tables, create the fact tables and link them, then apply the settings file. Tables are
 * owned by the two vectors, while links between them are plain pointers into the same objects. A
 * caller should look at Fatal after construction, because an unreadable secondary list ends it
 * early.
 */
#include "SbaDbLoader.h"

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaLoaderMgr.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

TSba_DbLoader::TSba_DbLoader(TSba_DatabaseDataModule* database, TSba_DirsCollection* dirsCollection)
    : LoaderMetadata(std::make_unique<TSba_LoaderMetadataDataModule>()),
      Database(database),
      DirsCollection(dirsCollection) {
    LoaderMetadata->Connect(Database);
    // The tables hand their files over as the manager transfers them: one decision of remoteness.
    if (Database) LoaderMetadata->SetRemoteServer(TSba_LoaderMgr::IsRemoteServer(*Database));
    // Sized to the maximum beforehand, so the loop below can index every name up to the capped
    // count.
    std::vector<std::string> names(MaxSecondaryTables);
    const int32_t secondaryCount = LoaderMetadata->GetSecondaryTables(names);
    // A negative count means the list could not be had. Construction stops here with no tables and
    // no settings applied, and SecondaryCount stays -1 to tell this from an empty list.
    if (secondaryCount < 0) {
        SecondaryCount = -1;
        Fatal = true;
        return;
    }
    SecondaryCount = std::min<int32_t>(secondaryCount, MaxSecondaryTables);
    for (int32_t i = 0; i < SecondaryCount; ++i)
        SecondaryTables.push_back(std::make_unique<TSba_DbSecondaryTable>(LoaderMetadata.get(), names[static_cast<size_t>(i)]));

    std::vector<TSba_DbSecondaryTable*> secondary;
    // These pointers stay valid however the vector grows, since it holds unique_ptr and the tables
    // themselves do not move.
    for (const auto& table : SecondaryTables) secondary.push_back(table.get());
    std::vector<std::string> factNames(MaxFactTables);
    // Unlike the secondary list, a negative count here just gives a loader without fact tables.
    FactCount = std::clamp<int32_t>(LoaderMetadata->GetMainFactTables(factNames), 0, MaxFactTables);
    for (int32_t i = 0; i < FactCount; ++i) {
        FactTables.push_back(std::make_unique<TSba_DbFactTable>(LoaderMetadata.get(), factNames[static_cast<size_t>(i)]));
        FactTables.back()->LinkSecondaryTables(secondary);
    }
    ApplyLoaderSettings();
}

TSba_DbLoader::~TSba_DbLoader() {
    // The tables hold data sets of the module's connection: they go first.
    FactTables.clear();
    SecondaryTables.clear();
    LoaderMetadata.reset();
}

void TSba_DbLoader::ApplyLoaderSettings() {
    const std::string path = GetDataPath() + LoaderSettingsFileName;
    // Without the file the tables keep the limits their constructor gave them.
    if (!FileExists(path)) return;
    TMemIniFile ini(path);
    for (const auto& table : SecondaryTables) {
        // A table without its own section is left unchanged. In a section that exists, a missing
        // entry takes the fallback given here: a section with only MaxRecords=500 still sets
        // DontTouchCol to -1 and DefaultStr to N\A.
        if (!ini.SectionExists(table->TableName)) continue;
        table->SetLimits(ini.ReadInteger(table->TableName, "MaxRecords", TSba_DbSecondaryTable::DefaultMaxRecords),
                         ini.ReadInteger(table->TableName, "DontTouchCol", -1),
                         ini.ReadString(table->TableName, "DefaultStr", "N\\A"));
    }
}

TSba_DbTable* TSba_DbLoader::FindTable(const std::string& name) const {
    for (const auto& table : FactTables)
        if (table->TableName == name) return table.get();
    for (const auto& table : SecondaryTables)
        if (table->TableName == name) return table.get();
    return nullptr;
}

TSba_DbFactTable* TSba_DbLoader::GetFactTable(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FactTables.size()) return nullptr;
    return FactTables[static_cast<size_t>(index)].get();
}

TSba_DbSecondaryTable* TSba_DbLoader::GetSecondaryTable(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= SecondaryTables.size()) return nullptr;
    return SecondaryTables[static_cast<size_t>(index)].get();
}

void TSba_DbLoader::SetTransactionRowHandler(TTransactionRowHandler handler) {
    TransactionRowHandler = std::move(handler);
    // Records that a handler was set, even when the one passed is empty.
    TransactionHookSet = true;
}

void TSba_DbLoader::LinkSecondaryColumns(TSba_DbSecondaryTable& table) {
    // Goes by the column count of the table, so the column lists of both sides share one
    // numbering. An exception part way leaves the columns before it linked.
    for (int32_t column = 0; column < table.ColumnCount; ++column) {
        const std::string name = table.GetLinkName(column);
        TSba_DbSecondaryTable* linked = nullptr;
        if (!name.empty()) {
            TSba_DbTable* found = FindTable(name);
            linked = dynamic_cast<TSba_DbSecondaryTable*>(found);
            // A name that matches no table is accepted and gives a null link; only a table of the
            // wrong class is an error.
            if (found && !linked) throw EInvalidCast("Invalid class typecast");
            if (linked && !linked->IsOpen()) linked->Open();
        }
        // Also called with null, which clears a link left from an earlier call.
        table.SetLinkedTable(column, linked);
    }
}

}  // namespace sba
