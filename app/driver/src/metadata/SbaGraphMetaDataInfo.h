#pragma once
// TSba_GraphMetaDataInfo: the metadata of one graph: the dimensions of its fact table with the
// values its filter leaves, its group's dimension functions and raw-data columns.
#include <string>

#include "SbaDimensionMetaDataInfo.h"

namespace sba {

class TSba_FilterData;
class TSba_MainFactTableInfo;
class TSba_NamesMap;

class TSba_GraphMetaDataInfo : public TSba_DimensionMetaDataInfo {
public:
    void Clear() override;
    // As the base; from another graph metadata object also MainFactTableName.
    void Assign(const TPersistent& source) override;

    // Replaces the content with the dimensions of MainFact that NamesMap does not hide, each with
    // the values that Filter's dimensions on the same table leave, renamed to the group's names;
    // the functions of Section + "_DimeFunc" of the global metadata file less HiddenFunctions; the
    // raw-data columns of Section. Dimensions with no value or a single one move to the
    // single-value dimensions. Without MainFact the object holds no dimension.
    void Build(const TSba_MainFactTableInfo* mainFact, TSba_FilterData& filter, const TSba_NamesMap* namesMap,
               const std::string& section, const std::string& hiddenFunctions);

    std::string MainFactTableName;
};

}  // namespace sba
