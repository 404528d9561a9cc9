#include "SbaConvertDimToIds.h"

#include <optional>
#include <set>
#include <unordered_set>

#include "AdoDataSet.h"
#include "DbTypes.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaTextFileTable.h"
#include "SqliteLookup.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

namespace {

void Exec(TSba_DatabaseDataModule& db, const std::string& sql) { db.Connection().Execute(sql); }

// The map table of a request as written, text -> id; none when a text stands twice or a row holds a
// NULL id (the join alone gives those rows as stored). A NULL text joins no row, so it is left out.
std::optional<TSqliteLookupFunction::TTextIds> ReadIdMap(TSba_DatabaseDataModule& db, const TConvertDimToIdsRec& q) {
    TSqliteLookupFunction::TTextIds ids;
    TAdoQuery rows;
    rows.SetConnection(&db.Connection());
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.SetSQL("SELECT " + QuoteName(q.IdColumn) + ", " + QuoteName(q.NameColumn) + " FROM " + QuoteName(q.MapTable) +
                ";");
    rows.Open();
    for (; !rows.Eof(); rows.Next()) {
        if (rows.Fields(0).IsNull()) return std::nullopt;
        if (rows.Fields(1).IsNull()) continue;
        if (!ids.emplace(rows.Fields(1).AsString(), rows.Fields(0).AsLargeInt()).second) return std::nullopt;
    }
    return ids;
}

}  // namespace

void TSba_ConvertDimToIds::AddConversion(const TConvertDimToIdsRec& request) {
    TSba_DatabaseDataModule& db = *Converter->SessionDatabase();
    if (Converter->MetadataModule()->TableExists(request.MapTable)) return;
    Requests.push_back(request);
    TSba_TextFileTable map(&db, request.MapTable);
    map.AddField(request.IdColumn, TFieldType::ftInteger, 4);
    map.AddField(request.NameColumn, TFieldType::ftString, 150);
    map.CreateTable();
    // The texts met so far, compared exactly; each new one takes the next id. Hashed: most rows
    // repeat a text.
    std::unordered_set<std::string> seen;
    int32_t next = 0;
    // The rows stream through once, in the order the table delivers them; only the distinct texts
    // are kept.
    TAdoQuery rows;
    rows.SetConnection(&db.Connection());
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.SetSQL("SELECT " + QuoteName(request.SourceColumn) + " FROM " + QuoteName(request.SourceTable) + ";");
    rows.Open();
    TAdoField& field = rows.Fields(0);
    std::string text;
    for (; !rows.Eof(); rows.Next()) {
        // A NULL text reads as the empty text and is numbered as it; Apply joins it to that row.
        text.clear();
        field.AppendString(text);
        if (!seen.insert(text).second) continue;
        map.Append();
        map.SetValue(0, Variant(next));
        map.SetValue(1, Variant(text));
        map.Post();
        ++next;
    }
    rows.Close();
    map.Commit();
}

