/*
 * Builds the session-wide union of the metadata groups and hands out extracts of it per group. The
 * constructor reads group names and names maps, then builds each group's metadata and merges it
 * into the inherited lists, and last derives the scenario end from the merged result, so the steps
 * cannot be reordered. The per-group vectors run parallel to GroupNames: position g in them
 * belongs to one group. The const methods turn a group name into that position and resolve the
 * stored indexes against the shared lists.
 */
#include "SbaGlobalMetaDataInfo.h"

#include "SbaConstants.h"
#include "SbaFilter.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaMetaDataIni.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* ElapsedTimeDimension = "Scenario Elapsed Time";

void ClearCatalogueValueCache(const TSba_MetadataInfo& metadataInfo) {
    if (TSba_MetadataDataModule* md = metadataInfo.MetadataModule()) md->ClearValueCache();
}

void AddUnique(TStringList& list, const std::string& name) {
    if (list.IndexOf(name) < 0) list.Add(name);
}

}  // namespace

TSba_GlobalMetaDataInfo::TSba_GlobalMetaDataInfo(TSba_MetadataInfo& metadataInfo,
                                                 const DataCollectionCfgRec& dataConfig) {
    // The module's value cache is emptied before the build, so that values cached earlier do not
    // enter it, and again once the build is done.
    ClearCatalogueValueCache(metadataInfo);
    ReadNamesMaps(dataConfig);
    BuildGroups(metadataInfo, dataConfig);
    ComputeScenarioEnd(metadataInfo);
    ClearCatalogueValueCache(metadataInfo);
}

std::unique_ptr<TSba_GlobalMetaDataInfo> TSba_GlobalMetaDataInfo::Create(TSba_MetadataInfo& metadataInfo,
                                                                         const DataCollectionCfgRec& dataConfig) {
    return std::make_unique<TSba_GlobalMetaDataInfo>(metadataInfo, dataConfig);
}

TSba_GlobalMetaDataInfo::~TSba_GlobalMetaDataInfo() = default;

void TSba_GlobalMetaDataInfo::ReadNamesMaps(const DataCollectionCfgRec& dataConfig) {
    const TCustomIniFile& ini = *GetChartGroupsIni();
    ReadMetaDataList(ini, MetaDataGroupsSection, "GroupNames", GroupNames);
    for (const std::string& group : GroupNames) {
        auto map = std::make_unique<TSba_NamesMap>();
        TStringList names;
        ReadMetaDataList(ini, group, "HiddenDimensions", names);
        for (const std::string& name : names) map->AddHiddenName(name);
        // In collection mode 1 the second list adds to the first; names that are already hidden
        // are skipped.
        if (dataConfig.CollectionMode == 1) {
            ReadMetaDataList(ini, group, "SDataHiddenDimensions", names);
            for (const std::string& name : names)
                if (!map->IsHiddenName(name)) map->AddHiddenName(name);
        }
        const std::string section = group + "_NamesMap";
        TStringList keys;
        ini.ReadSection(section, keys);
        for (const std::string& key : keys) {
            const std::string column = ini.ReadString(section, key, "");
            if (column.empty()) throw EIniFileException("NamesMap error in ini file");
            map->AddName(key, column);
        }
        // One map is stored per group even when it hides and renames nothing, which keeps
        // NamesMaps in step with GroupNames.
        NamesMaps.push_back(std::move(map));
    }
}

void TSba_GlobalMetaDataInfo::BuildGroups(TSba_MetadataInfo& metadataInfo, const DataCollectionCfgRec& dataConfig) {
    const TCustomIniFile& ini = *GetChartGroupsIni();
    TSba_GraphMetaDataInfo groupInfo;
    TSba_FilterData filter;
    for (size_t g = 0; g < static_cast<size_t>(GroupNames.Count()); ++g) {
        const std::string& group = GroupNames[static_cast<int>(g)];
        // The slots are added before it is known whether the group has data; a group without data
        // keeps empty ones, so that index g stays valid for the groups after it.
        DimensionIndexes.emplace_back();
        FunctionIndexes.emplace_back();
        GroupRawDataDimes.emplace_back();

        // The group has data when the last of its event-type conditions finds an event type in it.
        bool found = false;
        for (const TMetaDataGroupCondition& c : ReadMetaDataGroupConditions(ini, group)) {
            TSba_Dimension* d = filter.AddNewDimension(0, c.Dimension, c.Dimension, c.TableName, "");
            found = false;
            for (const std::string& value : c.Values) {
                // The filter gets the complete value list even after a hit; found merely spares
                // further event-type lookups within this condition.
                d->AddValue(value);
                if (!found && metadataInfo.HasEventType(value, c.Dimension)) found = true;
            }
        }
        if (found) {
            const std::string hidden = ini.ReadString(
                group, dataConfig.CollectionMode == 1 ? "SDHiddenFunctions" : "HiddenFunctions", "");
            groupInfo.Build(metadataInfo.FindFactTable(ini.ReadString(group, "MainFactTableName", "")), filter,
                            NamesMaps[g].get(), group, hidden);
            MergeGroup(g, groupInfo);
        }
        // groupInfo and filter serve the next group as well; conditions left in the filter would
        // narrow that group's values.
        groupInfo.Clear();
        filter.Clear();
        filter.SingleValue.clear();
    }
}

