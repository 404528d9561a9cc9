#pragma once
// The setting of the import tests: a private data directory (templates, general settings,
// "LoaderSettings.ini"), Windows folder and temporary folder, and an analysis database of the kind
// under test: a copy of the SQLite template (kind 0) or a database on the PostgreSQL test server
// (kind 2).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AdoConnection.h"
#include "Apartment.h"
#include "Clock.h"
#include "Dialogs.h"
#include "PgTestServer.h"
#include "Registry.h"
#include "SbaDatabaseDataModule.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "TestSupport.h"

namespace sba::test {

class ImportSession {
public:
    ImportSession()
        : registry_("SBA_REGISTRY_FILE", dir_.file("registry.ini")),
          windows_("SBA_WINDOWS_DIR", dir_.file("win")),
          temp_("TMPDIR", dir_.file("tmp")) {
        namespace fs = std::filesystem;
        SetMainThread();
        fs::create_directories(DataDir());
        fs::create_directories(dir_.file("win"));
        fs::create_directories(dir_.file("tmp"));
        fs::create_directories(dir_.file("server"));
        for (const char* name : {"loader.mdb", "loader.sql"})
            if (fs::exists(BinaryDir() + "/data/" + name)) fs::copy_file(BinaryDir() + "/data/" + name, DataDir() + name);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        reg.OpenKey(SbaRegKey, true);
        reg.WriteString("DataPath", DataDir());
        WriteGeneralSettings("");
        ListDelimiter = ',';
    }
    ~ImportSession() {
        ServeMainThread();
        if (db_) db_->Connection().Close();
        db_.reset();
        if (server_.Connected() && !name_.empty()) server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
        GetGeneralSettingsIni(true);
        HideMessages = false;
    }
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    std::string DataDir() const { return dir_.file("data") + "/"; }
    std::string TempFolder() const { return dir_.file("tmp") + "/"; }
    std::string ServerFolder() const { return dir_.file("server") + "/"; }
    const TempDir& Dir() const { return dir_; }

    // [General] and [DataBase] lines of "GeneralSettings.txt" (re-read at once).
    void WriteGeneralSettings(const std::string& general) {
        dir_.write("data/GeneralSettings.txt",
                   "[General]\n" + general + "\n[DataBase]\nSqlSrvDefDb=" + PgDefaultDatabase() + "\n");
        GetGeneralSettingsIni(true);
    }
    void WriteProductIni(const std::string& text) { dir_.write("win/RORudozaro80.ini", text); }
    void WriteLoaderSettings(const std::string& text) { dir_.write("data/LoaderSettings.ini", text); }

    // Opens the analysis database of the kind; false when it cannot (the reason is a test failure).
    bool Open(int kind) {
        DBConfigRec config;
        if (kind == 2) {
            name_ = PgTestDbName("imp");
            server_.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
            server_.Open();
            server_.Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
            config.DBType = 2;
            config.CurrServer = PgServerSource();
            config.WinIntSec = true;
            config.DataBaseName = name_;
            config.StorageLoc = ServerFolder();
            config.PhStorageLoc = ServerFolder();
            db_ = std::make_unique<TSba_DatabaseDataModule>(config);
            db_->SetHideSqlErrors(true);
            if (!db_->CreateDatabase()) return false;
        } else {
            const std::string path = dir_.file("run.mdb");
            std::filesystem::copy_file(DataDir() + "loader.mdb", path);
            config.DBPath = path;
            config.DBType = 0;
            db_ = std::make_unique<TSba_DatabaseDataModule>(config);
            db_->SetHideSqlErrors(true);
        }
        return db_->Connect(true);
    }

    // A fact table of our own with a text column: [Note ID] integer, [Note] text (255), [Value] double.
    void AddNoteTable() {
        Exec("CREATE TABLE [Note_meter] ([Note ID] Integer, [Note] Text (255), [Value] Float)");
        const char* columns[][2] = {{"Note ID", "integer"}, {"Note", "string"}, {"Value", "double"}};
        for (int i = 0; i < 3; ++i)
            Exec(std::string("INSERT INTO [MetaData] ([Table Name], [Field Name], [Field Number], [Join Table Name], "
                             "[Dimension], [Dimension Type], [Related Dimension], [Main Fact Table Flag], [Field Type], "
                             "[Key], [Elapsed Time Flag]) VALUES ('Note_meter', '") +
                 columns[i][0] + "', " + std::to_string(i) + ", 'nil', 'no', 'nil', 'nil', 'yes', '" + columns[i][1] +
                 "', 'nil', 'no')");
    }

    TSba_DatabaseDataModule& Db() { return *db_; }
    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }
    int Count(const std::string& sql) { return db_->Connection().ExecuteQuery(sql)->Fields(0).AsInteger(); }

    // Serves the main thread's queue until the module's bulk import has ended.
    static void WaitForImport(TSba_LoaderMetadataDataModule& md) {
        while (md.IsImportRunning()) {
            ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ServeMainThread();
    }
    static void ServeMainThread() {
        for (int i = 0; i < 3; ++i) ProcessMessages();
    }

private:
    TempDir dir_;
    ScopedEnv registry_;
    ScopedEnv windows_;
    ScopedEnv temp_;
    TScaledClock fast_{1000};
    TScopedClock clock_{fast_};
    TScopedModalAnswer answers_{[](const TDialogRequest& r) { return DefaultAnswer(r); }};
    TAdoConnection server_;
    std::string name_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
};

// Parameter names of the tests run on both kinds.
inline std::string KindName(const ::testing::TestParamInfo<int>& info) { return info.param == 2 ? "Server" : "Jet"; }

}  // namespace sba::test
