#pragma once
// TSba_ColumnsInfo: the statistics-columns file "RealStatData.ini" of the data directory, which
// names for a fact table the expressions that give a value column's real minimum, maximum, count
// and sum of squares.
#include <cstdint>
#include <memory>
#include <string>

#include "IniFiles.h"
#include "StringList.h"

namespace sba {

class TSba_ColumnsInfo {
public:
    // Section := [General] Name of the file, default Name.
    explicit TSba_ColumnsInfo(const std::string& name);

    // Index := the first i whose Value_<i> is ColumnName, else -1; true when found.
    bool FindValue(const std::string& columnName);
    // Reads the column set Prefix + Index ("Value_" for an empty prefix) into Parts, Expression,
    // Aggregate and CountField.
    void LoadEntry(const std::string& prefix);
    // Max loads the "Max_" column set, Min the "Min_" one (true); false for any other code or
    // before a value was found.
    bool SelectForAggregate(uint8_t aggregateCode);

    int32_t Index = -1;
    std::string Name;
    std::string Section;
    TStringList Parts;
    std::string Expression;
    uint8_t Aggregate = 0;
    std::string CountField;

private:
    std::unique_ptr<TMemIniFile> ini_;
};

}  // namespace sba
