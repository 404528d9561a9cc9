#pragma once
// The setting of the diagnostics tests: a private installation with an empty data folder,
// a small analysis database made from the schema source with rows the test writes, and the active
// session's metadata module and SQL logical-name map installed for the time of a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ActiveSessionServices.h"
#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "OrderedMaps.h"
#include "PgAnalysisDatabase.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "SbaDatabaseDataModule.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SchemaScript.h"
#include "TestSupport.h"
#include "Variant.h"

namespace sba::test {

// A private installation whose general settings name the test server's default database.
class DiagnosticsEnv {
public:
    DiagnosticsEnv() { install_.WriteGeneralSettings("[General]\n[DataBase]\nSqlSrvDefDb=" + PgDefaultDatabase() + "\n"); }
    ~DiagnosticsEnv() { GetGeneralSettingsIni(true); }
    std::string DataDir() const { return install_.DataDir(); }
    const TempDir& Dir() const { return install_.Dir; }
    void CopyShippedData(std::initializer_list<const char*> names) const { install_.CopyShippedData(names); }

private:
    TPrivateInstallation install_;
};

// An analysis database made from the schema source, open through its module: an SQLite file at
// Path (kind 0) or a database on the PostgreSQL test server (kind 2).
class AnalysisDb {
public:
    AnalysisDb(const std::string& path, int kind = 0) {
        DBConfigRec config;
        if (kind == 2) {
            name_ = PgTestDbName("diag");
            server_.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
            server_.Open();
            CreatePgAnalysisDatabase(server_, name_);
            config.DBType = 2;
            config.CurrServer = PgServerSource();
            config.WinIntSec = true;
            config.DataBaseName = name_;
        } else {
            CreateSqliteDatabaseFile(path);
            config.DBPath = path;
            config.DBType = 0;
        }
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        db_->SetHideSqlErrors(true);
        db_->SetAttached(true);
        if (!db_->Connect(false)) throw std::runtime_error("cannot open the analysis database");
        if (kind != 2)
            RunSchemaScript(db_->Connection(), ReadWholeFile(SourceDir() + "/data/schema/analysis.sql"));
        metadata_.SetDatabase(db_.get());
    }
    ~AnalysisDb() {
        metadata_.SetDatabase(nullptr);
        metadata_.ClearValueCache();
        db_.reset();
        if (!name_.empty()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
    }

    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }
    void Rows(const std::string& table, const std::vector<std::string>& values) {
        for (const std::string& v : values) Exec("INSERT INTO [" + table + "] VALUES (" + v + ")");
    }
    TSba_DatabaseDataModule& Module() { return *db_; }
    TSba_MetadataDataModule& Metadata() { return metadata_; }

private:
    TAdoConnection server_;
    std::string name_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule metadata_;
};

// Installs the two entries of the active session for the scope; nil entries stay nil.
class ScopedActiveSession {
public:
    ScopedActiveSession(TSba_MetadataDataModule* metadata, TMapIdToVars* sqlNames) {
        SetActiveSessionServices({[metadata] { return metadata; }, [sqlNames] { return sqlNames; }});
    }
    ~ScopedActiveSession() { SetActiveSessionServices({}); }
    ScopedActiveSession(const ScopedActiveSession&) = delete;
    ScopedActiveSession& operator=(const ScopedActiveSession&) = delete;
};

// Record sets from SELECT texts on a database file of their own.
class RowSource {
public:
    RowSource() {
        CreateSqliteDatabaseFile(dir_.file("rows.mdb"));
        connection_.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir_.file("rows.mdb"));
        connection_.Open();
    }
    std::unique_ptr<TAdoDataSet> Row(const std::string& select) { return connection_.ExecuteQuery(select); }

private:
    TempDir dir_;
    TAdoConnection connection_;
};

inline void SetMapValues(TMapIdToVars& map, int32_t id, std::vector<Variant> values) {
    map.SetValues(id, std::make_shared<TArrayOfVars>(std::move(values)));
}

}  // namespace sba::test
