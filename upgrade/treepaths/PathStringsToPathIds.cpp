// Tree path texts to tree ids: the measurement tree built from Event_path and Breakdown_path, the
// fact rows renumbered to its nodes, and the graph definitions and metadata cache that named paths
// by their texts given the tree's ids.
#include "AdoDataSet.h"
#include "FileSystem.h"
#include "HashTables.h"
#include "IniFiles.h"
#include "MsrPathTree.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaGroupBy.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaResultMgr.h"
#include "SbaTextFileTable.h"
#include "SbaUpdateVer.h"
#include "SessionGraphFiles.h"
#include "SqliteLookup.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* GraphDefinitions = "Graph Definitions";

struct TPathSource {
    const char* pathTable;
    const char* factTable;
    const char* mapTable;
};

constexpr TPathSource Sources[] = {{"Event_path", "Event_meter", "Event_map"},
                                   {"Breakdown_path", "Breakdown_meter", "Breakdown_map"}};

// The distinct (path id, path text, event id, event name) rows of the fact rows, in the order the
// plain three-table join delivers them. The engine first takes the distinct (path id, event id)
// pairs of the fact table, so that only those are joined to the texts; CROSS JOIN keeps the path
// table the outer loop, as in the plain join's plan, so that the rows arrive in the same order.
void ReadPathRows(TSba_DatabaseDataModule& db, TMsrPathTree& tree, int32_t kind) {
    const TPathSource& s = Sources[kind];
    const std::string p = s.pathTable, f = s.factTable, m = s.mapTable;
    const std::string sql = "SELECT DISTINCT " + p + ".[Tree Path ID], " + p + ".[Tree Path], " + f + ".[Event ID], " + m +
                            ".[Event Name] FROM " + p + " CROSS JOIN (SELECT DISTINCT [Tree Path ID], [Event ID] FROM " +
                            f + ") AS " + f + ", " + m + " WHERE " + p + ".[Tree Path ID] = " + f + ".[Tree Path ID] and " +
                            f + ".[Event ID] = " + m + ".[Event ID];";
    TAdoQuery rows;
    rows.SetConnection(&db.Connection());
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.SetSQL(sql);
    rows.Open();
    for (; !rows.Eof(); rows.Next()) {
        const int32_t pathId = rows.Fields(0).AsInteger();
        const int32_t eventId = rows.Fields(2).AsInteger();
        const std::string path = pathId > 0 ? rows.Fields(1).AsString() + " -> " + rows.Fields(3).AsString()
                                            : rows.Fields(3).AsString();
        TMsrPathInfo* node = tree.AddPathToTree(path, kind, pathId >= 0);
        node->OldPathId = pathId;
        node->EventId = eventId;
    }
}

void AppendIds(TSba_TextFileTable& table, int32_t a, int32_t b, int32_t c, int32_t d, int columns) {
    table.Append();
    table.SetValue(0, Variant(a));
    table.SetValue(1, Variant(b));
    table.SetValue(2, Variant(c));
    if (columns == 4) table.SetValue(3, Variant(d));
    table.Post();
}

void WriteMsrsTreePathRows(TSba_DatabaseDataModule& db, const TMsrPathTree& tree) {
    TSba_TextFileTable table(&db, "MsrsTreePath");
    for (const char* column : {"Tree Path ID", "Parent Path ID", "Msr Type", "Msr ID"})
        table.AddField(column, TFieldType::ftInteger, 4);
    auto write = [&](const TMsrPathInfo& n) { AppendIds(table, n.NewPathId, n.ParentPathId, n.Kind, n.EventId, 4); };
    tree.TransactionPaths.ForEach(write);
    tree.ComponentPaths.ForEach(write);
    table.Commit();
}

// On SQLite the fact table is rebuilt in one pass, each row's new id looked up in memory through a
// function of the connection; false when that road is not open (another kind, a pair given twice,
// ids that are no whole numbers), with nothing changed.
bool RenumberFactRowsByLookup(TSba_DatabaseDataModule& db, const TMsrPathTree& tree, int32_t kind) {
    TDbSession& session = db.Connection().Session();
    if (!TSqliteLookupFunction::Supported(session)) return false;
    TSqliteLookupFunction::TPairIds ids;
    bool unique = true;
    auto add = [&](int32_t oldId, int32_t eventId, int32_t newId) {
        unique = ids.emplace(std::make_pair(int64_t(oldId), int64_t(eventId)), newId).second && unique;
    };
    const TPathStringToMsrPathInfo& map = kind == 0 ? tree.TransactionPaths : tree.ComponentPaths;
    map.ForEach([&](const TMsrPathInfo& n) {
        if (n.OldPathId >= -1 && n.EventId >= -1) add(n.OldPathId, n.EventId, n.NewPathId);
    });
    for (const auto& n : tree.Unplaced)
        if (n->Kind == kind) add(n->OldPathId, n->EventId, -2);
    if (!unique) return false;
    auto lookup = TSqliteLookupFunction::Register(session, "SbaTreePathId", std::move(ids));
    try {
        return RebuildSqliteTable(session, Sources[kind].factTable,
                                  {{"Tree Path ID", "SbaTreePathId(\"Tree Path ID\", \"Event ID\")"}});
    } catch (const EDatabaseError&) {
        if (!lookup->Missed()) throw;
        db.Connection().ClearErrors();
        return false;
    }
}

