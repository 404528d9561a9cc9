/*
 * Works out which dimensions and values one graph can offer. Build copies the fact table's
 * dimensions without values, fills them under the filter's conditions, takes out negated values,
 * renames columns to the group's names and finally moves dimensions with too little choice to the
 * single-value list. The order matters: queries and filter matching use the database's column
 * names, so renaming follows them, and the last pass judges the value counts that the earlier ones
 * leave.
 */
#include "SbaGraphMetaDataInfo.h"

#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaMainFactTableInfo.h"
#include "SbaMetaDataIni.h"
#include "SbaNamesMap.h"
#include "SbaRelatedContinuousDimension.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

bool IsRelated(const TSba_Dimension* d) { return dynamic_cast<const TSba_RelatedContinuousDimension*>(d) != nullptr; }

void SetSingleValue(TSba_Dimension* d, const std::string& value) {
    if (!d) return;
    d->ClearValues();
    d->AddValue(value);
}

// The value texts of a dimension, in order.
TStringList ValueTexts(const TSba_Dimension& d) {
    TStringList list;
    for (int32_t i = 0; i < d.NumValues; ++i) {
        std::string text;
        d.GetValueText(i, text);
        list.Add(text);
    }
    return list;
}

}  // namespace

void TSba_GraphMetaDataInfo::Clear() {
    TSba_DimensionMetaDataInfo::Clear();
    MainFactTableName.clear();
}

void TSba_GraphMetaDataInfo::Assign(const TPersistent& source) {
    TSba_DimensionMetaDataInfo::Assign(source);
    if (const auto* graph = dynamic_cast<const TSba_GraphMetaDataInfo*>(&source))
        MainFactTableName = graph->MainFactTableName;
}

