#pragma once
// TSba_DriverDataModule: the graph query driver. It holds one graph's statement model, asks the
// catalogue for the event id and the joined tables, builds the SELECT ... INTO statement that fills
// the graph table, runs it on a query thread, post-processes the rows (rates at the edges of a
// filtered range, running sums, describe ids) and, in percentile mode, builds a percentile table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdoDataSet.h"
#include "DataSource.h"
#include "GraphTableName.h"
#include "SbaDimensionRanges.h"
#include "SbaDriverTypes.h"
#include "SbaExecuteQueryThread.h"
#include "SbaGraphStatement.h"
#include "SbaKeptDistributions.h"
#include "SbaKeptParts.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_GroupsCount;
class TSba_MetadataDataModule;
class TSba_TextFileTable;
class TSba_DriverDataModule;

// The query thread's view of a driver: the driver's PercentileMode field behind the job's interface.
class TSba_DriverQueryJob : public TSba_QueryThreadDriver {
public:
    explicit TSba_DriverQueryJob(TSba_DriverDataModule& driver) : driver_(driver) {}
    bool PercentileMode() const override;
    void BuildPercentileTable() override;
    std::string Sql() const override;
    TSba_DatabaseDataModule* Database() const override;
    void RunStatement() override;

private:
    TSba_DriverDataModule& driver_;
};

class TSba_DriverDataModule : public TSba_GraphStatement {
public:
    TSba_DriverDataModule();
    ~TSba_DriverDataModule() override;
    TSba_DriverDataModule(const TSba_DriverDataModule&) = delete;
    TSba_DriverDataModule& operator=(const TSba_DriverDataModule&) = delete;

    // Keeps the database (not owned), passes it to the catalogue module, binds GraphTable to its
    // connection and takes the dialect from its kind.
    void SetDatabase(TSba_DatabaseDataModule* database);
    TSba_DatabaseDataModule* Database() const { return database_; }
    // Closes GraphTable and names the table the next statement writes.
    void SetGraphTableName(const std::string& name);
    // Empties the statement model, clears PercentileMode and frees the ranges list; EventName,
    // ShownEventName, DescFromFID and PercentileArgs stay.
    void Reset();
    // The database's connection; nullptr without a database.
    TAdoConnection* GetConnection() const;

    // Builds the statement from the lists; flags leave parts out (see TBuildSqlFlags). The
    // join-table query's failure reaches the caller.
    const std::string& BuildSql(TBuildSqlFlags flags, const std::string& intoTable, std::string& sql);
    // The text the query thread runs for the last statement built: its aggregate-first form where
    // the file database's statement has the star shape, else the statement itself.
    const std::string& ExecutedSql() const { return executedSql_.empty() ? Sql() : executedSql_; }
    // How the last statement built fills its graph table through kept parts (SbaKeptParts.h): built
    // while a scope keeps parts on this database, in the aggregate-first form with inner rows per
    // result; nil for any other statement.
    const TSba_KeptPartsPlan* KeptParts() const { return keptParts_.get(); }
    // On the query thread: fills the graph table of the last statement built.
    void RunStatement();
    void BuildCreateTable(std::string& sql) const { sql = TSba_GraphStatement::BuildCreateTable(); }
    using TSba_GraphStatement::BuildCreateTable;
    // One aggregate over the graph table's first column (restricted to the rows whose column field
    // equals value when value is not empty); 0 on any failure.
    double GetGraphTableAggregate(uint8_t aggregate, const std::string& field, const std::string& value, bool round);
    // The total the graph table's first column stands for over the same rows: the sum of its values,
    // where a rate's value in a bucket the range covers in part counts for that part only (a rate
    // times the bucket width is then what the bucket counted); 0 on any failure.
    double GetGraphTableTotal(const std::string& field, const std::string& value, bool round);

    // ---- Execution and row processing
    // Opens the graph table when it exists (nothing runs); otherwise runs the statement (or the
    // percentile build) on a query thread while this thread keeps serving its queued work, fills
    // the describe ids and post-processes. True when the graph table is open for reading.
    bool Execute();
    // Running sums, rate correction, then the graph table opened and bound.
    bool OpenResult();
    void DropGraphTable();
    // Drops the graph table only when this process made it (an Execute of its own created it).
    void DropGraphTableMadeHere();
    void DropCorrelationTable();
    // Fills the graph table from source, when source exists.
    void CopyGraphTable(const std::string& source);
    // Closes GraphTable; forward-only (true) or static (false) cursor.
    void SetForwardOnly(bool value);

