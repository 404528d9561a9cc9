/*
 * Reads conversion templates and answers which conversion policy applies to a session version.
 * Load fills one template object with the statements of a database kind, while LoadSesVersionInfo
 * takes just the versions and policy of each file into a shared table. ConversionPolicyOf works on
 * a copy of that table, so the mutex is held only for the copy or the swap.
 */
#include "ConvertsionTemplate.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "FileUtils.h"
#include "IniFiles.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* General = "General";

std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}

const TSesVersionInfoArray& BuiltInEntries() {
    static const TSesVersionInfoArray entries = {{3, 4, 2}, {3, 5, 2}};
    return entries;
}

// Until the start-up reads the data directory the table holds the built-in entries.
TSesVersionInfoArray& Table() {
    // Callers hold TableMutex for as long as they use the reference.
    static TSesVersionInfoArray table = BuiltInEntries();
    return table;
}

}  // namespace

void TConvertsionTemplate::Load(const std::string& fileName, int32_t kind) {
    std::unique_ptr<TMemIniFile> ini;
    try {
        ini = std::make_unique<TMemIniFile>(fileName);
    } catch (const std::exception& e) {
        WriteLogLine("TConvertsionTemplate.Load - " + fileName + ": " + e.what(), 1);
        return;
    }
    const std::string k = IntToStr(kind);
    // The kind is part of the section name: kind 2 reads "AlterSQLs2", "CreateSQLs2" and
    // "UpdateSQLs2". The switches below are common to the kinds.
    ini->ReadSectionValues("AlterSQLs" + k, AlterSQLs);
    ini->ReadSectionValues("CreateSQLs" + k, CreateSQLs);
    ini->ReadSectionValues("UpdateSQLs" + k, UpdateSQLs);
    UpdateMTDTable = ini->ReadBool(General, "UpdateMTDTable", false);
    DeleteSQLsCache = ini->ReadBool(General, "DeleteSQLsCache", true);
    FVersion = ini->ReadInteger(General, "FVersion", 7);
    TVersion = ini->ReadInteger(General, "TVersion", 7);
    ConvPolicy = static_cast<uint8_t>(ini->ReadInteger(General, "ConvPolicy", 0));
    UpdateSummaryFile = ini->ReadInteger(General, "UpdateSummaryFile", 0);
    DeleteMTDFile = ini->ReadBool(General, "DeleteMTDFile", false);
    UpdateGraphsDef = ini->ReadBool(General, "UpdateGraphsDef", false);
    // Both dimension switches keep their false unless the graph definitions are to be updated at
    // all.
    if (UpdateGraphsDef) {
        UpdateDimentions = ini->ReadBool("GraphDefs", "UpdateDimentions", false);
        RemoveGraphTable = ini->ReadBool("GraphDefs", "RemoveGraphTable", false);
    }
}

std::vector<std::string> ConversionTemplateFiles() {
    TStringList list;
    ListFilesByExt(GetDataPath(), "*.cnv", list, true);
    std::vector<std::string> files(list.begin(), list.end());
    // The order matters beyond looks: when two templates lead from the same version to 7,
    // ConversionPolicyOf takes the later one.
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return files;
}

void LoadSesVersionInfo() {
    // The new table is built aside and moved in under the lock, so no reader waits for the file
    // reads or sees a half-filled table.
    TSesVersionInfoArray table = BuiltInEntries();
    for (const std::string& file : ConversionTemplateFiles()) {
        TSesVersionInfo info;
        try {
            const TMemIniFile ini(file);
            info.FVersion = ini.ReadInteger(General, "FVersion", 7);
            info.TVersion = ini.ReadInteger(General, "TVersion", 7);
            info.ConvPolicy = static_cast<uint8_t>(ini.ReadInteger(General, "ConvPolicy", 0));
        } catch (const std::exception& e) {
            WriteLogLine("LoadSesVersionInfo - " + file + ": " + e.what(), 1);
        }
        // A file that could not be opened still adds an entry, with the defaults 7 to 7 and policy
        // 0.
        table.push_back(info);
    }
    const std::lock_guard<std::mutex> lock(TableMutex());
    Table() = std::move(table);
}

void UnloadSesVersionInfo() {
    const std::lock_guard<std::mutex> lock(TableMutex());
    Table().clear();
}

TSesVersionInfoArray SesVersionInfo() {
    const std::lock_guard<std::mutex> lock(TableMutex());
    return Table();
}

// An entry that leads straight to 7 decides alone. Otherwise the entries from this version upwards
// are combined: policy 1 wins, 2 and 3 together also give 1, then 3 goes before 2. With just the
// built-in entries, version 0 gives 2, as both start at 3; version 4 has no entry at or above it
// and gives 1.
uint8_t ConversionPolicyOf(int32_t version) {
    if (version >= 7) return 0;
    const TSesVersionInfoArray table = SesVersionInfo();
    bool direct = false;
    uint8_t directPolicy = 0;
    for (const TSesVersionInfo& e : table)
        if (e.FVersion == version && e.TVersion == 7) {
            direct = true;
            directPolicy = e.ConvPolicy;
        }
    if (direct) return directPolicy;
    std::set<uint8_t> policies;
    bool any = false;
    for (const TSesVersionInfo& e : table) {
        if (e.FVersion < version) continue;
        any = true;
        if (e.ConvPolicy == 1) return 1;
        if (e.ConvPolicy >= 2 && e.ConvPolicy <= 7) policies.insert(e.ConvPolicy);
        if (policies.count(2) && policies.count(3)) return 1;
    }
    if (!any) return 1;
    if (policies.count(3)) return 3;
    if (policies.count(2)) return 2;
    return 0;
}

}  // namespace sba
