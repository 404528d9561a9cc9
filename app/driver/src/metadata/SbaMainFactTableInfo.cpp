/*
 * Holds the dimensions of one fact table with the values they can take, read from the database
 * catalogue or a saved ini cache, or merged from an earlier object and newly added rows. The
 * catalogue load can leave "End Time" and "Value" open; LoadEndTimeRange and LoadValueDimension or
 * MergeValueDimension complete them afterwards. List order matters where a related dimension
 * depends on its base. "Value" may describe imported ranges while rowValues_ keeps those of the
 * table's rows, from which a later merge starts.
 */
#include "SbaMainFactTableInfo.h"

#include <algorithm>
#include <map>

#include "AdoDataSet.h"
#include "SbaConstants.h"
#include "SbaContinuousDimension.h"
#include "SbaDiscreteDimension.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaRCDimensionData.h"
#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"

namespace sba {

namespace {

struct TCatalogueRow {
    std::string TableName;
    std::string FieldName;
    std::string DimensionType;
    std::string RelatedDimension;
};

// The dimension that a catalogue row describes.
std::unique_ptr<TSba_Dimension> MakeCatalogueDimension(const TCatalogueRow& row, TSba_MetadataDataModule* module) {
    const std::string& kind = row.DimensionType;
    // The text "nil" in this column means that there is no related dimension.
    const std::string& related = row.RelatedDimension;
    if (kind == "disc_ids") {
        auto d = std::make_unique<TSba_IdsDimension>(row.FieldName, row.TableName, module);
        if (related != "nil") d->SetTableBased(related);
        return d;
    }
    // This test must precede the next one, which would accept the same kind and lose the base
    // dimension.
    if (kind == "continuous" && related != "nil") {
        auto d = std::make_unique<TSba_RelatedContinuousDimension>(row.FieldName, row.TableName, module);
        d->SetBaseDimension(related);
        return d;
    }
    if (kind == "continuous" || kind == "cont_num") {
        auto d = std::make_unique<TSba_ContinuousDimension>(row.FieldName, row.TableName, module);
        if (kind == "cont_num") d->IsContinuous = false;
        return d;
    }
    // Kinds not matched above become discrete, so an unknown kind from the catalogue is not an
    // error, unlike in ReadCacheDimension.
    auto d = std::make_unique<TSba_DiscreteDimension>(row.FieldName, row.TableName, module);
    if (kind == "disc_num") d->IsNumber = true;
    if (kind == "seq_disc") d->Sequential = true;
    return d;
}

// The dimension of a cache section, by its DimensionType.
std::unique_ptr<TSba_Dimension> ReadCacheDimension(TCustomIniFile& ini, const std::string& section,
                                                   TSba_MetadataDataModule* module) {
    const std::string kind = ini.ReadString(section, "DimensionType", DimensionKindNames[0]);
    if (kind == "Discrete" || kind == "DiscreteNumber" || kind == "Sequential") {
        auto d = TSba_DiscreteDimension::CreateFromIni(ini, section, module);
        if (kind == "DiscreteNumber") d->IsNumber = true;
        if (kind == "Sequential") d->Sequential = true;
        return d;
    }
    if (kind == "IdsDimension") return TSba_IdsDimension::CreateFromIni(ini, section, module);
    if (kind == "Continuous" || kind == "ContinuousNumber") {
        auto d = TSba_ContinuousDimension::CreateFromIni(ini, section, module);
        // Set for both kinds: a section without values would otherwise read back as a number kind.
        d->IsContinuous = kind == "Continuous";
        return d;
    }
    if (kind == "RelatedContinuous") return TSba_RelatedContinuousDimension::CreateFromIni(ini, section, module);
    throw EIniFileException("Unknown dimension type \"" + kind + "\" in section [" + section + "]");
}

// Table Event_meter and index 2 give Event_meter_Dim2. Saving and reading both build the name
// here; with a changed pattern, sections saved before would no longer be found.
std::string DimensionSection(const std::string& tableName, int32_t index) {
    return tableName + "_Dim" + IntToStr(index);
}

std::string RowValuesSection(const std::string& tableName) { return tableName + "_RowValues"; }

}  // namespace

TSba_MainFactTableInfo::TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, std::string tableName)
    : tableName_(std::move(tableName)), metadataModule_(metadataModule) {}

