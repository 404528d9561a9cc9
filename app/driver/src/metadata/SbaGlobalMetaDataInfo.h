#pragma once
// TSba_GlobalMetaDataInfo: the metadata of a whole session, built once from the global metadata
// file and the database: the union of the metadata groups' dimensions with the values the database
// holds, per group its names map and the indexes of its dimensions and functions, and the end of
// the longest scenario.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SBTypes.h"
#include "SbaDimensionMetaDataInfo.h"
#include "SbaNamesMap.h"

namespace sba {

class TSba_FilterData;
class TSba_GraphMetaDataInfo;
class TSba_MetadataInfo;

// One integer array per group.
using TGroupsOfIndexes = std::vector<std::vector<int32_t>>;

class TSba_GlobalMetaDataInfo : public TSba_DimensionMetaDataInfo {
public:
    // Reads the groups of the global metadata file and builds each group's metadata from
    // MetadataInfo's fact tables. EIniFileException "NamesMap error in ini file" for a names-map
    // key without value; the errors of the dimension functions' sections and of the value queries
    // reach the caller.
    TSba_GlobalMetaDataInfo(TSba_MetadataInfo& metadataInfo, const DataCollectionCfgRec& dataConfig);
    static std::unique_ptr<TSba_GlobalMetaDataInfo> Create(TSba_MetadataInfo& metadataInfo,
                                                           const DataCollectionCfgRec& dataConfig);
    ~TSba_GlobalMetaDataInfo() override;

    // The group's names map (group names compare without regard to case); Exception
    // "Names Map not found" for a group the file does not name.
    TSba_NamesMap* GetNamesMap(const std::string& groupName) const;
    // Replaces Target's content with the group's dimensions that NamesMap does not hide, copies of
    // its functions, its raw-data names and the single-value dimensions Target lacks. With
    // SetElapsedRange "Scenario Elapsed Time" runs from its first Min to ScenarioEnd.
    // Exception "Names Map not found" for an unknown group.
    void FillGraphMetaData(TSba_GraphMetaDataInfo& target, const std::string& groupName,
                           const TSba_NamesMap* namesMap, bool setElapsedRange) const;
    // Some filter dimension is a dimension of the group that its names map does not hide, or the
    // filter holds dimension functions.
    bool FilterUsesGroup(const std::string& groupName, const TSba_FilterData& filter) const;

    std::vector<std::unique_ptr<TSba_NamesMap>> NamesMaps;
    TStringList GroupNames;
    TGroupsOfIndexes DimensionIndexes;
    TGroupsOfIndexes FunctionIndexes;
    std::vector<TStringList> GroupRawDataDimes;
    // Elapsed seconds: the end of the longest scenario in the database.
    double ScenarioEnd = 0;

private:
    int32_t GroupIndex(const std::string& groupName) const;
    void ReadNamesMaps(const DataCollectionCfgRec& dataConfig);
    void BuildGroups(TSba_MetadataInfo& metadataInfo, const DataCollectionCfgRec& dataConfig);
    void MergeGroup(size_t group, const TSba_GraphMetaDataInfo& groupInfo);
    void ComputeScenarioEnd(const TSba_MetadataInfo& metadataInfo);
};

}  // namespace sba