void TSba_ConvertDimToIds::Apply() {
    TSba_DatabaseDataModule& db = *Converter->SessionDatabase();
    std::set<std::string> handled;
    for (size_t r = 0; r < Requests.size(); ++r) {
        const std::string source = Requests[r].SourceTable;
        if (handled.count(UpperCase(source))) continue;
        const std::string tmp = source + "_tmp";
        TSba_TextFileTable table(&db, tmp);
        {
            auto shape = db.Connection().ExecuteQuery("SELECT * FROM " + QuoteName(source) + " WHERE 1 = 0;");
            table.AddFieldsFromRecordset(*shape);
        }
        // Id column name -> its request.
        std::vector<std::pair<std::string, const TConvertDimToIdsRec*>> remembered;
        for (size_t k = r; k < Requests.size(); ++k) {
            const TConvertDimToIdsRec& q = Requests[k];
            if (!SameText(q.SourceTable, source)) continue;
            table.ChangeField(q.SourceColumn, q.IdColumn, 4, TFieldType::ftInteger);
            remembered.emplace_back(q.IdColumn, &q);
        }
        table.CreateTable();
        std::string inserts, selects, sources, conditions, looked;
        // On SQLite each id comes from the map in memory through a function of the connection, in
        // one pass over the rows in their order; the join is the road for the other kinds and for
        // a text the map read back lacks.
        std::vector<std::unique_ptr<TSqliteLookupFunction>> lookups;
        bool lookupRoad = TSqliteLookupFunction::Supported(db.Connection().Session());
        for (int32_t i = 0; i < table.GetFieldCount(); ++i) {
            const std::string column = table.GetFieldName(i);
            const TConvertDimToIdsRec* q = nullptr;
            for (const auto& [id, rec] : remembered)
                if (SameText(id, column)) q = rec;
            if (i) {
                inserts += ", ";
                selects += ", ";
                looked += ", ";
            }
            inserts += QuoteName(column);
            if (!q) {
                selects += QuoteName(source) + "." + QuoteName(column);
                looked += QuoteName(column);
                continue;
            }
            selects += QuoteName(q->MapTable) + "." + QuoteName(q->IdColumn);
            sources += ", " + QuoteName(q->MapTable);
            if (!conditions.empty()) conditions += " and ";
            // A NULL text joins the empty text's row, as AddConversion numbered it (the map table
            // holds every text, the empty one too, as written).
            conditions += "COALESCE(" + QuoteName(source) + "." + QuoteName(q->SourceColumn) + ", '')=" +
                          QuoteName(q->MapTable) + "." + QuoteName(q->NameColumn);
            if (!lookupRoad) continue;
            std::optional<TSqliteLookupFunction::TTextIds> ids = ReadIdMap(db, *q);
            const std::string function = "SbaTextId" + std::to_string(lookups.size());
            if (ids)
                lookups.push_back(TSqliteLookupFunction::Register(db.Connection().Session(), function, std::move(*ids)));
            lookupRoad = ids && lookups.back();
            looked += function + "(" + QuoteName(q->SourceColumn) + ")";
        }
        bool done = false;
        if (lookupRoad && !lookups.empty()) {
            try {
                Exec(db, "INSERT INTO " + QuoteName(tmp) + " (" + inserts + ") SELECT " + looked + " FROM " +
                             QuoteName(source) + " ORDER BY rowid");
                done = true;
            } catch (const EDatabaseError&) {
                bool missed = false;
                for (const auto& f : lookups) missed = missed || f->Missed();
                if (!missed) throw;
                db.Connection().ClearErrors();
            }
        }
        lookups.clear();
        if (!done) {
            std::string sql = "INSERT INTO " + QuoteName(tmp) + " (" + inserts + ") SELECT " + selects + " FROM " +
                              QuoteName(source) + sources;
            if (!conditions.empty()) sql += " WHERE " + conditions;
            Exec(db, sql);
        }
        // The rebuilt table takes the source's name: the same columns and rows as copying it back
        // under that name, without a second pass over the rows.
        if (!DropCopiedSqliteTable(db.Connection().Session(), source)) Exec(db, "DROP TABLE " + QuoteName(source));
        Exec(db, "ALTER TABLE " + QuoteName(tmp) + " RENAME TO " + QuoteName(source));
        handled.insert(UpperCase(source));
    }
    Requests.clear();
}

void TSba_ConvertVersion::ConvertDimToIdsDim(TStringList& params) {
    if (!dimToIds_) {
        auto helper = std::make_unique<TSba_ConvertDimToIds>(this);
        dimToIds_ = helper.get();
        ownedComponents_.push_back(std::move(helper));
    }
    if (params.Count() != 5) return;
    TConvertDimToIdsRec request;
    request.SourceTable = params[0];
    request.SourceColumn = params[1];
    request.MapTable = params[2];
    request.IdColumn = params[3];
    request.NameColumn = params[4];
    dimToIds_->AddConversion(request);
}

void TSba_ConvertVersion::ApplyConvertDimToIdsDim(TStringList&) {
    if (dimToIds_) dimToIds_->Apply();
}

void TSba_ConvertVersion::CopyTableFromLoaderDB(TStringList& params) {
    if (params.Count() != 1) return;
    const std::string name = params[0];
    if (!TemplateDatabase() || !TemplateDatabase()->Connection().Connected())
        throw Exception("The template database is not open");
    TAdoTable source;
    source.SetConnection(&TemplateDatabase()->Connection());
    source.SetTableName(name);
    source.Open();
    TSba_TextFileTable target(sessionDatabase_.get(), name);
    target.AddFieldsFromRecordset(source);
    target.CreateTable();
    for (; !source.Eof(); source.Next()) {
        target.Append();
        for (int i = 0; i < source.FieldCount(); ++i) target.SetValue(i, source.Fields(i).Value());
        target.Post();
    }
    source.Close();
    target.Commit();
}

}  // namespace sba
