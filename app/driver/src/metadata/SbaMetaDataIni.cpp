/*
 * Turns entries of the global metadata file into string lists. ReadMetaDataList does the comma
 * splitting, and both the condition reader and the group loader go through it, so an empty value
 * ends as an empty list in each of them.
 */
#include "SbaMetaDataIni.h"

#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

void ReadMetaDataList(const TCustomIniFile& ini, const std::string& section, const std::string& key,
                      TStringList& list) {
    list.Clear();
    const std::string text = ini.ReadString(section, key, "");
    if (!text.empty()) SplitCommaList(text, list, false);
}

std::vector<TMetaDataGroupCondition> ReadMetaDataGroupConditions(const TCustomIniFile& ini,
                                                                 const std::string& group) {
    std::vector<TMetaDataGroupCondition> conditions;
    // Answers false when the Dimension key of that suffix is missing, which is what ends the
    // numbered loop. With Dimension, Dimension1 and Dimension3 present, two conditions come back;
    // without a plain Dimension the numbered ones are still read.
    auto read = [&](const std::string& suffix) {
        if (!ini.ValueExists(group, "Dimension" + suffix)) return false;
        TMetaDataGroupCondition c;
        c.Dimension = ini.ReadString(group, "Dimension" + suffix, "");
        c.TableName = ini.ReadString(group, "DimensionTableName" + suffix, "");
        ReadMetaDataList(ini, group, "DimensionValue" + suffix, c.Values);
        conditions.push_back(std::move(c));
        return true;
    };
    read("");
    for (int n = 1; read(IntToStr(n)); ++n) {
    }
    return conditions;
}

void LoadMetaDataGroupLists(TStringListMatrix& lists) {
    lists.clear();
    const TCustomIniFile& ini = *GetChartGroupsIni();
    TStringList groups;
    ReadMetaDataList(ini, MetaDataGroupsSection, "GroupNames", groups);
    for (const std::string& group : groups) {
        std::vector<TStringList> pair(2);
        ini.ReadSection(group + "_NamesMap", pair[0]);
        ReadMetaDataList(ini, group, "DimensionValue", pair[1]);
        lists.push_back(std::move(pair));
    }
}

}  // namespace sba
