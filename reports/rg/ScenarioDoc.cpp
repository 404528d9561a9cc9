/*
 * Reads script runs from the analysis database and folds the flat rows into a tree. Build groups
 * the event table into a temporary table, joins it with the name tables, copies the rows to memory
 * and drops the table before it creates an item. The document owns the tree and replaces it on
 * each Build, so items obtained from an earlier call are gone after the next one.
 */
#include "ScenarioDoc.h"

#include "AdoDataSet.h"
#include "FileUtils.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDirsCollection.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaResultMgr.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Leaves one row per combination of result, group and script, however many events it has.
constexpr char kGroupStatement[] =
    "SELECT VuserEvent_meter.[Result ID], VuserEvent_meter.[Group ID], VuserEvent_meter.[Script ID] INTO :TempTable "
    "FROM VuserEvent_meter GROUP BY VuserEvent_meter.[Result ID], VuserEvent_meter.[Group ID], "
    "VuserEvent_meter.[Script ID];";
constexpr char kJoinStatement[] =
    "SELECT :TempTable.*, Result.[Result Name], VuserGroup.[Group Name], Script.[Script Name], RTSInfo.[File Name], "
    "RTSInfo.[Script Type], RTSInfo.[PathToScript] FROM :TempTable, Script, VuserGroup, Result, RTSInfo WHERE "
    "(RTSInfo.[Result ID]=[:TempTable].[Result ID]) AND (Result.[Result ID]=[:TempTable].[Result ID]) AND "
    "(VuserGroup.[Group ID]=[:TempTable].[Group ID]) AND (Script.[Script ID]=[:TempTable].[Script ID]) AND "
    "(RTSInfo.[Script ID]=[:TempTable].[Script ID]);";

// Column positions in the join's output: the three columns of the temporary table, then the
// selected names in order. A change to either select list must be matched here.
enum : size_t { fResultId, fGroupId, fScriptId, fResultName, fGroupName, fScriptName, fFileName, fScriptType, fPath };

// Finds the marker in any case by searching a lower-cased copy and replacing at the same position
// in the text. With table "TxT", "[:TempTable].[Group ID]" becomes "[TxT].[Group ID]". The search
// resumes behind the inserted name.
std::string WithTable(const std::string& statement, const std::string& table) {
    std::string text = statement;
    const std::string marker = ":temptable";
    for (size_t at = LowerCase(text).find(marker); at != std::string::npos;
         at = LowerCase(text).find(marker, at + table.size()))
        text.replace(at, marker.size(), table);
    return text;
}

// Any level other than group or script falls back to the result's columns.
size_t IdField(uint8_t level) { return level == kScenarioGroup ? fGroupId : level == kScenarioScript ? fScriptId : fResultId; }
size_t NameField(uint8_t level) {
    return level == kScenarioGroup ? fGroupName : level == kScenarioScript ? fScriptName : fResultName;
}

}  // namespace

TScenarioItem* TScenarioItem::AddChild() {
    // The list holds pointers to items, so an item's address stays valid while its siblings are
    // added.
    FItems.push_back(std::make_unique<TScenarioItem>(this));
    return FItems.back().get();
}

// Both id and kind must match, because ids of different kinds may coincide: group 3 and script 3
// are separate items.
TScenarioItem* TScenarioItem::FindOrAdd(int32_t id, uint8_t kind, bool& added) {
    added = false;
    for (const auto& item : FItems)
        if (item->FId == id && item->FKind == kind) return item.get();
    TScenarioItem* item = AddChild();
    item->FId = id;
    item->FKind = kind;
    added = true;
    return item;
}

TScenarioItem& TSba_ScenarioDoc::Build(const std::vector<uint8_t>& requested) {
    root_ = std::make_unique<TScenarioItem>();
    const std::vector<uint8_t> levels =
        requested.empty() ? std::vector<uint8_t>{kScenarioResult, kScenarioGroup, kScenarioScript} : requested;
    TSba_DatabaseDataModule* database = resultMgr_.GetDatabase();
    const TSba_MetadataInfo* info = resultMgr_.GetMetadataInfo();
    TSba_MetadataDataModule* metadata = info ? info->MetadataModule() : nullptr;
    if (!database || !metadata) throw Exception("The session has no analysis database");
    const std::string temp = "T" + GetUniqueName() + "T";
    database->Connection().Execute(WithTable(kGroupStatement, temp));
    TMatrix rows;
    {
        // Read whole and closed before the drop: an open statement keeps the table.
        TAdoQuery query;
        query.SetConnection(&database->Connection());
        query.SetSQL(WithTable(kJoinStatement, temp));
        query.Open();
        for (; !query.Eof(); query.Next()) {
            std::vector<std::string> row;
            for (int i = 0; i < query.FieldCount(); ++i) row.push_back(query.Fields(i).AsString());
            rows.push_back(std::move(row));
        }
        query.Close();
    }
    metadata->DropTable(temp);
    // Checked before the tree is built, so a table left behind ends the call with an error.
    if (metadata->TableExists(temp)) throw Exception("The temporary table " + temp + " cannot be dropped");
    for (const auto& row : rows) {
        if (row.size() <= fPath) continue;
        TScenarioItem* item = root_.get();
        bool added = false;
        // Each row walks down from the root. With the default levels, ids 1, 2, 5 add a result, a
        // group and a script; a following 1, 2, 6 reuses the first two and adds only script 6.
        for (uint8_t level : levels) {
            item = item->FindOrAdd(StrToInt(row[IdField(level)]), level, added);
            if (added) item->FName = row[NameField(level)];
        }
        // Here the flag speaks for the deepest level only. Its item takes the script details of
        // the row that created it, and later rows reaching the same item change nothing.
        if (added) {
            item->FScriptType = row[fScriptType];
            item->FRtsFileName = row[fFileName];
            item->FPathToScript = CollapseDoubleBackslashes(row[fPath]);
            item->FScriptName = row[fScriptName];
        }
    }
    return *root_;
}

std::string TSba_ScenarioDoc::GetRtsFilePath(const TScenarioItem& item) const {
    // For "run\cfg\main" the folder is "run\cfg" and the name "main"; without a separator the
    // folder is empty. The mapped directory and the name are joined as they are, with no separator
    // added.
    const size_t cut = item.FRtsFileName.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : item.FRtsFileName.substr(0, cut);
    const std::string name = cut == std::string::npos ? item.FRtsFileName : item.FRtsFileName.substr(cut + 1);
    TSba_DirsCollection* dirs = resultMgr_.GetDirsCollection();
    if (!dirs) throw Exception("The session has no directories collection");
    return dirs->GetDirectory(folder) + name;
}

void CollectScripts(const TScenarioItem& item, std::vector<const TScenarioItem*>& scripts) {
    if (item.FKind == kScenarioScript) scripts.push_back(&item);
    // Descends below scripts too, since a requested level order may put other items under them.
    for (const auto& child : item.FItems) CollectScripts(*child, scripts);
}

}  // namespace sba
