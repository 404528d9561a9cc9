#pragma once
// A small database for the measurement-tree tests: tree rows and map rows in tables of their own
// with a sequence column, so that every record set comes in the order the test wrote it.
// SQLite by default; the server kind on the PostgreSQL test server.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbBackend.h"
#include "PgTestServer.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba::test {

struct TTreeRow {
    int Id;
    int ParentId;
    int Kind;
    int SubId;
};

// One row of a map table: node id, then texts (std::nullopt writes a null).
struct TMapRow {
    int SubId;
    std::vector<std::optional<std::string>> Texts;
};

class TMsrsTreeTestDb {
public:
    explicit TMsrsTreeTestDb(bool server = false) : server_(server) {
        connection_ = std::make_unique<TAdoConnection>();
        if (server_) {
            static int counter = 0;
            name_ = PgTestDbName("msrstree" + IntToStr(++counter));
            admin_ = std::make_unique<TAdoConnection>();
            admin_->SetConnectionString(PgConnectionString(PgDefaultDatabase()));
            admin_->Open();
            admin_->Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
            admin_->Execute("CREATE DATABASE [" + name_ + "]");
            connection_->SetConnectionString(PgConnectionString(name_));
        } else {
            const std::string path = dir_.file("tree.mdb");
            CreateSqliteDatabaseFile(path);
            connection_->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        }
        connection_->Open();
    }
    ~TMsrsTreeTestDb() {
        connection_.reset();
        if (admin_) admin_->Execute("DROP DATABASE IF EXISTS [" + name_ + "]");
    }

    // Table [name] holding the tree rows; answers them as an open record set of four columns.
    std::unique_ptr<TAdoDataSet> TreeRows(const std::vector<TTreeRow>& rows, const std::string& name = "Tree") {
        connection_->Execute("CREATE TABLE [" + name +
                             "] ([Seq] Integer, [Tree Path ID] Integer, [Parent Path ID] Integer, [Msr Type] Integer, "
                             "[Msr ID] Integer);");
        int seq = 0;
        for (const TTreeRow& r : rows)
            connection_->Execute("INSERT INTO [" + name + "] VALUES (" + IntToStr(++seq) + ", " + IntToStr(r.Id) + ", " +
                                 IntToStr(r.ParentId) + ", " + IntToStr(r.Kind) + ", " + IntToStr(r.SubId) + ");");
        return Query("SELECT [Tree Path ID], [Parent Path ID], [Msr Type], [Msr ID] FROM [" + name + "] ORDER BY [Seq];");
    }

    // Table [name] of a node kind: the node id, then one text column per text of the first row.
    std::unique_ptr<TAdoDataSet> MapRows(const std::string& name, const std::vector<TMapRow>& rows) {
        const size_t width = rows.empty() ? 1 : rows.front().Texts.size();
        std::string columns, select;
        for (size_t c = 0; c < width; ++c) {
            columns += ", [T" + IntToStr(static_cast<int>(c)) + "]" + (server_ ? " varchar(255)" : " Text (255)");
            select += ", [T" + IntToStr(static_cast<int>(c)) + "]";
        }
        connection_->Execute("CREATE TABLE [" + name + "] ([Seq] Integer, [Id] Integer" + columns + ");");
        int seq = 0;
        for (const TMapRow& r : rows) {
            std::string values = IntToStr(++seq) + ", " + IntToStr(r.SubId);
            for (const auto& t : r.Texts) values += ", " + (t ? "'" + *t + "'" : std::string("NULL"));
            connection_->Execute("INSERT INTO [" + name + "] VALUES (" + values + ");");
        }
        return Query("SELECT [Id]" + select + " FROM [" + name + "] ORDER BY [Seq];");
    }

    std::unique_ptr<TAdoDataSet> Query(const std::string& sql) { return connection_->ExecuteQuery(sql); }
    TAdoConnection& Connection() { return *connection_; }

private:
    bool server_;
    TempDir dir_;
    std::string name_;
    std::unique_ptr<TAdoConnection> admin_;
    std::unique_ptr<TAdoConnection> connection_;
};

}  // namespace sba::test
