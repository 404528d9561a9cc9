#pragma once
// TWiseQuery: the query-result cache. The rows of an earlier SELECT ... INTO statement are kept in a
// master table; the same statement with another target is answered by copying the master. The list
// of masters lives in the table MastersMap, so it survives closing and reopening the database.
// AllowWiseQuery switches the cache off for the whole process (TAllowWiseQueryScope for a scope).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SbaDatabaseDataModule.h"

namespace sba {

// True at start; while false every statement runs directly.
extern std::atomic<bool> AllowWiseQuery;

// Sets AllowWiseQuery for a scope and restores the previous value when the scope ends, also
// through an exception.
class TAllowWiseQueryScope {
public:
    explicit TAllowWiseQueryScope(bool allow) : saved_(AllowWiseQuery.exchange(allow)) {}
    ~TAllowWiseQueryScope() { AllowWiseQuery = saved_; }
    TAllowWiseQueryScope(const TAllowWiseQueryScope&) = delete;
    TAllowWiseQueryScope& operator=(const TAllowWiseQueryScope&) = delete;

private:
    bool saved_;
};

// One cached result.
struct TMasterRec {
    int32_t RecordCount = 0;  // negative: the statement reported no row count
    std::string TableName;    // "T" + a unique name + "T", or "NO_DATA"
    std::string SQL;          // the statement key
};

class TWiseQuery : public TSba_QueryCache {
public:
    // Takes the database's limits and loads MastersMap.
    explicit TWiseQuery(TSba_DatabaseDataModule& database);
    ~TWiseQuery() override = default;

    // Runs or serves one statement; failures (and "NO_DATA") reach the caller.
    void Execute(const std::string& sql, int32_t& recordsAffected) override;
    void LoadMastersMap() override;
    void ClearList() override;
    void DropAllMasters() override;

    void DropMaster(int index);
    void RemoveMaster(int index);
    // At index, or at the end for -1.
    void InsertMaster(const TMasterRec& master, int index);
    // False for "NO_DATA"; else the table (without its brackets) among the connection's tables, any case.
    bool TableExists(const std::string& name);
    void SaveMastersMap();

    // The target of a statement: what follows the first " INTO " of its upper-case copy, up to a
    // blank, ";" or the end (a bracketed name up to its closing bracket); "" without " INTO ".
    static std::string TargetOf(const std::string& sql);
    // The statement with the first exact occurrence of its target replaced by "[#&%TABLE%@!]".
    static std::string KeyOf(const std::string& sql, const std::string& target);

    const std::vector<TMasterRec>& Masters() const { return masters_; }
    int32_t TotalRecords() const { return totalRecords_; }
    int32_t MaxSingle() const { return maxSingle_; }
    int32_t MaxAll() const { return maxAll_; }

protected:
    // Every statement of the cache runs here: on the connection, without rows; answers the rows affected.
    virtual int32_t RunSql(const std::string& sql);

private:
    TAdoConnection& Connection() { return database_.Connection(); }

    TSba_DatabaseDataModule& database_;
    int32_t maxSingle_;
    int32_t maxAll_;
    std::vector<TMasterRec> masters_;  // most recently used first
    int32_t totalRecords_ = 0;
};

}  // namespace sba