void TSba_GraphMetaDataInfo::Build(const TSba_MainFactTableInfo* mainFact, TSba_FilterData& filter,
                                   const TSba_NamesMap* namesMap, const std::string& section,
                                   const std::string& hiddenFunctions) {
    Clear();
    const TCustomIniFile& ini = *GetChartGroupsIni();
    Functions.LoadFromIni(ini, section + "_DimeFunc", hiddenFunctions);
    ReadMetaDataList(ini, section, "RawDataDimes", RawDataDimes);
    ReadMetaDataList(ini, MetaDataGroupsSection, "DimsDontShowOneValue", DimsDontShowOneValue);
    // Functions and raw-data names are loaded by now and remain, even without a fact table.
    if (!mainFact) return;
    MainFactTableName = mainFact->TableName();

    for (int32_t i = 0; i < mainFact->Count(); ++i) {
        const TSba_Dimension* d = mainFact->GetDimension(i);
        if (!d || (namesMap && namesMap->IsHiddenName(d->Dimension))) continue;
        // Just the dimension's description is wanted here; the next pass supplies the values.
        AddDimensionCopy(*d)->ClearValues();
    }

    // Each dimension takes the values that the filter's conditions on its own table leave.
    int32_t removed = -1;
    for (int32_t i = 0; i < DimensionCount(); ++i) {
        TSba_Dimension* d = GetDimension(i);
        std::string baseTable = d->DimensionTableName;
        TSba_Dimension* base = nullptr;
        // A related dimension is filtered through its base, so the conditions are matched against
        // the base's table instead of its own.
        if (IsRelated(d)) {
            for (int32_t j = 0; j < DimensionCount() && !base; ++j)
                if (GetDimension(j)->Dimension == d->GetBaseDimension()) base = GetDimension(j);
            if (!base) {
                removed = i;
                continue;
            }
            baseTable = base->DimensionTableName;
        }
        std::string condition;
        for (int32_t k = 0; k < filter.GetDimensionCount(); ++k) {
            TSba_Dimension* f = filter.GetDimension(k);
            // A dimension's own filter is skipped, so that filtering on it does not narrow its
            // choice at this point. Conditions on the fact table or on a table other than
            // baseTable are skipped too. Two remaining terms a and b become "a and b".
            if (f->Dimension == d->Dimension || f->DimensionTableName == mainFact->TableName() ||
                !SameText(f->DimensionTableName, baseTable))
                continue;
            const std::string term = f->GetCondition(false, true).Condition;
            if (term.empty()) continue;
            if (!condition.empty()) condition += " and ";
            condition += term;
        }
        if (namesMap) condition = namesMap->ExpandMacros(condition);

        if (condition.empty()) {
            // Without conditions the values that the fact table already holds are reused instead
            // of being loaded again.
            if (const TSba_Dimension* all = mainFact->FindDimension(d->Dimension)) d->Assign(*all);
        } else if (IsRelated(d)) {
            // The merge takes the values base has at this moment, so base must stand earlier in
            // the list. Narrowing "Event Name" first limits the related ranges to that one event
            // when it is the base.
            if (!filter.SingleValue.empty()) SetSingleValue(FindDimension("Event Name"), filter.SingleValue);
            if (auto merged = mainFact->CreateMergedRelatedDimension(d->Dimension, *base)) d->Assign(*merged);
        } else if (d->Dimension != "End Time") {
            // "End Time" under a condition is left without values and so ends among the
            // single-value dimensions.
            d->LoadValuesFromDB(mainFact->TableName(), condition, true);
        }
    }
    // Done again because the loop may have given "Event Name" its full values after the earlier
    // narrowing, or may not have narrowed it at all.
    if (!filter.SingleValue.empty()) SetSingleValue(FindDimension("Event Name"), filter.SingleValue);
    if (removed >= 0) DeleteDimension(removed, true);

    // A negated filter dimension leaves its values out of the dimension of that name and of the
    // related dimension that depends on it.
    for (int32_t k = 0; k < filter.GetDimensionCount(); ++k) {
        TSba_Dimension* f = filter.GetDimension(k);
        if (!f->IsDiscrete() || !f->Negated) continue;
        auto* g = dynamic_cast<TSba_DiscreteDimension*>(FindDimension(f->Dimension));
        if (!g) continue;
        // Both lists are taken before ClearValues, since the values are rebuilt from them. A, B
        // and C with B negated leaves A and C.
        const TStringList excluded = ValueTexts(*f);
        const TStringList values = ValueTexts(*g);
        g->ClearValues();
        for (const std::string& v : values)
            if (excluded.IndexOf(v) < 0) g->AddValue(v);
        if (TSba_Dimension* related = FindRelatedDimension(*g, 0)) {
            std::vector<TRelatedContinuousDimensionValue> records;
            for (int32_t r = 0; r < related->NumValues; ++r) {
                TRelatedContinuousDimensionValue rec;
                related->GetValueRecord(r, rec);
                if (excluded.IndexOf(rec.Name) < 0) records.push_back(rec);
            }
            related->ClearValues();
            for (const auto& rec : records) related->AddRecord(rec);
        }
    }

    // The group's names replace the database's column names.
    if (namesMap) {
        std::string name;
        for (int32_t i = 0; i < DimensionCount(); ++i) {
            TSba_Dimension* d = GetDimension(i);
            if (namesMap->GetDimensionName(d->Dimension, name)) d->Dimension = name;
            // The link to the base is by name, so it must be renamed along with the base
            // dimension.
            const std::string baseName = d->GetBaseDimension();
            if (!baseName.empty() && namesMap->GetDimensionName(baseName, name)) d->SetBaseDimension(name);
        }
        for (int i = 0; i < RawDataDimes.Count(); ++i)
            if (namesMap->GetDimensionName(RawDataDimes[i], name)) RawDataDimes.SetString(i, name);
    }

    // Which dimensions are raw-data columns, and which hold too few values to filter by.
    for (int32_t i = DimensionCount() - 1; i >= 0; --i) {
        TSba_Dimension* d = GetDimension(i);
        const int32_t n = d->NumValues;
        bool show = n > 1 || (n == 1 && DimsDontShowOneValue.IndexOf(d->InternalDimName) < 0);
        bool single = n == 0 || (d->IsDiscrete() && n == 1);
        // One continuous value is a range, and its bounds decide: 5 to 9 stays a filter dimension,
        // 5 to 5 moves to the single values but is shown, and a range with Min above Max moves and
        // is not shown. This replaces the answer taken from DimsDontShowOneValue.
        if (!d->IsDiscrete() && n == 1 && !single) {
            TContinuousDimensionValue range;
            d->GetValueRange(0, range);
            single = range.Min >= range.Max;
            show = range.Min <= range.Max;
        }
        const int at = RawDataDimes.IndexOf(d->Dimension);
        if (show && at < 0)
            RawDataDimes.Add(d->Dimension);
        else if (!show && at >= 0)
            RawDataDimes.Delete(at);
        // The dimension itself moves to the single-value list; the loop counts down so that the
        // removal does not shift entries still to be visited.
        if (single) AddSingleValueDimension(DeleteDimension(i, false));
    }
}

}  // namespace sba
