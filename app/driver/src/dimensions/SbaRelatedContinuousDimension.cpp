/*
 * Keeps a list of named Min/Max ranges belonging to the values of BaseDimension, and fills it from
 * another dimension, a flat text list or the database. Each of these ways adds its records one at
 * a time through AddRecord. SetValues takes the text list and has names that were split at the
 * delimiter repaired before anything is added. A database load tries a one-pass scan first and
 * falls back to a query. Neither SetValues nor the database load clears earlier records itself.
 */
#include "SbaRelatedContinuousDimension.h"

#include "SbaConstants.h"
#include "SbaMetadataDataModule.h"
#include "StrAppender.h"

namespace sba {

TSba_RelatedContinuousDimension::TSba_RelatedContinuousDimension(const std::string& name,
                                                                 const std::string& tableName,
                                                                 TSba_MetadataDataModule* module)
    : TSba_Dimension(name, tableName, module) {
    Grow();
}

std::unique_ptr<TSba_RelatedContinuousDimension> TSba_RelatedContinuousDimension::CreateFromIni(
    TCustomIniFile& ini, const std::string& section, TSba_MetadataDataModule* module) {
    // The one-argument constructor is protected, so std::make_unique could not call it.
    std::unique_ptr<TSba_RelatedContinuousDimension> d(new TSba_RelatedContinuousDimension(module));
    d->LoadFromIni(ini, section);
    return d;
}

std::unique_ptr<TSba_RelatedContinuousDimension> TSba_RelatedContinuousDimension::CreateCopyOf(
    const TSba_RelatedContinuousDimension& source, bool full) {
    auto d = std::make_unique<TSba_RelatedContinuousDimension>(source.Dimension, source.DimensionTableName,
                                                               source.MetadataModule());
    if (full)
        d->Assign(source);
    else
        d->AssignDefinition(source);
    return d;
}

std::unique_ptr<TSba_Dimension> TSba_RelatedContinuousDimension::CreateCopy(bool full) const {
    return CreateCopyOf(*this, full);
}

void TSba_RelatedContinuousDimension::AssignDefinition(const TSba_Dimension& source) {
    TSba_Dimension::AssignDefinition(source);
    // A source of another class leaves BaseDimension as it was.
    if (const auto* other = dynamic_cast<const TSba_RelatedContinuousDimension*>(&source))
        BaseDimension = other->BaseDimension;
}

void TSba_RelatedContinuousDimension::Assign(const TSba_Dimension& source) {
    if (&source == this) return;
    TSba_Dimension::Assign(source);
    const auto* other = dynamic_cast<const TSba_RelatedContinuousDimension*>(&source);
    if (!other) return;
    // Only the first NumValues records are in use; the rest of records_ is spare room.
    for (int32_t i = 0; i < other->NumValues; ++i) AddRecord(other->records_[static_cast<size_t>(i)]);
}

void TSba_RelatedContinuousDimension::Grow() {
    // Capacity and records_ must keep the same size, because AddRecord indexes its slot without a
    // further check.
    Capacity += 50;
    records_.resize(static_cast<size_t>(Capacity));
}

void TSba_RelatedContinuousDimension::GetValueRecord(int32_t index, TRelatedContinuousDimensionValue& value) const {
    value = ValidIndex(index) ? records_[static_cast<size_t>(index)] : TRelatedContinuousDimensionValue{};
}

void TSba_RelatedContinuousDimension::AddRecord(const TRelatedContinuousDimensionValue& value) {
    const int32_t index = NextValueIndex();
    records_[static_cast<size_t>(index)] = value;
}

void TSba_RelatedContinuousDimension::SetRecord(int32_t index, const TRelatedContinuousDimensionValue& value) {
    if (ValidIndex(index)) records_[static_cast<size_t>(index)] = value;
}

void TSba_RelatedContinuousDimension::GetLargestRange(TRelatedContinuousDimensionValue& value) const {
    value.Max = 0;
    // The strict comparison keeps the earlier record on a tie: Max values 5, 9, 9 give the second
    // record.
    for (int32_t i = 0; i < NumValues; ++i)
        if (records_[static_cast<size_t>(i)].Max > value.Max) value = records_[static_cast<size_t>(i)];
}

// ---- Ini sections

void TSba_RelatedContinuousDimension::SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool) {
    ini.WriteString(section, "DimensionType", DimensionKindNames[6]);
    TStrAppender values(true, DimensionValuesDelimiter());
    // Each record is written as Min, Max, Name; SetValues reads the items back in that order,
    // three to a record.
    for (int32_t i = 0; i < NumValues; ++i) {
        const TRelatedContinuousDimensionValue& r = records_[static_cast<size_t>(i)];
        values.AppendPair(DimensionFloatText(r.Min), DimensionFloatText(r.Max));
        values.Append(r.Name);
    }
    ini.WriteString(section, "Values", values.GetText());
    ini.WriteString(section, "BaseDimension", BaseDimension);
}

