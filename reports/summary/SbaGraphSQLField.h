#pragma once
// The graph-template field (FieldType 0): one aggregate over the first column of the result table
// of a graph built from a shipped graph template, optionally restricted to one value of one column,
// multiplied by the granularity or divided by the filtered duration. The saved summary keeps the
// graph's table (TableNum), so that a session opened later rebuilds the graph over it without
// querying again.
#include <cstdint>
#include <memory>
#include <string>

#include "SbaSummaryField.h"

namespace sba {

class TSba_GranularityData;

class TSba_GraphSQLField : public TSba_SummaryField {
public:
    explicit TSba_GraphSQLField(TSba_SummaryLine* owner);
    // Drops the graph's table unless a saved summary keeps it.
    ~TSba_GraphSQLField() override;

    void LoadFromIni(const TCustomIniFile& ini, const std::string& section) override;
    void SaveToIni(TCustomIniFile& ini, const std::string& section) override;
    // Builds the graph and takes the aggregate; then the granularity factor and the duration.
    // Without chart data FValue and TableNum stay as they are. False.
    bool Calculate() override;
    std::string GetHTML(bool inReport, const std::string& dir) override;
    bool GetValues(TStringList& values) override;
    void SetAggregate(uint8_t code) override { AggFunc = code; }
    void SetTemplateName(const std::string& name) override { TemplateName = name; }
    std::string GetTemplateName() const override { return TemplateName; }
    void SetAdditionalFilter(const std::string& value) override { AdditionalFilter = value; }
    TSba_ChartData* GetChartData() const override { return ChartData.get(); }
    void SetChartData(std::unique_ptr<TSba_ChartData> chartData) override;
    void RebindDatabase() override;
    // Forces ForcGran on a graph not restored from its kept table.
    void PrepareValue(TSba_Result* result, TSba_ChartFactory* chartFactory) override;
    // Frees the chart data; its table stays in the database.
    void ReleaseData() override;
    void SetGlobalFilter(TSba_FilterData* filter) override;
    bool UsesGlobalFilter(TSba_Result* result) override;

    // The factor MultByGran applies for a granularity entry (type and text): 0 and 2 g, 1 g / 1000
    // (rounded, halves to even), 3 g x 60, 4 g x 3600, any other type 1; 1 also when the text is no
    // whole number.
    static double GranularityFactor(int32_t timeScaleType, const std::string& granularity);
    // The name of the chart data's result table; empty without chart data.
    std::string ChartResultTable() const;
    // True when the field's graph built a table that the saved summary does not name.
    bool BuiltUnsavedTable() const;

    double FValue = -1;
    std::string TemplateName;
    uint8_t AggFunc = 0;
    std::unique_ptr<TSba_ChartData> ChartData;
    std::string FilterDimention;
    std::string AdditionalFilter;
    std::string CompleteValuesTo;
    std::string ForcGran;
    bool MultByGran = false;
    bool DivByDuration = false;
    TSba_FilterData* GlobalFilter = nullptr;  // not owned
    std::string TableNum;

private:
    // The table a saved summary keeps for the field: the TableNum loaded, or the one made kept by
    // the last save with values. Freeing the field drops the graph's table unless it is this one.
    std::string keptTable_;
};

}  // namespace sba
