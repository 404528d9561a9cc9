// Tree path texts to tree ids: the measurement tree built from Event_path and Breakdown_path, the
// fact rows renumbered to its nodes, and the graph definitions and metadata cache that named paths
// by their texts given the tree's ids.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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

// One row of the join: the node of its path gets the row's old path id and event id.
void AddPathRow(TMsrPathTree& tree, int32_t kind, int32_t pathId, const std::string& pathText, int32_t eventId,
                const std::string& eventName) {
    const std::string path = pathId > 0 ? pathText + " -> " + eventName : eventName;
    TMsrPathInfo* node = tree.AddPathToTree(path, kind, pathId >= 0);
    node->OldPathId = pathId;
    node->EventId = eventId;
}

// The distinct (path id, path text, event id, event name) rows of the fact rows. The engine first
// takes the distinct (path id, event id) pairs of the fact table, so that only those are joined to
// the texts; CROSS JOIN keeps the path table the outer loop, as in the plain join's plan, so that
// the rows arrive in the same order.
std::string PathRowsSql(const TPathSource& s) {
    const std::string p = s.pathTable, f = s.factTable, m = s.mapTable;
    return "SELECT DISTINCT " + p + ".[Tree Path ID], " + p + ".[Tree Path], " + f + ".[Event ID], " + m +
           ".[Event Name] FROM " + p + " CROSS JOIN (SELECT DISTINCT [Tree Path ID], [Event ID] FROM " + f + ") AS " +
           f + ", " + m + " WHERE " + p + ".[Tree Path ID] = " + f + ".[Tree Path ID] and " + f + ".[Event ID] = " + m +
           ".[Event ID];";
}

void ReadPathRowsByJoin(TSba_DatabaseDataModule& db, TMsrPathTree& tree, int32_t kind) {
    TAdoQuery rows;
    rows.SetConnection(&db.Connection());
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.SetSQL(PathRowsSql(Sources[kind]));
    rows.Open();
    for (; !rows.Eof(); rows.Next())
        AddPathRow(tree, kind, rows.Fields(0).AsInteger(), rows.Fields(1).AsString(), rows.Fields(2).AsInteger(),
                   rows.Fields(3).AsString());
}

// A text column's value: NULL, or its bytes.
struct TPathRowText {
    bool Null = true;
    std::string Text;
    bool operator==(const TPathRowText& o) const = default;
};

// The join done in memory on SQLite, in the order of SQLite's plan for it, which is checked first:
// the path rows in rowid order; per path row its pairs by ascending event id (the automatic index
// on the distinct pairs); per pair the map rows of that event id by name, a NULL name first (the
// automatic index on the map); repeated rows left out. Only 32-bit whole numbers or NULLs as ids
// and texts or NULLs in plain byte order as texts take this road: Read answers false otherwise,
// with the tree untouched, and the join is then run as written.
class TPathRowsInMemory {
public:
    TPathRowsInMemory(TSba_DatabaseDataModule& db, int32_t kind) : db_(db), kind_(kind) {}

    bool Read(TMsrPathTree& tree) {
        if (!TSqliteLookupFunction::Supported(db_.Connection().Session()) || !PlanIsTheKnownOne() ||
            !TextsInByteOrder() || !ReadPairs() || !ReadNames() || !ReadPaths())
            return false;
        for (const TRow& row : rows_)
            AddPathRow(tree, kind_, row.PathId, paths_[row.Path].Text.Text, row.EventId, names_[row.Name].Text.Text);
        return true;
    }

private:
    // A path row (its path id and text) or a map row (its event id and name).
    struct TIdText {
        int32_t Id;
        TPathRowText Text;
    };
    struct TRow {
        int32_t PathId;
        size_t Path;
        int32_t EventId;
        size_t Name;
    };
    enum class TId { Whole, NoMatch, Other };

    const TPathSource& Source() const { return Sources[kind_]; }

    void Query(TAdoQuery& rows, const std::string& sql) {
        rows.SetConnection(&db_.Connection());
        rows.CursorType = TCursorType::ctOpenForwardOnly;
        rows.SetSQL(sql);
        rows.Open();
    }

    bool PlanIsTheKnownOne() {
        const std::string f = Source().factTable;
        const std::vector<std::string> known = {"MATERIALIZE " + f,
                                                "SCAN " + f,
                                                "USE TEMP B-TREE FOR DISTINCT",
                                                "SCAN " + std::string(Source().pathTable),
                                                "SEARCH " + f + " USING AUTOMATIC COVERING INDEX (Tree Path ID=?)",
                                                "SEARCH " + std::string(Source().mapTable) +
                                                    " USING AUTOMATIC COVERING INDEX (Event ID=?)",
                                                "USE TEMP B-TREE FOR DISTINCT"};
        TAdoQuery plan;
        Query(plan, "EXPLAIN QUERY PLAN " + PathRowsSql(Source()));
        std::vector<std::string> details;
        for (; !plan.Eof(); plan.Next()) details.push_back(plan.Fields(plan.FieldCount() - 1).AsString());
        return details == known;
    }

