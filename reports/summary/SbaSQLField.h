#pragma once
// The SQL field (FieldType 1): one value queried from the session's database by a query definition
// of its own (main fact table, select list, filter, group-by lists, granularity) run through a
// graph data source; the first cell of the first row.
#include <memory>
#include <vector>

#include "SbaSummaryField.h"

namespace sba {

class TSba_Data;

class TSba_SQLField : public TSba_SummaryField {
public:
    explicit TSba_SQLField(TSba_SummaryLine* owner);
    ~TSba_SQLField() override;
    // The keys of the field section and of its " SQL Definitions", " SelectString" + k,
    // " BasicFilter" + k and " Granularity" sections. Exception "Granularity not defined in " + the
    // file for a granularity section with neither Granularity nor Dimension.
    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    // The granularity of GranularityDimension, the session's database and the names map of
    // ChartGroup ("Names Map not found" for a group the session lacks).
    void PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory) override;
    // Runs the query. True, with the value kept, when it did not run or gave no row; false when
    // the value was read. A first cell that is no number gives NumberValue 0.
    bool Calculate() override;
    // The cell; a text value is escaped.
    std::string GetHTML(bool inReport, const std::string& dir) override;
    bool GetValues(TStringList& values) override;
    bool IsNumeric() const override { return ValueIsNumber; }

    TSba_Data* GetData() const { return Data.get(); }
    std::string ValueText() const;

    double NumberValue = 0;
    std::string TextValue;
    std::unique_ptr<TSba_Data> Data;
    std::string GranularityDimension;
    std::string ChartGroup;
    bool ValueIsNumber = false;
    std::vector<std::vector<std::string>> Rows;  // [column][row]
};

}  // namespace sba
