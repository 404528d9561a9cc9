/*
 * Reads a dimension's values from the catalogue, either from a notification record or row by row
 * from a record set. The row reader takes the catalogue's cached set or runs a query on its shared
 * MetaDataQuery, then feeds both through one loop into the caller's callback.
 */
#include "SbaDimensionValueRows.h"

#include "AdoDataSet.h"
#include "SbaDimension.h"
#include "SbaMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {

bool ReadDimensionNotification(TSba_MetadataDataModule* md, const TSba_Dimension& dimension, TDBNotificationRec& rec) {
    if (!md) return false;
    rec = TDBNotificationRec{};
    rec.PropertyName = dimension.Dimension;
    if (!md->ReadNotification(rec, true)) return false;
    // A false result can still leave rec filled in, so callers must test the result before using
    // it.
    return rec.AddInfo == dimension.DimensionTableName || rec.AddInfo == "*";
}

void ReadDimensionValueRows(TSba_MetadataDataModule& md, const TSba_Dimension& dimension, const std::string& mainTable,
                            int kind, const std::string& condition, bool useCache,
                            const std::function<void(const std::string& value, bool isNull)>& add,
                            const std::string& dimTable) {
    const std::string& table = dimTable.empty() ? dimension.DimensionTableName : dimTable;
    TAdoDataSet* rs = nullptr;
    int column = 0;
    if (useCache) {
        rs = md.GetCachedDimensionValues(mainTable, table, dimension.Dimension, kind, condition, "");
        if (!rs) return;
        column = -1;
        for (int i = 0; i < rs->FieldCount(); ++i)
            if (SameText(rs->Fields(i).FieldName(), dimension.Dimension)) column = i;
        if (column < 0) return;
    } else {
        md.OpenDimensionValues(mainTable, table, dimension.Dimension, kind, condition, "");
        rs = &md.MetaDataQuery();
    }
    if (rs->Active()) {
        // A cached set may still stand where an earlier reader left it.
        if (!rs->Bof()) rs->First();
        bool first = true;
        std::string previous;
        for (; !rs->Eof(); rs->Next()) {
            TAdoField& field = rs->Fields(column);
            const std::string value = field.AsString();
            // Compares neighbours only: A, A, B, A yields A, B, A. The first flag keeps a leading
            // empty text from matching the initial empty previous.
            if (!first && value == previous) continue;
            first = false;
            previous = value;
            add(value, field.IsNull());
        }
    }
    if (!useCache) md.MetaDataQuery().Close();
}

}  // namespace sba
