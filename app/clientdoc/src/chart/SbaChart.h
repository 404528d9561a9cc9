#pragma once
// The document of one graph: the template part of its definition file, the chart data it owns,
// the legend columns shown beside the graph, the display options remembered per display type, the
// notes and the client's custom data. Saving writes a graph definition file that reads back into
// the same chart, with the correlation matrix in a side file ("_CorrMat.bin").
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SBTypes.h"
#include "SbaChartTemplate.h"
#include "SbaLegendColumns.h"

namespace sba {

class TSba_ChartData;
struct TSba_CorrInfo;

class TSba_Chart : public TSba_ChartTemplate {
public:
    explicit TSba_Chart(uint8_t chartType = 0);
    ~TSba_Chart() override;

    // A chart of ChartType around Data (which may be nil): the chart data's type name by chart
    // type, its custom data emptied, the machine columns for a member standard-monitor graph.
    static std::unique_ptr<TSba_Chart> CreateWithData(std::unique_ptr<TSba_ChartData> data, uint8_t chartType);
    // The template part copied from Template; the legend from [Legend] of the template's own
    // definition file (data directory + TemplateName + ".def"; a name that is no plain file name
    // opens nothing), else of the general settings, else the default columns.
    static std::unique_ptr<TSba_Chart> CreateFromTemplate(std::unique_ptr<TSba_ChartData> data,
                                                          const TSba_ChartTemplate& source);
    // The template part, notes, legend (else the defaults), display options, custom data and
    // smart-correlation settings of a saved graph definition file. The template reader's
    // EIniFileException passes on; the side file's EInOutError too.
    static std::unique_ptr<TSba_Chart> CreateFromFile(std::unique_ptr<TSba_ChartData> data,
                                                      const std::string& fileName);

    // Takes Data (the display options reset to the default record first when asked) and hands the
    // former chart data back to the caller. Saved := false; a "VuserStateGraph" without notes reads
    // them from the result's session file with its last three characters replaced by "unt"; the
    // chart data's custom data is emptied.
    [[nodiscard]] std::unique_ptr<TSba_ChartData> AttachChartData(std::unique_ptr<TSba_ChartData> data,
                                                                  bool resetDisplayOptions = false);

    // 2 without chart data; else the chart data's Build (0 built, 1 no data, 3 too many pie values),
    // Saved cleared first when a kept table waits for the next commit.
    int32_t Build() override;
    TSba_ChartData* GetChartData() const override { return chartData_.get(); }
    void CommitChartData();
    // From a chart: the template part (through AssignTo), a copy of the notes, a chart data of the
    // source's class made by its registered copy constructor, copies of the legend columns and the
    // display options. Another document: only what its AssignTo copies.
    void Assign(const TPersistent& source) override;
    // Assign, then the template fields of a template source once more.
    void AssignWithTemplate(const TPersistent& source);
    // Template part, notes, chart data, [SmartCorrData] (and the side file), CustomData, [Legend],
    // [ChartDisplayOptions].
    void SaveToIni(TCustomIniFile& ini, bool flag) override;

    // ---- Display options
    void SetDisplayOptions(const TDisplayOptions& options);
    // The current options; while their type is sbNone the chart data's defaults become current.
    void GetDisplayOptions(TDisplayOptions& options);
    TDisplayOptions GetDisplayOptions();
    void GetDisplayOptionsFor(TDisplayType type, TDisplayOptions& options) const;

    // ---- Legend columns
    void AddLegendColumn(const TLegendColumn& column);
    // Position -1 (or beyond the end) appends. False without chart data, when Apply is asked while
    // the chart data has no series info, or when a column of that type exists.
    bool InsertLegendColumn(const std::string& name, uint8_t columnType, int32_t width, int32_t position, bool apply);
    // Every series info gets a copy of the columns (the default columns first when there are none).
    void ApplyLegendColumns();
    void SetLegendColumnCount(int32_t count);
    int32_t LegendColumnCount() const { return static_cast<int32_t>(LegendColumns.size()); }
    // Nil for an empty place or an index outside the columns.
    TLegendColumn* GetLegendColumn(int32_t i) const;
    void SetDefaultLegendColumns();
    // Measurement, "Correlation Match", "Correlation"; each type once.
    void AddCorrelationColumns();
    bool RemoveCorrelationColumns();
    void UseRealStatisticsColumns();
    void RestoreLegendColumns();
    // Hands the matrix and the index of the measurement correlated against to the chart data, then
    // adds the correlation columns.
    void SetCorrelationValues(const std::vector<std::vector<TSba_CorrInfo>>& values, int32_t index);

    TDisplayOptionsByType DisplayOptionsByType;
    TDisplayOptions CurrentDisplayOptions;
    TLegendColumnsArray LegendColumns;
    TLegendColumnsArray SavedLegendColumns;

private:
    void ResetDisplayOptions();
    void SetTypeNameByChartType();
    void AddMachineColumns();
    void AppendColumn(const std::string& name, uint8_t columnType, int32_t width);
    bool RemoveColumnsOfTypes(std::initializer_list<uint8_t> types);
    bool HasSeriesInfos() const;
    void LoadNotesFromVuserStateFile();

    std::unique_ptr<TSba_ChartData> chartData_;
};

}  // namespace sba
