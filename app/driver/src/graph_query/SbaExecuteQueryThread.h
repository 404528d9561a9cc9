#pragma once
// TSba_ExecuteQueryThread: runs one long statement on a worker thread while the thread that asked
// for it goes on (graph queries poll Done; bulk imports learn of the end through OnTerminate).
#include <atomic>
#include <string>

#include "AdoConnection.h"
#include "Thread.h"

namespace sba {

class TSba_DatabaseDataModule;

// What the driver job uses of the graph query driver (TSba_DriverDataModule implements it).
class TSba_QueryThreadDriver {
public:
    virtual ~TSba_QueryThreadDriver() = default;
    virtual bool PercentileMode() const = 0;
    virtual void BuildPercentileTable() = 0;
    virtual std::string Sql() const = 0;
    virtual TSba_DatabaseDataModule* Database() const = 0;
    // Fills the graph table: Sql on Database, unless the driver has a road of its own.
    virtual void RunStatement();
};

// What the loader job uses of the loader metadata module (TSba_LoaderMetadataDataModule implements
// it). AddSqlError is called on the query thread.
class TSba_QueryThreadLoader {
public:
    virtual ~TSba_QueryThreadLoader() = default;
    virtual TAdoConnection& Alternatative() = 0;
    virtual bool AddSqlError(const std::string& text, TAdoConnection* connection) = 0;
};

class TSba_ExecuteQueryThread : public TThread {
public:
    TSba_ExecuteQueryThread() = default;
    ~TSba_ExecuteQueryThread() override;

    void SetDriverJob(TSba_QueryThreadDriver* driver);
    // The thread then frees itself when it ends: allocate it with new and leave it after Resume.
    void SetLoaderJob(TSba_QueryThreadLoader* module);

    // Loader job: the statement and the optional copy of its file.
    std::string SQL;
    bool CopyFirst = false;
    std::string SourcePath;
    std::string TargetPath;

    TSba_QueryThreadDriver* Driver() const { return driver_; }
    TSba_QueryThreadLoader* LoaderModule() const { return loaderModule_; }
    // False after the job failed (also when the thread was stopped before it ran).
    bool Succeeded() const { return succeeded_.load(); }
    // The job has ended.
    bool Done() const { return done_.load(); }

protected:
    void Execute() override;

private:
    void RunDriverJob();
    void RunLoaderJob();

    TSba_QueryThreadDriver* driver_ = nullptr;
    TSba_QueryThreadLoader* loaderModule_ = nullptr;
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> done_{false};
};

}  // namespace sba
