#pragma once
// TSba_Data: a graph's data source. It holds what the graph asks for (select list, basic,
// additional and raw-data filters, two group-by lists, granularity, named ranges, names map,
// graph metadata), hands it to its own graph query driver in a fixed order and runs the query into
// the graph's result table. The raw-data view runs its row query through it too.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "DataSource.h"
#include "Persistent.h"
#include "SbaCorrInfo.h"
#include "SbaDimensionRanges.h"
#include "SbaDriverDataModule.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaGroupBy.h"
#include "SbaNamesMap.h"
#include "SbaSelectString.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_Dimension;
class TSba_MainFactTableInfo;
class TAdoDataSet;

class TSba_Data : public TPersistent {
public:
    TSba_Data();
    explicit TSba_Data(TSba_DatabaseDataModule* database);
    ~TSba_Data() override;
    // With Source's database and Assign(Source); a source without database gives an empty source.
    static std::unique_ptr<TSba_Data> CreateCopy(const TSba_Data& source);

    // Nil is ignored; else the driver and this source take the database.
    void SetDatabase(TSba_DatabaseDataModule* database);
    TSba_DatabaseDataModule* Database() const { return database_; }
    TSba_DriverDataModule& Driver() { return *driver_; }
    const TSba_DriverDataModule& Driver() const { return *driver_; }

    // Reset, then the percentile arguments (when Source has them), the filters, group-by lists,
    // ranges, granularity, select list, names map and metadata, the driver's event-name text,
    // single value and option bytes, MainFactTableName and Top. Another class changes nothing.
    void Assign(const TPersistent& source) override;
    // The driver's lists emptied; the counters zeroed, PercentileSet off, Top -1.
    void Reset();
    void SetMainFactTableName(const std::string& name);
    // The event-name text from a one-valued "Event Name" of the basic filter, then the metadata of
    // Group's table, then the main fact table.
    void BuildMetaData(const TSba_MainFactTableInfo* group, const std::string& section);
    void SetPercentileArgs(const std::string& valueField, const std::string& resultSetColumnName,
                           const std::string& divideInQuery, const std::string& countField);
    void GetPercentileArgs(std::string& valueField, std::string& resultSetColumnName, std::string& divideInQuery,
                           std::string& countField) const;

    // Temporary: "T" + a new unique number + "T"; else Name. The driver's graph table becomes it.
    void SetResultTableName(const std::string& name, bool temporary, std::string& used);
    // Name has the exact form SetResultTableName gives a temporary table: "T", 1 to 20 digits, "T".
    static bool IsResultTableName(const std::string& name);
    std::string GetResultTableName() const { return driver_->GraphTableName(); }
    void CopyResultTable(const std::string& newName) { driver_->CopyGraphTable(newName); }
    void DropResultTable() { driver_->DropGraphTable(); }
    void DropMadeResultTable() { driver_->DropGraphTableMadeHere(); }

    // Builds the lists (while NeedsLists), sets the percentile mode, drops the former result table
    // unless this is the first run or KeepTable, then runs the query. False when the query failed;
    // FirstRun and ResultDataSource stay then.
    bool Execute(int32_t mode, int32_t arg, bool keepTable);
    // The rows of the raw-data columns within [From, To] of RawDataDimension, with the basic
    // (effective), additional and raw-data filters and the row limit Top.
    bool ExecuteRawData(int32_t mode, int32_t arg, double from, double to);

    // For a percentile graph that the kept distributions cannot answer and whose rows stand for
    // several samples: the line that says its percentiles are approximate; else empty.
    std::string PercentileNote();

    // "[" + alias + "]" with an alias; else the expanded macro of the expression.
    void GetSelectColumnName(int32_t position, std::string& name) const;
    int32_t GetSelectCount() const { return SelectString.Data.OrderCount(); }
    void ExpandMacros(const std::string& text, std::string& result) const { NamesMap.ExpandMacros(text, result); }
    std::string ExpandMacros(const std::string& text) const { return NamesMap.ExpandMacros(text); }
    // The four aggregate columns of raw data, in the names map and the raw-data column list once.
    void AddAggregateColumns();

    bool LoadPairMatrix(TSba_CorrMat& matrix, const std::string& table);
    int32_t GetEventId(const std::string& meterTable, const std::string& eventName);
    void GetEventNameIds(const std::string& mapTable, TStringList& list, bool flag);
    TAdoDataSet* OpenDescription();
    void DropTable(const std::string& name);

    const std::string& GetEventNameText() const { return driver_->EventName; }
    void SetEventNameText(const std::string& text) { driver_->EventName = text; }
    const std::string& GetSingleValue() const { return driver_->SingleValue; }
    void SetSingleValue(const std::string& text) { driver_->SingleValue = text; }

    bool NeedsLists = true;
    TDataSource* ResultDataSource = nullptr;
    int32_t GroupByCount = 0;
    int32_t GranularityCount = 0;
    std::string HiddenFunctions;
    bool Busy = false;
    TSba_Filter Filter;
    TSba_GroupBy GroupBy;
    TDimensionRangesList DimensionRanges;
    TSba_Granularity Granularity;
    TSba_SelectString SelectString;
    TSba_NamesMap NamesMap;
    TSba_GraphMetaDataInfo Metadata;
    TSba_Dimension* RawDataDimension = nullptr;  // not owned
    int32_t Top = -1;
    bool FirstRun = true;
    std::string MainFactTableName;
    bool PercentileSet = false;
    std::string ValueField, ResultSetColumnName, DivideInQuery, CountField;

private:
    void BuildQueryLists();
    void AddSelects();
    // The conditions of the effective basic dimensions, every additional one and, with RawData,
    // every raw-data one.
    void AddConditions(bool rawData);
    void AddFilterConditions(TSba_FilterData& filter, bool effectiveOnly);
    void AddGroupBys();
    void AddGranularities();
    void AddRanges();
    TSba_Dimension* FindContinuousDimension(const std::string& name) const;
    // What the kept distributions are asked for a percentile of the transactions' response times
    // grouped by transaction name; nothing when a filter or the graph's shape is one they cannot apply.
    std::optional<TSba_KeptDistributionsAsk> KeptDistributionsAsk();

    TSba_DatabaseDataModule* database_ = nullptr;
    std::unique_ptr<TSba_DriverDataModule> driver_;
};

}  // namespace sba