void RenumberFactRows(TSba_DatabaseDataModule& db, const TMsrPathTree& tree, int32_t kind) {
    if (RenumberFactRowsByLookup(db, tree, kind)) return;
    TSba_TextFileTable table(&db, "ToNewPathId");
    for (const char* column : {"Tree Path ID", "Event ID", "New Tree Path ID"}) table.AddField(column, TFieldType::ftInteger, 4);
    table.CreateTable();
    const TPathStringToMsrPathInfo& map = kind == 0 ? tree.TransactionPaths : tree.ComponentPaths;
    map.ForEach([&](const TMsrPathInfo& n) {
        if (n.OldPathId >= -1 && n.EventId >= -1) AppendIds(table, n.OldPathId, n.EventId, n.NewPathId, 0, 3);
    });
    for (const auto& n : tree.Unplaced)
        if (n->Kind == kind) AppendIds(table, n->OldPathId, n->EventId, -2, 0, 3);
    table.Commit();
    // The UPDATE looks each fact row up in the map through an index that holds the new id too, so
    // that a look-up never reads the map's rows.
    db.Connection().Execute("CREATE INDEX ToNewPathIdKey ON ToNewPathId ([Tree Path ID], [Event ID], [New Tree Path ID])");
    const std::string f = Sources[kind].factTable;
    const std::string set = " SET " + f + ".[Tree Path ID] = ToNewPathId.[New Tree Path ID] ";
    const std::string where = "WHERE " + f + ".[Tree Path ID] = ToNewPathId.[Tree Path ID] AND  " + f +
                              ".[Event ID] = ToNewPathId.[Event ID];";
    if (db.DBType() == 2)
        db.Connection().Execute("UPDATE " + f + set + "FROM ToNewPathId " + where);
    else
        db.Connection().Execute("UPDATE " + f + ", ToNewPathId" + set + where);
    db.Connection().Execute("DROP TABLE ToNewPathId");
}

// One graph definition: its path dimensions become tree-based ids dimensions on the tree, and its
// group-by lists take the new names; a changed graph loses its result table.
void ConvertGraphDefTreePaths(const TStrToStrMap& names, const std::string& fileName, const TMsrPathTree& tree,
                              TSba_MetadataDataModule& metadata) {
    if (!FileExists(fileName)) return;
    TMemIniFile ini(fileName);
    TSba_FilterData filter;
    const int32_t count = ini.ReadInteger(GraphDefinitions, "NumAdditionalFilters", 0);
    filter.LoadFromIni(ini, count, "AdditionalFilter", "DimensionFunctions");
    bool changed = false;
    for (int32_t i = 0; i < filter.GetDimensionCount(); ++i) {
        TSba_Dimension* old = filter.GetDimension(i);
        const std::string newName = names.GetValue(old->Dimension);
        if (newName.empty()) continue;
        auto* discrete = dynamic_cast<TSba_DiscreteDimension*>(old);
        if (!discrete) throw EConvertError("Invalid class typecast: " + old->Dimension + " is no discrete dimension");
        auto ids = std::make_unique<TSba_IdsDimension>(newName, "MsrsTreePath", nullptr);
        ids->SetTreeBased(true);
        for (int32_t v = 0; v < discrete->GetCount(); ++v) {
            std::string text;
            discrete->GetValueText(v, text);
            if (const TMsrPathInfo* node = tree.FindNode(text)) ids->AddId(node->NewPathId);
        }
        std::unique_ptr<TSba_Dimension> replacement = std::move(ids);
        const std::string oldName = old->Dimension;
        std::unique_ptr<TSba_Dimension> gone = filter.ReplaceDimension(oldName, replacement);
        changed = true;
    }
    if (changed) filter.SaveToIni(ini, count, "AdditionalFilter", "DimensionFunctions", true);
    TSba_GroupBy groupBy;
    if (groupBy.UpdateNamesInIni(names, ini)) changed = true;
    if (!changed) return;
    const std::string table = ini.ReadString(GraphDefinitions, "TableName", "");
    if (!table.empty() && metadata.TableExists(table)) metadata.DropTable(table);
    ini.WriteString(GraphDefinitions, "TableName", "");
    ini.UpdateFile();
}

void ConvertMtdTreePathDims(const std::string& cache, TSba_MetadataDataModule& metadata) {
    if (!FileExists(cache)) return;
    TMemIniFile ini(cache);
    TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        std::string mainTable;
        if (section.rfind("Event_meter_Dim", 0) == 0) mainTable = "Event_meter";
        else if (section.rfind("Breakdown_meter_Dim", 0) == 0) mainTable = "Breakdown_meter";
        else continue;
        if (ini.ReadString(section, "Dimension", "") != "Tree Path") continue;
        TSba_IdsDimension dim("Tree Path ID", "MsrsTreePath", &metadata);
        dim.LoadValuesFromDB(mainTable, "", false);
        dim.SaveToIni(ini, section, true);
    }
    ini.UpdateFile();
}

}  // namespace

void TSba_ConvertVersion::PathStringsToPathIds(TStringList&) {
    TSba_DatabaseDataModule& db = *sessionDatabase_;
    if (!metadataModule_->TableExists("MsrsTreePath")) throw Exception("The table MsrsTreePath does not exist");
    TMsrPathTree tree;
    ReadPathRows(db, tree, 0);
    ReadPathRows(db, tree, 1);
    WriteMsrsTreePathRows(db, tree);
    RenumberFactRows(db, tree, 0);
    RenumberFactRows(db, tree, 1);
    TStrToStrMap names(16);
    names.Add("Transaction Father Tree path", "Transaction Hierarchical Path");
    names.Add("Component Father Tree path", "Component Hierarchical Path");
    const std::string folder = SessionFolder();
    if (!folder.empty() && DirectoryExists(folder))
        for (const std::string& file : SessionGraphFiles(folder, true))
            ConvertGraphDefTreePaths(names, file, tree, *metadataModule_);
    ConvertMtdTreePathDims(TSba_ResultMgr::SessionStem(SessionFile()) + "mtd", *metadataModule_);
}

}  // namespace sba