TSba_MainFactTableInfo::TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, const std::string& tableName,
                                               bool loadEndTime)
    : TSba_MainFactTableInfo(metadataModule, tableName) {
    LoadFromCatalogue(loadEndTime, nullptr);
}

TSba_MainFactTableInfo::TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, const std::string& tableName,
                                               bool loadEndTime, const TMergeSource& merge)
    : TSba_MainFactTableInfo(metadataModule, tableName) {
    // Without a previous object or a condition for the added rows there is nothing to merge, and
    // the values are loaded in full.
    LoadFromCatalogue(loadEndTime, merge.Previous && !merge.AddedRows.empty() ? &merge : nullptr);
}

TSba_MainFactTableInfo::~TSba_MainFactTableInfo() = default;

void TSba_MainFactTableInfo::LoadFromCatalogue(bool loadEndTime, const TMergeSource* merge) {
    if (!metadataModule_) return;
    // The rows are read first: loading values reuses the catalogue query.
    std::vector<TCatalogueRow> rows;
    metadataModule_->OpenFactTableDimensions(tableName_);
    TAdoDataSet& query = metadataModule_->MetaDataQuery();
    for (; query.Active() && !query.Eof() && static_cast<int32_t>(rows.size()) < MaxDimensions; query.Next())
        rows.push_back({query.Fields(0).AsString(), query.Fields(1).AsString(), query.Fields(2).AsString(),
                        query.Fields(3).AsString()});
    query.Close();
    // Hidden SQL errors only hide the dialog: the table still gets its dimensions.
    const bool eventMeter = SameText(tableName_, "Event_meter");
    for (const TCatalogueRow& row : rows) {
        std::unique_ptr<TSba_Dimension> d = MakeCatalogueDimension(row, metadataModule_);
        const std::string& name = d->Dimension;
        const bool endTime = name == "End Time";
        // These dimensions are kept although they have no values yet. Any other dimension is
        // loaded at once and dropped when the load yields nothing for it.
        if (!endTime && name != "Value" && !(eventMeter && name == "Father ID")) {
            LoadDimensionValues(*d, merge);
            if (d->IsEmpty()) continue;
        }
        if (endTime && loadEndTime) d->LoadValuesFromDB(tableName_, "", true);
        dims_.push_back(std::move(d));
    }
    MoveOneBaseAhead();
    metadataModule_->MetaDataQuery().Close();
}

void TSba_MainFactTableInfo::LoadDimensionValues(TSba_Dimension& d, const TMergeSource* merge) {
    // Only the ranges of the table's own columns are read from its rows; the other dimensions read
    // the tables joined to it.
    auto* range = dynamic_cast<TSba_ContinuousDimension*>(&d);
    // A range can be widened by the added rows alone when the earlier object has the same
    // dimension on the same table. If MergeRangeFromDB declines, the full load below takes over.
    if (merge && range && SameText(d.DimensionTableName, tableName_)) {
        const auto* before = dynamic_cast<const TSba_ContinuousDimension*>(merge->Previous->FindDimension(d.Dimension));
        if (before && SameText(before->DimensionTableName, d.DimensionTableName) &&
            range->MergeRangeFromDB(*before, merge->PreviousHadRows, tableName_, merge->AddedRows))
            return;
    }
    d.LoadValuesFromDB(tableName_, "", true);
}

// Swaps the first related dimension that stands before its base with that base and stops there: R,
// X, B with R based on B becomes B, X, R. TSba_GraphMetaDataInfo::Build fills dimensions in list
// order and needs the base's values when it reaches the related one.
void TSba_MainFactTableInfo::MoveOneBaseAhead() {
    for (size_t i = 0; i < dims_.size(); ++i) {
        if (!dynamic_cast<TSba_RelatedContinuousDimension*>(dims_[i].get())) continue;
        const std::string base = dims_[i]->GetBaseDimension();
        for (size_t j = 0; j < dims_.size(); ++j) {
            if (dims_[j]->Dimension != base) continue;
            if (j > i) {
                std::swap(dims_[i], dims_[j]);
                return;
            }
            break;
        }
    }
}