// Adds the group's dimensions and functions to the shared lists where they are missing and records
// their positions. With group 0 holding A and B and group 1 holding B and C, the shared list
// becomes A, B, C and the index rows {0, 1} and {1, 2}. For a dimension that an earlier group
// brought in, that group's values stand.
void TSba_GlobalMetaDataInfo::MergeGroup(size_t group, const TSba_GraphMetaDataInfo& groupInfo) {
    for (int32_t i = 0; i < groupInfo.DimensionCount(); ++i) {
        const TSba_Dimension* d = groupInfo.GetDimension(i);
        int32_t index = IndexOfDimension(d->Dimension);
        if (index < 0) {
            AddDimensionCopy(*d);
            index = DimensionCount() - 1;
        }
        DimensionIndexes[group].push_back(index);
    }
    for (int32_t i = 0; i < groupInfo.Functions.GetCount(); ++i) {
        const TSba_DimeFunc* f = groupInfo.Functions.GetItem(i);
        int32_t index = Functions.IndexOfSame(f);
        if (index < 0) index = Functions.AddCopy(*f);
        FunctionIndexes[group].push_back(index);
    }
    for (const std::string& name : groupInfo.RawDataDimes) AddUnique(GroupRawDataDimes[group], name);
    for (int32_t i = 0; i < groupInfo.GetSingleValueCount(); ++i) {
        const TSba_Dimension* d = groupInfo.GetSingleValueDimension(i);
        if (!FindSingleValueDimension(d->Dimension)) AddSingleValueDimension(d->CreateCopy(true));
    }
}

// Needs the merged dimensions, so it runs after BuildGroups. The larger of the elapsed-time
// maximum and the tables' End Time maxima wins: 3600 with End Time maxima of 4200 and 3000 gives
// 4200. Without the elapsed-time dimension the result stays 0 and the tables are not looked at.
void TSba_GlobalMetaDataInfo::ComputeScenarioEnd(const TSba_MetadataInfo& metadataInfo) {
    ScenarioEnd = 0;
    const TSba_Dimension* elapsed = FindDimension(ElapsedTimeDimension);
    if (!elapsed) return;
    TContinuousDimensionValue range;
    elapsed->GetValueRange(0, range);
    ScenarioEnd = range.Max;
    for (int32_t i = 0; i < metadataInfo.Count(); ++i) {
        const TSba_MainFactTableInfo* table = metadataInfo.GetFactTable(i);
        const TSba_Dimension* endTime = table ? table->FindDimension("End Time") : nullptr;
        // An End Time without values has no record 0 to read a range from.
        if (!endTime || endTime->NumValues == 0) continue;
        endTime->GetValueRange(0, range);
        if (range.Max > ScenarioEnd) ScenarioEnd = range.Max;
    }
}

int32_t TSba_GlobalMetaDataInfo::GroupIndex(const std::string& groupName) const {
    const int32_t index = GroupNames.IndexOf(groupName);
    if (index < 0 || static_cast<size_t>(index) >= NamesMaps.size()) throw Exception("Names Map not found");
    return index;
}

TSba_NamesMap* TSba_GlobalMetaDataInfo::GetNamesMap(const std::string& groupName) const {
    return NamesMaps[static_cast<size_t>(GroupIndex(groupName))].get();
}

void TSba_GlobalMetaDataInfo::FillGraphMetaData(TSba_GraphMetaDataInfo& target, const std::string& groupName,
                                                const TSba_NamesMap* namesMap, bool setElapsedRange) const {
    // The target is cleared before the name is checked, so an unknown group leaves it without its
    // old content.
    target.Clear();
    const size_t g = static_cast<size_t>(GroupIndex(groupName));
    for (int32_t index : DimensionIndexes[g]) {
        const TSba_Dimension* d = GetDimension(index);
        if (d && !(namesMap && namesMap->IsHiddenName(d->Dimension))) target.AddDimensionCopy(*d);
    }
    for (int32_t index : FunctionIndexes[g]) target.Functions.AddCopy(*Functions.GetItem(index));
    for (const std::string& name : GroupRawDataDimes[g]) AddUnique(target.RawDataDimes, name);
    if (setElapsedRange) {
        if (TSba_Dimension* elapsed = target.FindDimension(ElapsedTimeDimension)) {
            TContinuousDimensionValue range;
            // The minimum has to be read before ClearValues drops the range. A range of 0 to 600
            // with ScenarioEnd 4200 becomes 0 to 4200.
            elapsed->GetValueRange(0, range);
            elapsed->ClearValues();
            elapsed->AddRange(range.Min, ScenarioEnd);
        }
    }
    // Single-value dimensions are kept for the session, not per group, so the target can receive
    // ones that another group contributed.
    for (int32_t i = 0; i < GetSingleValueCount(); ++i) {
        const TSba_Dimension* d = GetSingleValueDimension(i);
        if (!target.FindSingleValueDimension(d->Dimension)) target.AddSingleValueDimension(d->CreateCopy(true));
    }
}

// Names are compared exactly here, and a hidden dimension does not count as a match. If no
// dimension matches, the presence of dimension functions decides, whichever known group was asked
// for.
bool TSba_GlobalMetaDataInfo::FilterUsesGroup(const std::string& groupName, const TSba_FilterData& filter) const {
    const TSba_NamesMap* map = GetNamesMap(groupName);
    const size_t g = static_cast<size_t>(GroupIndex(groupName));
    for (int32_t k = 0; k < filter.GetDimensionCount(); ++k) {
        const std::string& name = filter.GetDimension(k)->Dimension;
        for (int32_t index : DimensionIndexes[g]) {
            const TSba_Dimension* d = GetDimension(index);
            if (d && d->Dimension == name && !map->IsHiddenName(d->Dimension)) return true;
        }
    }
    return filter.DimeFuncs.GetCount() > 0;
}

}  // namespace sba