    // No collation of its own on the two text columns.
    bool TextsInByteOrder() {
        TAdoQuery rows;
        Query(rows, "SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) IN (lower('" +
                        std::string(Source().pathTable) + "'), lower('" + Source().mapTable + "'))");
        int32_t tables = 0;
        for (; !rows.Eof(); rows.Next(), ++tables)
            if (UpperCase(rows.Fields(0).AsString()).find("COLLATE") != std::string::npos) return false;
        return tables == 2;
    }

    static TId IdOf(const Variant& v) {
        if (v.Type() == VarType::Int32) return TId::Whole;
        // A NULL joins nothing, nor does a wider whole number join the pairs' 32-bit ones.
        if (v.Type() == VarType::Null || v.Type() == VarType::Empty || v.Type() == VarType::Int64) return TId::NoMatch;
        return TId::Other;
    }

    // A text column read with its typeof(): false for a value that is no text.
    static bool TextOf(TAdoQuery& rows, int index, TPathRowText& text) {
        const std::string type = rows.Fields(index + 1).AsString();
        text.Null = type == "null";
        text.Text.clear();
        if (text.Null) return true;
        if (type != "text") return false;
        rows.Fields(index).AppendString(text.Text);
        return true;
    }

    // The distinct pairs of whole numbers, by path id then event id.
    bool ReadPairs() {
        TAdoQuery rows;
        Query(rows, "SELECT [Tree Path ID], [Event ID] FROM " + std::string(Source().factTable));
        std::unordered_set<uint64_t> seen;
        TAdoField& path = rows.Fields(0);
        TAdoField& event = rows.Fields(1);
        for (; !rows.Eof(); rows.Next()) {
            const Variant a = path.Value(), b = event.Value();
            // A wider whole number could join a path or map row as wide.
            if (a.Type() == VarType::Int64 || b.Type() == VarType::Int64) return false;
            const TId ia = IdOf(a), ib = IdOf(b);
            if (ia == TId::Other || ib == TId::Other) return false;
            if (ia != TId::Whole || ib != TId::Whole) continue;
            const uint64_t key = (uint64_t(uint32_t(a.AsInt())) << 32) | uint32_t(b.AsInt());
            if (seen.insert(key).second) pairs_.emplace_back(a.AsInt(), b.AsInt());
        }
        std::sort(pairs_.begin(), pairs_.end());
        return true;
    }

    // The rows of a table's id and text columns whose id is a whole number, in rowid order; false
    // for an id or a text of another kind.
    bool ReadIdTexts(const std::string& table, const std::string& idColumn, const std::string& textColumn,
                     std::vector<TIdText>& out) {
        TAdoQuery rows;
        Query(rows, "SELECT " + idColumn + ", " + textColumn + ", typeof(" + textColumn + ") FROM " + table);
        for (; !rows.Eof(); rows.Next()) {
            const Variant id = rows.Fields(0).Value();
            const TId kind = IdOf(id);
            if (kind == TId::Other) return false;
            TIdText row{0, {}};
            if (!TextOf(rows, 1, row.Text)) return false;
            if (kind != TId::Whole) continue;
            row.Id = id.AsInt();
            out.push_back(std::move(row));
        }
        return true;
    }

    // The map rows that can join, by event id, then a NULL name, then the names' bytes; repeats left
    // out.
    bool ReadNames() {
        if (!ReadIdTexts(Source().mapTable, "[Event ID]", "[Event Name]", names_)) return false;
        auto before = [](const TIdText& x, const TIdText& y) {
            if (x.Id != y.Id) return x.Id < y.Id;
            if (x.Text.Null != y.Text.Null) return x.Text.Null;
            return x.Text.Text < y.Text.Text;
        };
        std::stable_sort(names_.begin(), names_.end(), before);
        names_.erase(std::unique(names_.begin(), names_.end(),
                                 [](const TIdText& x, const TIdText& y) { return x.Id == y.Id && x.Text == y.Text; }),
                     names_.end());
        return true;
    }

