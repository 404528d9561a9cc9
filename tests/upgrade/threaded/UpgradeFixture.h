#pragma once
// A private installation with the shipped template database and name tables, and old sessions
// written by the fixture writer, converted through TSba_ConvertVersion.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Clock.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "IniFiles.h"
#include "OldSession.h"
#include "PgTestServer.h"
#include "PrivateInstallation.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaUpdateVer.h"
#include "SettingsLog.h"

namespace sba::test {

class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_.CopyShippedData({"loader.mdb", "loader2.mdb", "UpdateVerDim.txt", "ResponseTime.def",
                                  "TransactionSummary.def", "Percentile.def", "Hits per Second.def"});
        // The converter's log, shown by the tests when a conversion goes wrong.
        install_.Dir.write("windows/RORudozaro80.ini", "[Log]\nEnabled=1\nFileName=" + LogFile() + "\nLogMsgs=gen,err,wrn\n");
        LoadLogSettings();
        hide_ = HideMessages.load();
        HideMessages = true;
        previousClock_ = SetClock(&clock_);
    }
    void TearDown() override {
        DropServerDatabases();
        install_.Dir.write("windows/RORudozaro80.ini", "");
        LoadLogSettings();
        SetClock(previousClock_);
        HideMessages = hide_;
    }

    // Writes an old session named Name and loads its session file into a fresh result manager.
    std::string Write(const std::string& name, int version, int kind, bool summary = false) {
        oldsession::TOldSessionSpec spec;
        spec.folder = install_.Dir.file(name);
        spec.version = version;
        spec.kind = kind;
        spec.summary = summary;
        serverDatabase_.clear();
        if (kind == 2) {
            spec.server = PgServerSource();
            serverDatabase_ = oldsession::ServerDatabaseOf(name);
            serverDatabases_.push_back(serverDatabase_);
        }
        manifest_ = oldsession::WriteOldSession(spec);
        sessionFile_ = spec.folder + "/" + name + ".sba";
        database_ = spec.folder + "/" + name + ".mdb";
        return spec.folder;
    }
    // The server databases the test wrote go at its end.
    void DropServerDatabases() {
        for (const std::string& db : serverDatabases_) {
            try {
                TAdoConnection server;
                server.SetConnectionString(PgConnectionString(PgDefaultDatabase()));
                server.Open();
                server.Execute("DROP DATABASE IF EXISTS [" + db + "]");
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the server database " << db << " was not dropped: " << e.what();
            }
        }
        serverDatabases_.clear();
    }
    // The session database's connection: the file of the file kinds, the server database of kind 2.
    std::string SessionConnection() const {
        return serverDatabase_.empty() ? "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(database_)
                                       : PgConnectionString(serverDatabase_);
    }
    std::unique_ptr<TSba_ResultMgr> Load() {
        auto data = std::make_unique<TSba_ResultMgr>(true);
        TMemIniFile ini(sessionFile_);
        data->LoadFromIni(ini);
        data->SessionFile = sessionFile_;
        return data;
    }
    // Converts the session; answers Run's answer.
    bool Convert(TSba_ResultMgr& data, std::unique_ptr<TSba_ConvertVersion>* keep = nullptr) {
        auto converter = std::make_unique<TSba_ConvertVersion>(&data);
        const bool ok = converter->IsCurrentVersion() || converter->Run();
        if (keep) *keep = std::move(converter);
        return ok;
    }
    std::string LogFile() const { return install_.Dir.file("tmp/upgrade.log"); }
    std::string Log() const {
        std::ifstream in(LogFile());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int32_t VerNo() const { return TMemIniFile(sessionFile_).ReadInteger("Workspace", "VerNo", -1); }

    // A statement's first field of each row, on a connection of its own.
    std::vector<std::string> Column(const std::string& sql) const {
        TAdoConnection c;
        c.SetConnectionString(SessionConnection());
        c.Open();
        std::vector<std::string> values;
        auto rows = c.ExecuteQuery(sql);
        for (; !rows->Eof(); rows->Next()) values.push_back(rows->Fields(0).AsString());
        return values;
    }
    int64_t Rows(const std::string& table) const { return std::stoll(Column("SELECT COUNT(*) FROM [" + table + "]")[0]); }
    // Every table of the manifest holds its rows; those it marks -1 are gone.
    void ExpectManifestRows() const {
        for (const auto& [table, rows] : manifest_) {
            SCOPED_TRACE(table);
            if (rows < 0) {
                EXPECT_FALSE(HasTable(table));
            } else if (HasTable(table)) {
                EXPECT_EQ(Rows(table), rows);
            } else {
                ADD_FAILURE() << "no table " << table;
            }
        }
    }
    bool HasTable(const std::string& table) const {
        if (!serverDatabase_.empty())
            return !Column("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name = lower('" +
                           table + "')")
                        .empty();
        return !Column("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower('" + table + "')").empty();
    }
    // The server kind keeps its names in lower case.
    bool HasColumn(const std::string& table, const std::string& column) const {
        if (!serverDatabase_.empty())
            return !Column("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' AND table_name = lower('" +
                           table + "') AND column_name = lower('" + column + "')")
                        .empty();
        for (const std::string& c : Column("SELECT name FROM pragma_table_info('" + table + "')"))
            if (c == column) return true;
        return false;
    }

    TPrivateInstallation install_;
    oldsession::TOldSessionManifest manifest_;
    std::string sessionFile_;
    std::string database_;
    std::string serverDatabase_;  // kind 2: the session's server database
    std::vector<std::string> serverDatabases_;
    bool hide_ = true;
    // The polling loop's 200 ms sleeps take 10 ms.
    TScaledClock clock_{20};
    TClock* previousClock_ = nullptr;
};

}  // namespace sba::test
