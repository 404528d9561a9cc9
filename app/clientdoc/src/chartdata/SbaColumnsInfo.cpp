/*
 * Finds a value column in a section of an ini file and loads the column set stored under the same
 * index. The constructor opens the file and chooses the section, and FindValue sets Index.
 * LoadEntry and SelectForAggregate build their key from that Index, so a successful FindValue has
 * to come first.
 */
#include "SbaColumnsInfo.h"

#include "SbaDriverTypes.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

TSba_ColumnsInfo::TSba_ColumnsInfo(const std::string& name)
    : Name(name), ini_(std::make_unique<TMemIniFile>(GetDataPath() + "RealStatData.ini")) {
    Section = ini_->ReadString("General", name, name);
}

bool TSba_ColumnsInfo::FindValue(const std::string& columnName) {
    Index = -1;
    const int32_t n = ini_->ReadInteger(Section, "NumVals", 0);
    for (int32_t i = 0; i < n; ++i)
        if (ini_->ReadString(Section, "Value_" + IntToStr(i), "") == columnName) {
            Index = i;
            break;
        }
    return Index >= 0;
}

void TSba_ColumnsInfo::LoadEntry(const std::string& prefix) {
    Parts.Clear();
    // With Index 2, "Max_" reads the key "Max_2".
    SplitCommaList(ini_->ReadString(Section, (prefix.empty() ? std::string("Value_") : prefix) + IntToStr(Index), ""),
                   Parts, false);
    while (Parts.Count() < 3) Parts.Add("");
    // The padding above guarantees three parts, so a short or absent entry gives empty texts here.
    Expression = Parts[0];
    Aggregate = AggregateFunctionFromName(Parts[1]);
    CountField = Parts[2];
}

bool TSba_ColumnsInfo::SelectForAggregate(uint8_t aggregateCode) {
    if (Index < 0) return false;
    if (aggregateCode == agMax) {
        LoadEntry("Max_");
        return true;
    }
    if (aggregateCode == agMin) {
        LoadEntry("Min_");
        return true;
    }
    return false;
}

}  // namespace sba
