#pragma once
// TSba_DriverDataModule: the graph query driver. It holds one graph's statement model, asks the
// catalogue for the event id and the joined tables, and builds the SELECT ... INTO statement that
// fills the graph table, the graph table's CREATE TABLE statement and single-value aggregates over it.
#include <cstdint>
#include <memory>
#include <string>

#include "AdoDataSet.h"
#include "SbaDimensionRanges.h"
#include "SbaDriverTypes.h"
#include "SbaGraphStatement.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_MetadataDataModule;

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
    void BuildCreateTable(std::string& sql) const { sql = TSba_GraphStatement::BuildCreateTable(); }
    using TSba_GraphStatement::BuildCreateTable;
    // One aggregate over the graph table's first column (restricted to the rows whose column field
    // equals value when value is not empty); 0 on any failure.
    double GetGraphTableAggregate(uint8_t aggregate, const std::string& field, const std::string& value, bool round);

    // The named value ranges, created on first call.
    TDimensionRangesList* GetRanges();
    TSba_MetadataDataModule& Metadata() { return *metadata_; }

    // The graph table: server-side, forward-only, read-only.
    TAdoTable GraphTable;

    bool DescFromFID = false;
    bool PercentileMode = false;
    TPercentileStoreProcedureStructure PercentileArgs;
    double RateUnit = 1;

private:
    TSba_DatabaseDataModule* database_ = nullptr;
    std::unique_ptr<TSba_MetadataDataModule> metadata_;
    std::unique_ptr<TDimensionRangesList> ranges_;
};

}  // namespace sba
