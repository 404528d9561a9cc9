#pragma once
// TSba_DatabaseDataModule: the one connection to a session's analysis database and what concerns the
// database as a whole: providers, connection strings, creation from the template, attach on the
// server, copy on save, drop, and statements without rows.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AdoConnection.h"
#include "SBTypes.h"

namespace sba {

// The query-result cache as the module uses it. The module creates TWiseQuery (WiseQuery.h) unless
// SetQueryCacheFactory installed another factory; with an empty one statements run directly even
// when UseWiseQuery is on.
class TSba_QueryCache {
public:
    virtual ~TSba_QueryCache() = default;
    virtual void Execute(const std::string& sql, int32_t& recordsAffected) = 0;
    virtual void LoadMastersMap() = 0;
    virtual void ClearList() = 0;
    virtual void DropAllMasters() = 0;
};
class TSba_DatabaseDataModule;
using TSba_QueryCacheFactory = std::function<std::unique_ptr<TSba_QueryCache>(TSba_DatabaseDataModule&)>;
void SetQueryCacheFactory(TSba_QueryCacheFactory factory);

class TSba_DatabaseDataModule {
public:
    // Copies the configuration, creates the closed connection and reads the settings.
    explicit TSba_DatabaseDataModule(const DBConfigRec& config);
    ~TSba_DatabaseDataModule();
    TSba_DatabaseDataModule(const TSba_DatabaseDataModule&) = delete;
    TSba_DatabaseDataModule& operator=(const TSba_DatabaseDataModule&) = delete;

    bool Connect(bool forLoading);
    bool Disconnect();
    std::string GetConnectionString(bool forLoading) const;
    std::string GetServerConnectionString() const;
    bool OpenServerConnection(bool recreate);
    bool AttachDatabase(const std::string& name, const std::string& filePrefix);
    // A database file made with Identity (an identity of NewIdentity) carries it from the moment it
    // takes its name: it is made under the name "<stem>.<identity>.mdb", given it, then renamed.
    bool CreateDatabase(const std::string& identity = "");
    bool CopyDatabaseFiles(const std::string& sourcePrefix, const std::string& targetPath);
    bool SaveDatabaseAs(const std::string& newPath, const std::string& sourcePath);
    bool DropDatabase(const std::string& name);
    bool IsRemoteServer() const;
    int32_t GetServerDriveFreeSpace(bool reconnect);
    std::string GetDatabaseLocation() const;
    std::string GetLocalFilePrefix() const;
    void UseLoadProvider();
    void UseSelectProvider();
    void SetHideSqlErrors(bool value) { hideSqlErrors_ = value; }
    // A statement without rows (through the query-result cache with UseWiseQuery); raises to the caller.
    void Execute(const std::string& sql, int32_t& recordsAffected);
    void ReloadWiseQuery();
    void ClearWiseQueryList();
    void DropWiseQueryMasters();

    // The same object for the module's whole life.
    TAdoConnection& Connection() { return *connection_; }
    // For modules that may outlive this one: the connection stays valid while they hold it.
    std::shared_ptr<TAdoConnection> SharedConnection() const { return connection_; }
    TSba_QueryCache* QueryCache() const { return queryCache_.get(); }

    const std::string& LoadProvider() const { return loadProvider_; }
    const std::string& SelectProvider() const { return selectProvider_; }
    const std::string& DefaultProviderName() const { return defaultProviderName_; }
    const std::string& CurrServer() const { return currServer_; }
    const std::string& DataBaseName() const { return dataBaseName_; }
    const std::string& CurrUser() const { return currUser_; }
    const std::string& CurrPswd() const { return currPswd_; }
    const std::string& DatabaseFile() const { return databaseFile_; }
    const std::string& StorageLoc() const { return storageLoc_; }
    const std::string& PhStorageLoc() const { return phStorageLoc_; }
    const std::string& ServerDefaultDatabase() const { return serverDefaultDatabase_; }
    int32_t DBType() const { return dbType_; }
    bool WinIntSec() const { return winIntSec_; }
    bool HideSqlErrors() const { return hideSqlErrors_; }
    bool KeepDatabase() const { return keepDatabase_; }
    void SetKeepDatabase(bool value) { keepDatabase_ = value; }
    // The owner a server database this module creates is made with (its id and session file): the
    // database exists under its name only once it holds the proof (SbaServerDatabase.h).
    void SetNewOwner(const std::string& id, const std::string& sessionFile) {
        newOwnerId_ = id;
        newOwnerFile_ = sessionFile;
    }
    const std::string& NewOwnerId() const { return newOwnerId_; }
    const std::string& NewOwnerFile() const { return newOwnerFile_; }
    bool Attached() const { return attached_; }
    void SetAttached(bool value) { attached_ = value; }
    bool UseWiseQuery() const { return useWiseQuery_; }
    int32_t MaxRecordsAllowedInASingleMaster() const { return maxRecordsAllowedInASingleMaster_; }
    int32_t MaxRecordsAllowedInAllMasters() const { return maxRecordsAllowedInAllMasters_; }
    int32_t ServerConnectionTimeout() const { return serverConnectionTimeout_; }
    // The connect limit of the database connection, for the module's further connections.
    int32_t ConnectionTimeout() const { return connectionTimeout_; }

    // The text of the last error this module reported (a failed copy, connection or drop), with
    // the system's reason; "" when none.
    const std::string& LastError() const { return lastError_; }

private:
    // Reports through the silent message and keeps the text for LastError.
    void ShowError(const std::string& text);
    std::string lastError_;
    void ReadSettings();
    void CheckProviders();
    void NewConnection(int timeoutSec);
    bool ProviderOpens(const std::string& provider) const;
    void EnsureQueryCache();

    std::string loadProvider_;
    std::string currServer_;
    std::string dataBaseName_;
    std::string currUser_;
    std::string currPswd_;
    std::string selectProvider_;
    std::string defaultProviderName_;
    std::string databaseFile_;
    std::string storageLoc_;
    std::string phStorageLoc_;
    int32_t dbType_ = 0;
    bool winIntSec_ = false;
    std::atomic<bool> hideSqlErrors_{false};  // set by a cancel on the caller's thread
    bool keepDatabase_ = false;
    std::string newOwnerId_, newOwnerFile_;
    std::string serverDefaultDatabase_;
    std::unique_ptr<TSba_QueryCache> queryCache_;
    bool useWiseQuery_ = false;
    int32_t maxRecordsAllowedInASingleMaster_ = 50000;
    int32_t maxRecordsAllowedInAllMasters_ = 100000;
    int32_t serverConnectionTimeout_ = 40;
    int32_t connectionTimeout_ = 40;  // of the database connection
    bool attached_ = false;
    std::shared_ptr<TAdoConnection> connection_;
};

}  // namespace sba