std::unique_ptr<TSba_MainFactTableInfo> TSba_MainFactTableInfo::CreateFromIni(TCustomIniFile& ini,
                                                                              const std::string& section,
                                                                              TSba_MetadataDataModule* metadataModule) {
    std::unique_ptr<TSba_MainFactTableInfo> t(
        new TSba_MainFactTableInfo(metadataModule, ini.ReadString(section, "FactTableName", "")));
    // A missing count gives -1, so the loop does not run; a count above MaxDimensions is cut to
    // it.
    const int32_t n = std::min(ini.ReadInteger(section, "DimensionCount", -1), MaxDimensions);
    for (int32_t j = 0; j < n; ++j) {
        std::unique_ptr<TSba_Dimension> d = ReadCacheDimension(ini, DimensionSection(t->tableName_, j), metadataModule);
        d->SetMetadataModule(metadataModule);
        t->dims_.push_back(std::move(d));
    }
    t->keepsRowValues_ = ini.ReadBool(section, "KeepsRowValues", false);
    // The flag can be set without a section, because SaveToIni writes none when the rows had no
    // values; rowValues_ then stays null.
    if (t->keepsRowValues_ && ini.SectionExists(RowValuesSection(t->tableName_))) {
        t->rowValues_ = ReadCacheDimension(ini, RowValuesSection(t->tableName_), metadataModule);
        t->rowValues_->SetMetadataModule(metadataModule);
    }
    t->fromCache_ = true;
    return t;
}

std::string TSba_MainFactTableInfo::CacheMismatch() const {
    // A catalogue that cannot be read makes no claim: the opening's own reads of it tell.
    if (!metadataModule_ || !metadataModule_->OpenFactTableDimensions(tableName_, false)) return "";
    std::vector<TCatalogueRow> rows;
    TAdoDataSet& query = metadataModule_->MetaDataQuery();
    for (; query.Active() && !query.Eof(); query.Next())
        rows.push_back({query.Fields(0).AsString(), query.Fields(1).AsString(), "", ""});
    query.Close();
    // The check goes one way: a catalogue entry absent from the cache is no mismatch, since
    // loading drops dimensions without values. The first cached dimension that is not listed ends
    // the search, and an empty result means that none was found.
    for (int32_t j = 0; j < Count(); ++j) {
        const TSba_Dimension& d = *dims_[static_cast<size_t>(j)];
        const bool listed = std::any_of(rows.begin(), rows.end(), [&d](const TCatalogueRow& row) {
            return SameText(row.FieldName, d.Dimension) && SameText(row.TableName, d.DimensionTableName);
        });
        if (!listed)
            return "[" + DimensionSection(tableName_, j) + "] Dimension=" + d.Dimension + " (table " +
                   d.DimensionTableName + ") is no dimension of " + tableName_ + " in the database";
    }
    return "";
}

void TSba_MainFactTableInfo::SaveToIni(TCustomIniFile& ini, const std::string& section) {
    ini.WriteString(section, "FactTableName", tableName_);
    ini.WriteInteger(section, "DimensionCount", Count());
    for (int32_t j = 0; j < Count(); ++j) dims_[static_cast<size_t>(j)]->SaveToIni(ini, DimensionSection(tableName_, j), true);
    ini.WriteBool(section, "KeepsRowValues", keepsRowValues_);
    // Erased first, so that row values from an earlier save do not survive when there are none
    // now.
    ini.EraseSection(RowValuesSection(tableName_));
    if (keepsRowValues_ && rowValues_) rowValues_->SaveToIni(ini, RowValuesSection(tableName_), true);
}

// With keepsRowValues_ set, null means that the table's rows gave no values. Falling back to
// "Value" there would pass off imported ranges as those of the rows.
const TSba_Dimension* TSba_MainFactTableInfo::RowValues() const {
    return keepsRowValues_ ? rowValues_.get() : FindDimension("Value");
}

// ---- Dimensions

TSba_Dimension* TSba_MainFactTableInfo::FindDimension(const std::string& name) const {
    const std::string upper = UpperCase(name);
    for (const auto& d : dims_)
        if (UpperCase(d->Dimension) == upper) return d.get();
    return nullptr;
}

TSba_Dimension* TSba_MainFactTableInfo::GetDimension(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return dims_[static_cast<size_t>(index)].get();
}

void TSba_MainFactTableInfo::RemoveDimension(const std::string& name) {
    const std::string upper = UpperCase(name);
    for (size_t i = 0; i < dims_.size(); ++i) {
        if (UpperCase(dims_[i]->Dimension) != upper) continue;
        // The last dimension fills the gap, so the order changes: A, B, C, D without B becomes A,
        // D, C. The removed object is destroyed, and pointers to it from FindDimension are invalid
        // afterwards.
        dims_[i] = std::move(dims_.back());
        dims_.pop_back();
        return;
    }
}