    // The path rows in rowid order, each joined to its pairs and their names; a path row given
    // again adds nothing.
    bool ReadPaths() {
        if (!ReadIdTexts(Source().pathTable, "[Tree Path ID]", "[Tree Path]", paths_)) return false;
        // Only a path id that stands twice can give a row again: the indexes kept of each such id.
        std::unordered_map<int32_t, std::vector<size_t>> keptOfTwice;
        std::vector<int32_t> ids;
        ids.reserve(paths_.size());
        for (const TIdText& path : paths_) ids.push_back(path.Id);
        std::sort(ids.begin(), ids.end());
        for (size_t i = 1; i < ids.size(); ++i)
            if (ids[i] == ids[i - 1]) keptOfTwice[ids[i]];
        size_t pair = 0;
        for (size_t i = 0; i < paths_.size(); ++i) {
            const TIdText& path = paths_[i];
            if (!keptOfTwice.empty()) {
                if (auto kept = keptOfTwice.find(path.Id); kept != keptOfTwice.end()) {
                    auto same = [&](size_t k) { return paths_[k].Text == path.Text; };
                    if (std::any_of(kept->second.begin(), kept->second.end(), same)) continue;
                    kept->second.push_back(i);
                }
            }
            pair = FirstPairOf(path.Id, pair);
            for (size_t q = pair; q < pairs_.size() && pairs_[q].first == path.Id; ++q) {
                const int32_t event = pairs_[q].second;
                auto name = std::lower_bound(names_.begin(), names_.end(), event,
                                             [](const TIdText& n, int32_t e) { return n.Id < e; });
                for (; name != names_.end() && name->Id == event; ++name)
                    rows_.push_back({path.Id, i, event, size_t(name - names_.begin())});
            }
        }
        return true;
    }

    // The first pair of Id or after; when every pair before Hint is below Id (the path ids come in
    // ascending order), searched forward from Hint in growing steps.
    size_t FirstPairOf(int32_t id, size_t hint) const {
        auto below = [](const std::pair<int32_t, int32_t>& p, int32_t v) { return p.first < v; };
        if (hint > pairs_.size() || (hint > 0 && pairs_[hint - 1].first >= id))
            return size_t(std::lower_bound(pairs_.begin(), pairs_.end(), id, below) - pairs_.begin());
        size_t low = hint, step = 1;
        while (low + step <= pairs_.size() && pairs_[low + step - 1].first < id) {
            low += step;
            step *= 2;
        }
        const size_t high = std::min(low + step, pairs_.size());
        return size_t(std::lower_bound(pairs_.begin() + long(low), pairs_.begin() + long(high), id, below) -
                      pairs_.begin());
    }

    TSba_DatabaseDataModule& db_;
    int32_t kind_;
    std::vector<std::pair<int32_t, int32_t>> pairs_;
    std::vector<TIdText> names_;
    std::vector<TIdText> paths_;
    std::vector<TRow> rows_;
};

void ReadPathRows(TSba_DatabaseDataModule& db, TMsrPathTree& tree, int32_t kind) {
    if (!TPathRowsInMemory(db, kind).Read(tree)) ReadPathRowsByJoin(db, tree, kind);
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

// Every (old path id, event id, new path id) of the fact rows of Kind: the placed nodes of its map,
// then its unplaced ones, which take -2.
template <typename TFn>
void ForEachRenumbering(const TMsrPathTree& tree, int32_t kind, TFn&& fn) {
    const TPathStringToMsrPathInfo& map = kind == 0 ? tree.TransactionPaths : tree.ComponentPaths;
    map.ForEach([&](const TMsrPathInfo& n) {
        if (n.OldPathId >= -1 && n.EventId >= -1) fn(n.OldPathId, n.EventId, n.NewPathId);
    });
    for (const auto& n : tree.Unplaced)
        if (n->Kind == kind) fn(n->OldPathId, n->EventId, -2);
}

// On SQLite the fact rows are updated in place in one pass, each row's new id looked up in memory
// through a function of the connection (a row whose pair the map lacks keeps its id, as the join
// leaves it); false when that road is not open (another kind, a pair given twice, ids that are no
// whole numbers, triggers on the table, which the join would fire for fewer rows), with nothing
// changed.
bool RenumberFactRowsByLookup(TSba_DatabaseDataModule& db, const TMsrPathTree& tree, int32_t kind) {
    TDbSession& session = db.Connection().Session();
    if (!TSqliteLookupFunction::Supported(session)) return false;
    TSqliteLookupFunction::TPairIds ids;
    bool unique = true;
    ForEachRenumbering(tree, kind, [&](int32_t oldId, int32_t eventId, int32_t newId) {
        unique = ids.emplace(std::make_pair(int64_t(oldId), int64_t(eventId)), newId).second && unique;
    });
    if (!unique) return false;
    const std::string f = Sources[kind].factTable;
    TAdoQuery triggers;
    triggers.SetConnection(&db.Connection());
    triggers.SetSQL("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '" + f + "' COLLATE NOCASE");
    triggers.Open();
    if (!triggers.Eof()) return false;
    triggers.Close();
    auto lookup = TSqliteLookupFunction::Register(session, "SbaTreePathId", std::move(ids));
    try {
        db.Connection().Execute("UPDATE " + f + " SET [Tree Path ID] = SbaTreePathId([Tree Path ID], [Event ID])");
        return true;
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
    ForEachRenumbering(tree, kind, [&](int32_t oldId, int32_t eventId, int32_t newId) {
        AppendIds(table, oldId, eventId, newId, 0, 3);
    });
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