void TSba_RelatedContinuousDimension::LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) {
    BaseDimension = ini.ReadString(section, "BaseDimension", "");
}

// Joins the pieces of a name until the result is a known base value. With base values "a,b" and
// "c", the items 1, 5, a, b, 2, 7, c become 1, 5, "a,b", 2, 7, c: at position 2 "a" is unknown and
// takes in "b", and position 5 then already holds "c". A name that never matches takes in all the
// items after it.
bool TSba_RelatedContinuousDimension::RepairNames(TStringList& list) const {
    TSba_MetadataDataModule* md = MetadataModule();
    if (list.Count() < 3 || !md) return false;
    TMatrix rows;
    try {
        md->GetBaseDimensionValues(DimensionTableName, BaseDimension, rows);
    } catch (const std::exception&) {
        // A failed query counts as no repair, which SetValues turns into its format exception.
        return false;
    }
    TStringList baseValues;
    for (const auto& row : rows)
        if (!row.empty()) baseValues.Add(row[0]);
    // Without base values every name would look broken and swallow the rest of the list.
    if (baseValues.Count() == 0) return false;
    for (int i = 2; i < list.Count(); i += 3) {
        while (baseValues.IndexOf(list[i]) < 0 && i + 1 < list.Count()) {
            list.SetString(i, list[i] + "," + list[i + 1]);
            list.Delete(i + 1);
        }
    }
    return true;
}

void TSba_RelatedContinuousDimension::SetValues(TStringList& list, bool& converted) {
    // Whole records make the count a multiple of 3; a remainder shows that the list does not
    // divide into records.
    if (list.Count() % 3 != 0) {
        if (!RepairNames(list)) throw EIniFileException("Dimension Values not formatted correctly");
        converted = true;
    }
    for (int i = 0; i + 2 < list.Count(); i += 3)
        AddRecord(list[i + 2], DimensionTextFloat(list[i]), DimensionTextFloat(list[i + 1]));
}

// ---- Values from the database

void TSba_RelatedContinuousDimension::LoadValuesFromDB(const std::string& mainTable, const std::string& condition,
                                                       bool) {
    LoadRecordsFromDB(mainTable, condition);
}

bool TSba_RelatedContinuousDimension::LoadRecordsFromDB(const std::string& mainTable, const std::string& condition,
                                                        bool mainRowsOnly, int64_t aboveRowId) {
    TSba_MetadataDataModule* md = MetadataModule();
    if (!md) return false;
    // The statement's grouping by the join column, done in one pass over the rows where it applies.
    std::vector<TRelatedContinuousDimensionValue> ranges;
    // The scan may stand in for the statement only when the condition is empty or limited to the
    // main table. AboveRowId reaches the scan alone; the query below selects by the condition
    // text.
    if ((condition.empty() || mainRowsOnly) &&
        md->ScanDimensionRanges(mainTable, Dimension, condition, BaseDimension, ranges, aboveRowId)) {
        for (const TRelatedContinuousDimensionValue& r : ranges) AddRecord(r.Name, r.Min, r.Max);
        return true;
    }
    // Read also while SQL errors are hidden: hiding them only hides the dialog.
    const bool opened =
        md->OpenDimensionValues(mainTable, DimensionTableName, Dimension, 6, condition, BaseDimension, mainRowsOnly);
    if (opened) {
        TAdoDataSet& rs = md->MetaDataQuery();
        for (; rs.Active() && !rs.Eof(); rs.Next())
            AddRecord(rs.FieldByName("Group_By").AsString(), rs.FieldByName("Minimum").AsFloat(),
                      rs.FieldByName("Maximun").AsFloat());
    }
    // Closed on failure too, since the query object belongs to the module and outlives this call.
    md->MetaDataQuery().Close();
    return opened;
}

}  // namespace sba