// Reduces a related dimension to the base values given, with one record per value that spans the
// ranges found for it. Null tells that the name is not a related dimension of this table.
std::unique_ptr<TSba_RelatedContinuousDimension> TSba_MainFactTableInfo::CreateMergedRelatedDimension(
    const std::string& name, const TSba_Dimension& baseValues) const {
    const auto* source = dynamic_cast<const TSba_RelatedContinuousDimension*>(FindDimension(name));
    if (!source) return nullptr;
    auto merged = std::make_unique<TSba_RelatedContinuousDimension>(source->Dimension, source->DimensionTableName,
                                                                    source->MetadataModule());
    merged->SetBaseDimension(source->GetBaseDimension());
    // Base value (upper case) -> its record in the result, -1 while it has none.
    std::map<std::string, int32_t> slots;
    for (int32_t i = 0; i < baseValues.NumValues; ++i) {
        std::string text;
        baseValues.GetValueText(i, text);
        slots.emplace(UpperCase(text), -1);
    }
    // The source is walked from its end, and the first hit for a base value opens its record. With
    // A 0 to 5, B 2 to 3, A 4 to 9 and A as the sole base value, A 4 to 9 is added, B is skipped
    // and the first A widens the record to 0 to 9.
    for (int32_t i = source->NumValues - 1; i >= 0; --i) {
        TRelatedContinuousDimensionValue record;
        source->GetValueRecord(i, record);
        auto slot = slots.find(UpperCase(record.Name));
        if (slot == slots.end()) continue;
        if (slot->second < 0) {
            merged->AddRecord(record);
            slot->second = merged->NumValues - 1;
            continue;
        }
        TRelatedContinuousDimensionValue held;
        merged->GetValueRecord(slot->second, held);
        held.Min = std::min(held.Min, record.Min);
        held.Max = std::max(held.Max, record.Max);
        merged->SetRecord(slot->second, held);
    }
    return merged;
}

// ---- Values loaded after construction

bool TSba_MainFactTableInfo::LoadEndTimeRange(int32_t start, int32_t end) {
    TSba_Dimension* d = FindDimension("End Time");
    if (!d) return true;
    // A Monitor_meter range read from the cache is kept as it is, whatever start and end say.
    if (fromCache_ && !d->IsEmpty() && SameText(tableName_, "Monitor_meter")) return true;
    d->ClearValues();
    // With end -1 the range is read from the database and the answer is false; otherwise start and
    // end are taken as given, so 0 and 3600 make the range 0 to 3600.
    if (end != -1) {
        d->AddRange(static_cast<double>(start), static_cast<double>(end));
        return true;
    }
    d->LoadValuesFromDB(d->DimensionTableName, "", true);
    return false;
}

bool TSba_MainFactTableInfo::LoadValueDimension(const TSba_RCDimensionData* holder, bool keepRowValues) {
    TSba_Dimension* result = FindDimension("Result Name");
    if (!result) throw EAssertionFailed("Result Dimension missing.", __FILE__, __LINE__);
    // Ranges collected during an import describe a single result only.
    if (result->GetCount() >= 2) holder = nullptr;
    TSba_Dimension* value = FindDimension("Value");
    if (!value || !value->IsEmpty()) return true;
    // False tells that "Value" itself was read from the database; the separate read for rowValues_
    // does not change the answer.
    bool answer = true;
    value->ClearValues();
    if (holder) {
        if (keepRowValues) {
            // The imported ranges go into "Value", so what the rows hold is loaded into a copy for
            // a later MergeValueDimension.
            rowValues_ = value->CreateCopy(false);
            rowValues_->LoadValuesFromDB(rowValues_->DimensionTableName, "", true);
            if (rowValues_->IsEmpty()) rowValues_.reset();
            keepsRowValues_ = true;
        }
        // For this table the holder's records are not taken, which leaves "Value" empty and has it
        // removed below. For other tables, records named NV are left out.
        if (!SameText(tableName_, "BREAKDOWN_METER"))
            for (int32_t i = 0; i < holder->RecordCount(); ++i)
                if (holder->Record(i).Name != "NV") value->AddRecord(holder->Record(i));
    } else {
        value->LoadValuesFromDB(value->DimensionTableName, "", true);
        answer = false;
    }
    if (value->IsEmpty()) RemoveDimension("Value");
    return answer;
}