    // ---- Percentiles and distributions
    void SetPercentileMode(const std::string& valueExpression, const std::string& valueAlias,
                           const std::string& options, const std::string& countExpression);
    // On the query thread: rebuilds the graph table as a percentile table.
    void BuildPercentileTable();
    // Counting method over the rows of statement (weight and value, or value, then the group columns).
    void CountGroupValues(const std::string& statement, bool weighted, TSba_TextFileTable& table);
    // Bucket method over a table of (count, bucket, group columns) rows.
    void PercentilesFromBuckets(const std::string& bucketTable, TSba_TextFileTable& table);
    // 100 rows per histogram.
    void WritePercentiles(const TSba_GroupsCount& groups, TSba_TextFileTable& table);
    // Rebuilds the graph table as a percentile table from histograms the caller filled.
    void WriteDistribution(const TSba_GroupsCount& groups);
    // How often the last counting build read its statement.
    int CountingPasses() const { return countingPasses_; }
    // The next percentile build answers from the session's kept distributions when they can (see
    // SbaKeptDistributions.h); cleared by Reset.
    void SetKeptDistributionsAsk(const TSba_KeptDistributionsAsk& ask) { keptAsk_ = ask; }
    // How the last percentile build was answered.
    struct TPercentileSource {
        bool FromSamples = true;  // from the kept distributions, or from rows of one sample each
        int32_t SlotSeconds = -1;  // otherwise: the aggregation slot of the rows, -1 not known
    };
    const TPercentileSource& PercentileSource() const { return percentileSource_; }

    // The named value ranges, created on first call.
    TDimensionRangesList* GetRanges();
    TSba_MetadataDataModule& Metadata() { return *metadata_; }

    // The graph table: server-side, forward-only, read-only.
    TAdoTable GraphTable;
    // The graph documents read the graph table through this (never editing it).
    TDataSource MainResultSetDataSource;

    bool DescFromFID = false;
    bool PercentileMode = false;
    // Kept for the graph documents, which copy them between data sources: the single-value text,
    // the raw-data option (on while a raw-data query runs) and one further option byte.
    std::string SingleValue;
    bool RawDataOption = false;
    uint8_t OptionByte = 0;
    TPercentileStoreProcedureStructure PercentileArgs;
    double RateUnit = 1;

private:
    // The key of the graph table in the table of what this process made.
    std::string MadeTableKey() const;
    // The catalogue's columns of the main fact table and of the joined tables.
    std::vector<TSba_StarColumn> StarColumns(const std::vector<TSba_JoinTable>& joins);
    void OpenAndBind();
    void SetColumnIndexes();
    void CorrectRates();
    void CorrectRow(const std::vector<int>& rateColumns);
    void RunningSum(int k);
    void FillDescribeIds();
    // Runs a statement without rows; a failure shows the SQL error dialog and passes on.
    void ExecuteOrReport(const std::string& sql);
    // The empty percentile table with the driver's group-by columns, open.
    void CreatePercentileTable();
    // A text-file table on the graph table with the graph table's columns.
    std::unique_ptr<TSba_TextFileTable> GraphTableWriter();
    // Splits a group key into the group values and writes one row (value, percent, group values).
    void WritePercentileRow(TSba_TextFileTable& table, double value, double percent,
                            const std::vector<std::string>& groupValues);

    TSba_DatabaseDataModule* database_ = nullptr;
    TSba_DriverQueryJob queryJob_{*this};
    int countingPasses_ = 0;
    std::optional<TSba_KeptDistributionsAsk> keptAsk_;
    TPercentileSource percentileSource_;
    std::string executedSql_;
    std::unique_ptr<TSba_KeptPartsPlan> keptParts_;
    std::unique_ptr<TSba_MetadataDataModule> metadata_;
    std::unique_ptr<TDimensionRangesList> ranges_;
};

}  // namespace sba
