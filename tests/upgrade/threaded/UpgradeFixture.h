#pragma once
// A private installation with the shipped template database and name tables, and old sessions
// written by the fixture writer, converted through TSba_ConvertVersion.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AdoConnection.h"
#include "Clock.h"
#include "AdoDataSet.h"
#include "ConnectionString.h"
#include "IniFiles.h"
#include "OldSession.h"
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
        manifest_ = oldsession::WriteOldSession(spec);
        sessionFile_ = spec.folder + "/" + name + ".sba";
        database_ = spec.folder + "/" + name + ".mdb";
        return spec.folder;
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
        c.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(database_));
        c.Open();
        std::vector<std::string> values;
        auto rows = c.ExecuteQuery(sql);
        for (; !rows->Eof(); rows->Next()) values.push_back(rows->Fields(0).AsString());
        return values;
    }
    int64_t Rows(const std::string& table) const { return std::stoll(Column("SELECT COUNT(*) FROM [" + table + "]")[0]); }
    bool HasTable(const std::string& table) const {
        return !Column("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower('" + table + "')").empty();
    }
    bool HasColumn(const std::string& table, const std::string& column) const {
        for (const std::string& c : Column("SELECT name FROM pragma_table_info('" + table + "')"))
            if (c == column) return true;
        return false;
    }

    TPrivateInstallation install_;
    oldsession::TOldSessionManifest manifest_;
    std::string sessionFile_;
    std::string database_;
    bool hide_ = true;
    // The polling loop's 200 ms sleeps take 10 ms.
    TScaledClock clock_{20};
    TClock* previousClock_ = nullptr;
};

}  // namespace sba::test