// Brings "Value" up to date from the previous object's row values and the added rows, instead of
// loading the table in full. False means that the merge was not possible and the values still have
// to be loaded; in the related case this object is then unchanged.
bool TSba_MainFactTableInfo::MergeValueDimension(const TSba_MainFactTableInfo& previous,
                                                 const std::string& addedRows, bool previousHadRows,
                                                 int64_t addedAboveRowId) {
    if (!FindDimension("Result Name")) throw EAssertionFailed("Result Dimension missing.", __FILE__, __LINE__);
    TSba_Dimension* found = FindDimension("Value");
    if (!found || !found->IsEmpty()) return true;
    // One range over the whole table (no base dimension).
    if (auto* range = dynamic_cast<TSba_ContinuousDimension*>(found)) {
        const auto* before = dynamic_cast<const TSba_ContinuousDimension*>(previous.RowValues());
        if (!before || !range->MergeRangeFromDB(*before, previousHadRows, range->DimensionTableName, addedRows))
            return false;
        if (range->IsEmpty()) RemoveDimension("Value");
        return true;
    }
    auto* value = dynamic_cast<TSba_RelatedContinuousDimension*>(found);
    // Without a base dimension the values are one range over the whole table: nothing to merge by.
    if (!value || value->BaseDimension.empty() || addedRows.empty()) return false;
    // A table without rows before had its "Value" removed.
    const TSba_Dimension* held = previous.RowValues();
    const auto* before = dynamic_cast<const TSba_RelatedContinuousDimension*>(held);
    // Having no held values is acceptable and starts from an empty list; values of another kind or
    // with another base cannot be combined by name.
    if (held && (!before || before->BaseDimension != value->BaseDimension)) return false;

    std::vector<TRelatedContinuousDimensionValue> records;
    std::map<std::string, size_t> byName;
    for (int32_t i = 0; before && i < before->NumValues; ++i) {
        TRelatedContinuousDimensionValue record;
        before->GetValueRecord(i, record);
        // A name that occurs twice would leave it open which record an added range belongs to.
        if (!byName.emplace(record.Name, records.size()).second) return false;
        records.push_back(record);
    }
    TSba_RelatedContinuousDimension added(value->Dimension, value->DimensionTableName, metadataModule_);
    added.BaseDimension = value->BaseDimension;
    bool newNames = false;
    try {
        if (!added.LoadRecordsFromDB(value->DimensionTableName, addedRows, true, addedAboveRowId)) return false;
    } catch (const std::exception&) {
        return false;
    }
    for (int32_t i = 0; i < added.NumValues; ++i) {
        TRelatedContinuousDimensionValue record;
        added.GetValueRecord(i, record);
        // The stored position is the one the new record gets from push_back. For a known name the
        // range is widened: 2 to 8 and 5 to 11 make 2 to 11.
        auto [slot, inserted] = byName.emplace(record.Name, records.size());
        if (inserted) {
            records.push_back(record);
            newNames = true;
            continue;
        }
        TRelatedContinuousDimensionValue& r = records[slot->second];
        r.Min = std::min(r.Min, record.Min);
        r.Max = std::max(r.Max, record.Max);
    }
    // If just known ranges were widened, the previous order stands and this query is saved.
    if (newNames) {
        // The load lists the base values in the database's order of them (its collation).
        TMatrix ordered;
        try {
            metadataModule_->GetBaseDimensionValues(tableName_, value->BaseDimension, ordered, true);
        } catch (const std::exception&) {
            return false;
        }
        std::map<std::string, size_t> rank;
        for (const auto& row : ordered)
            if (!row.empty()) rank.emplace(row[0], rank.size());
        // Each record needs a rank before the sort, because rank.at throws for a missing name.
        for (const auto& r : records)
            if (rank.find(r.Name) == rank.end()) return false;
        // A and C followed by the new B, with the database order A, B, C, have the ranks 0, 2 and
        // 1 and end as A, B, C.
        std::stable_sort(records.begin(), records.end(),
                         [&rank](const TRelatedContinuousDimensionValue& a, const TRelatedContinuousDimensionValue& b) {
                             return rank.at(a.Name) < rank.at(b.Name);
                         });
    }
    // The object's own values are replaced only here, after the last point at which the merge can
    // give up.
    value->ClearValues();
    for (const auto& r : records) value->AddRecord(r);
    if (value->IsEmpty()) RemoveDimension("Value");
    return true;
}

}  // namespace sba
