#pragma once
// Reading the global metadata file ("ChartGroups.ini"): its comma lists, the event-type conditions
// of a metadata group and the group lists of the filter dialogs.
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SbaDimension.h"
#include "StringList.h"

namespace sba {

constexpr const char* MetaDataGroupsSection = "MetaDataGroups";

// The comma list of Key in Section into List (cleared first); an empty value is an empty list.
void ReadMetaDataList(const TCustomIniFile& ini, const std::string& section, const std::string& key,
                      TStringList& list);

// One event-type condition of a group: Dimension, DimensionTableName and DimensionValue, or the
// same keys with the suffix 1, 2, ...
struct TMetaDataGroupCondition {
    std::string Dimension;
    std::string TableName;
    TStringList Values;
};

// The group's conditions: the keys without suffix when Dimension is there, then those with the
// suffixes 1, 2, ... up to the first missing Dimension key.
std::vector<TMetaDataGroupCondition> ReadMetaDataGroupConditions(const TCustomIniFile& ini, const std::string& group);

// For each group of the global metadata file (cleared first): the keys of its names-map section
// and the values of its first DimensionValue.
void LoadMetaDataGroupLists(TStringListMatrix& lists);

}  // namespace sba
