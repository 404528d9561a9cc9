/*
 * Runs the catalogue module on a private copy of the template database, so a test can insert rows
 * and create or drop tables without touching another. SetUp copies the file, connects and then
 * binds the module. Query methods open their result in the one recordset MetaDataQuery, and a test
 * copies it into a matrix before the next statement replaces it. SQL error dialogs go to a counter
 * that runs on through a test, so each expected count depends on the calls before it. The two
 * CatalogueSql tests need no database because they call static functions that only return text.
 */
#include "SbaMetadataDataModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "Dialogs.h"
#include "SbaDatabaseDataModule.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

// A copy of the empty analysis database that the build writes from the schema source, with the
// catalogue module bound to it. SQL error dialogs are counted, not shown.
class Catalogue : public ::testing::Test {
protected:
    // Stops early, with the path in the message, when the build has not produced the template. The
    // module is bound after the connection is open, so the tests can send statements at once.
    void SetUp() override {
        const std::string templ = test::BinaryDir() + "/data/loader.mdb";
        ASSERT_TRUE(std::filesystem::exists(templ)) << templ;
        path_ = dir_.file("run.mdb");
        std::filesystem::copy_file(templ, path_);
        DBConfigRec config;
        config.DBPath = path_;
        config.DBType = 0;
        db_ = std::make_unique<TSba_DatabaseDataModule>(config);
        ASSERT_TRUE(db_->Connect(false));
        md_.SetDatabase(db_.get());
    }
    // The module is given a raw pointer to db_, so it is unbound and its cached recordsets are
    // released while the connection still exists.
    void TearDown() override {
        md_.SetDatabase(nullptr);
        md_.ClearValueCache();
    }

    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }

    test::TempDir dir_;
    std::string path_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
    int dialogs_ = 0;
    // Answers each modal request with mrOk so that no test waits for a user, and counts the SQL
    // error form alone. It is declared after dialogs_, which its lambda changes, and so is
    // destroyed before it.
    TScopedModalAnswer answers_{[this](const TDialogRequest& r) {
        if (r.Kind == TDialogKind::ModalForm && r.FormClass == "TSQLErrorForm") ++dialogs_;
        return mrOk;
    }};
};

TEST(CatalogueSql, FactTableDimensionsStatementIsExact) {
    EXPECT_EQ(TSba_MetadataDataModule::BuildFactTableDimensionsSql("Event_meter"),
              "SELECT [Table Name], [Field Name], [Dimension Type], [Related Dimension] FROM MetaData WHERE "
              "[Dimension] = 'yes' and [Table Name] in (select Distinct [Table Name] from MetaData where ([Join "
              "Table Name] = 'Event_meter') or ([Table Name] = 'Event_meter')) ORDER BY [Table Name];");
    // A name from a graph definition cannot leave its text literal.
    const std::string sql = TSba_MetadataDataModule::BuildFactTableDimensionsSql("x') or ('1'='1");
    // Each quote in the name is doubled, so x') or ('1'='1 arrives as x'') or (''1''=''1, which
    // SQL reads as one text and not as further conditions.
    EXPECT_NE(sql.find("= 'x'') or (''1''=''1')"), std::string::npos) << sql;
}

// Breakdown_meter, in whatever case, has its own map table; the other meter and the empty name
// shown here fall back to Event_map.
TEST(CatalogueSql, MapTableOfMeter) {
    EXPECT_EQ(TSba_MetadataDataModule::GetMapTableOfMeter("BREAKDOWN_METER"), "Breakdown_map");
    EXPECT_EQ(TSba_MetadataDataModule::GetMapTableOfMeter("Event_meter"), "Event_map");
    EXPECT_EQ(TSba_MetadataDataModule::GetMapTableOfMeter(""), "Event_map");
}

// Checks the catalogue table against the real tables, since the module builds its joins from the
// catalogue alone. A wrong field number or join name there would show up as failing or wrong
// statements elsewhere.
TEST_F(Catalogue, TemplateCatalogueDescribesEveryTable) {
    TMatrix rows;
    md_.OpenMainFactTables();
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    EXPECT_EQ(rows.size(), 13u);
    for (const auto& row : rows) EXPECT_TRUE(md_.TableExists(row[0])) << row[0];

    // Every catalogued column exists at its field number.
    md_.QueryToArray("SELECT DISTINCT [Table Name], [Field Name], [Field Number] FROM MetaData", rows);
    ASSERT_FALSE(rows.empty());
    TAdoConnection& c = db_->Connection();
    for (const auto& row : rows) {
        // Field numbers count from 0, like the fields of the recordset. The range is asserted
        // before the field is read, so a number that is too high ends the test with the table and
        // column named.
        auto ds = c.ExecuteQuery("SELECT * FROM [" + row[0] + "]");
        const int n = StrToInt(row[2]);
        ASSERT_LT(n, ds->FieldCount()) << row[0] << "." << row[1];
        EXPECT_TRUE(SameText(ds->Fields(n).FieldName(), row[1])) << row[0] << "." << row[1];
    }

    // A fact column that names a joined table holds that table's id: the secondary table has a column
    // of the same name as its id, catalogued as serving the fact table.
    md_.QueryToArray("SELECT [Table Name], [Field Name], [Join Table Name] FROM MetaData WHERE "
                     "[Main Fact Table Flag] = 'yes' AND [Join Table Name] <> 'nil'",
                     rows);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        TMatrix id;
        md_.QueryToArray("SELECT [Field Number] FROM MetaData WHERE [Table Name] = '" + row[2] +
                             "' AND [Field Name] = '" + row[1] + "' AND [Join Table Name] = '" + row[0] +
                             "' AND [Key] = 'id'",
                         id);
        // Comparing with the whole matrix asks for exactly one catalogue row, and for the id to be
        // the first column of the joined table.
        EXPECT_EQ(id, (TMatrix{{"0"}})) << row[0] << "." << row[1] << " -> " << row[2];
    }
    // A field name is joined in every fact table that has it, or in none.
    md_.QueryToArray("SELECT DISTINCT a.[Field Name] FROM MetaData a, MetaData b WHERE a.[Field Name] = b.[Field Name] "
                     "AND a.[Main Fact Table Flag] = 'yes' AND b.[Main Fact Table Flag] = 'yes' AND "
                     "a.[Join Table Name] = 'nil' AND b.[Join Table Name] <> 'nil'",
                     rows);
    // The text after the expectation is evaluated only when it fails, which is when rows has a
    // first row to show.
    EXPECT_TRUE(rows.empty()) << rows[0][0];
    // Every secondary table has an id column and at least one key column.
    md_.QueryToArray("SELECT DISTINCT [Table Name] FROM MetaData WHERE [Main Fact Table Flag] = 'no'", rows);
    EXPECT_GE(rows.size(), 30u);
    for (const auto& row : rows) {
        TMatrix keys;
        md_.QueryToArray("SELECT DISTINCT [Field Number], [Key] FROM MetaData WHERE [Table Name] = '" + row[0] +
                             "' AND [Key] <> 'nil' ORDER BY [Field Number]",
                         keys);
        // The rows are ordered by field number, so the first must be field 0 with the key id. Two
        // rows are the minimum: the id and one key column.
        ASSERT_GE(keys.size(), 2u) << row[0];
        EXPECT_EQ(keys[0], (std::vector<std::string>{"0", "id"})) << row[0];
    }

    std::string table, field;
    ASSERT_TRUE(md_.GetElapsedTimeColumn(table, field));
    EXPECT_EQ(table, "Event_meter");
    EXPECT_EQ(field, "End Time");
    EXPECT_EQ(dialogs_, 0);
}

TEST_F(Catalogue, FactTableDimensionsComeFromTheTableAndItsJoins) {
    md_.OpenFactTableDimensions("Event_meter");
    TMatrix rows;
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    // Compares whole rows, so the type and the related dimension must match along with the table
    // and field names.
    auto has = [&](const std::vector<std::string>& want) {
        for (const auto& r : rows)
            if (r == want) return true;
        return false;
    };
    EXPECT_TRUE(has({"Event_map", "Event Name", "discrete", "nil"}));
    EXPECT_TRUE(has({"Event_meter", "Value", "continuous", "Event Name"}));
    EXPECT_TRUE(has({"Event_meter", "End Time", "continuous", "nil"}));
    EXPECT_TRUE(has({"Host", "Host Name", "discrete", "nil"}));
    EXPECT_FALSE(has({"ErrorMessage", "Error Message", "discrete", "nil"}));  // joins Error_meter only
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1][0], rows[i][0]);

    // Field names are accepted with or without brackets, and the last argument equals the length
    // of the list. Event Name leads to Event_map and Host Name to Host, each with the id column
    // used for the join. Tree Path ID adds no row.
    md_.OpenJoinedTables("Event_meter", {"[Event Name]", "[Tree Path ID]", "Host Name"}, 3);
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Event_map", "Event ID"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Host", "Host ID"}));
}

TEST_F(Catalogue, JoinedTablesTakeTheMainTableAndTheFieldsAsNames) {
    // Only Odd holds the field; a placeholder replaced inside the substituted field would admit Even.
    for (const char* row : {"('Odd', ':MainFactTable', 1, ' OR 1=1 OR ')", "('Even', 'Other', 1, ' OR 1=1 OR ')"})
        Exec(std::string("INSERT INTO [MetaData] ([Table Name], [Field Name], [Field Number], [Join Table Name]) "
                         "VALUES ") + row);
    // The main table's name is itself a piece of SQL and the field's name is the placeholder. If
    // the placeholder were replaced again inside the field text, the OR would become part of the
    // statement and the Even row would match too.
    md_.OpenJoinedTables(" OR 1=1 OR ", {":MainFactTable"}, 1);
    TMatrix rows;
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Odd", ":MainFactTable"}));
}

TEST_F(Catalogue, EventIdsAndNames) {
    Exec("INSERT INTO [Event_map] VALUES (12, 'Transaction', 'Login', -1)");
    Exec("INSERT INTO [Event_map] VALUES (3, 'Transaction', 'it''s', -1)");
    Exec("INSERT INTO [Breakdown_map] VALUES (7, 'Page', 'home', 'http://h/home', -1)");

    TStringList list;
    // With true an item is written as id=name, otherwise as the name alone. The order is by
    // number, so 3 comes before 12, although 12 would be first as text.
    md_.GetEventNameIds("Event_map", list, true);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "3=it's");
    EXPECT_EQ(list[1], "12=Login");
    list.Clear();
    md_.GetEventNameIds("Event_map", list, false);
    EXPECT_EQ(list.CommaText(), "it's,Login");

    // The table may be a meter, which is translated to its map table, or the map table itself. An
    // unknown name and a missing map table both give -1, and neither raises a dialog.
    struct Case { std::string name, table; int32_t id; };
    for (const Case& c : {Case{"Login", "Event_meter", 12}, Case{"Login", "ERROR_METER", 12},
                          Case{"Login", "Event_map", 12}, Case{"it's", "SQLBD_meter", 3},
                          Case{"home", "Breakdown_meter", 7}, Case{"Logout", "Event_meter", -1},
                          Case{"Login", "NoSuch_map", -1}})
        EXPECT_EQ(md_.GetEventId(c.name, c.table), c.id) << c.name << " in " << c.table;
    EXPECT_EQ(dialogs_, 0);
    // A table without the event columns fails the statement: the dialog, then the empty answer.
    EXPECT_EQ(md_.GetEventId("Login", "URL_meter"), -1);
    EXPECT_EQ(dialogs_, 1);

    // This look-up answers -100 for an unknown name where GetEventId answers -1, so a caller must
    // test for the right one.
    EXPECT_EQ(md_.GetEventMapId("Login"), 12);
    EXPECT_EQ(md_.GetEventMapId("Logout"), -100);

    // The variable starts as "x" and later holds Login, to show that an unknown id and an empty
    // table name clear the result and do not leave the old text.
    std::string name = "x";
    md_.GetEventName("Event_map", 12, name);
    EXPECT_EQ(name, "Login");
    md_.GetEventName("Event_map", 99, name);
    EXPECT_EQ(name, "");
    md_.GetEventName("", 12, name);
    EXPECT_EQ(name, "");
}

// Follows the dialog counter through a series of failures, one dialog for each statement that
// failed. The counts are running totals, so a call added in between shifts all those after it.
TEST_F(Catalogue, FailingStatementsShowTheDialogAndAnswerEmpty) {
    EXPECT_EQ(md_.GetScalar("select max([Event ID])", "NoSuchTable", "", ""), -100.0);
    EXPECT_EQ(dialogs_, 1);
    // The old row shows that the output is emptied on failure; a caller cannot mistake earlier
    // data for a result.
    TMatrix rows{{"old"}};
    md_.QueryToArray("SELECT * FROM [NoSuchTable]", rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(md_.OpenQuery("SELECT * FROM [NoSuchTable]", true), nullptr);
    EXPECT_EQ(dialogs_, 3);
    TStringList list;
    md_.GetEventNameIds("NoSuch_map", list, true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(dialogs_, 4);

    // The look-ups that read a row answer their default instead of raising.
    Exec("DROP TABLE [Event_map]");
    // GetEventMapId sends its statement and fails with a dialog, which makes five. GetEventId
    // first looks whether the map table exists and so adds none.
    EXPECT_EQ(md_.GetEventMapId("Login"), -100);
    EXPECT_EQ(dialogs_, 5);
    EXPECT_EQ(md_.GetEventId("Login", "Event_meter"), -1);  // no map table: no statement
    EXPECT_EQ(dialogs_, 5);

    // Hidden SQL errors suppress only the dialog.
    db_->SetHideSqlErrors(true);
    EXPECT_EQ(md_.GetEventMapId("Login"), -100);
    md_.QueryToArray("SELECT * FROM [NoSuchTable]", rows);
    EXPECT_EQ(dialogs_, 5);
    // The table is made again while errors are still hidden. The right ids come back, so hiding
    // errors does not switch the look-ups off, and the earlier failures leave nothing behind.
    Exec("CREATE TABLE [Event_map] ([Event ID] Long, [Event Type] Text (50), [Event Name] Text (255), "
         "[Describe ID] Long)");
    Exec("INSERT INTO [Event_map] VALUES (12, 'Transaction', 'Login', -1)");
    EXPECT_EQ(md_.GetEventMapId("Login"), 12);
    EXPECT_EQ(md_.GetEventId("Login", "Event_meter"), 12);
}

TEST_F(Catalogue, DimensionValueQueries) {
    Exec("INSERT INTO [Event_map] VALUES (1, 'Transaction', 'a', -1)");
    Exec("INSERT INTO [Event_map] VALUES (2, 'Transaction', 'b', -1)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (1, 1.0, 0.5)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (1, 2.0, 1.5)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (2, 3.0, 4.0)");

    // While SQL errors are hidden the value queries still run and give the real rows.
    db_->SetHideSqlErrors(true);
    // Kind 0 lists the distinct values of a text field through the joined table. Event a has two
    // meter rows but is listed once.
    ASSERT_TRUE(md_.OpenDimensionValues("Event_meter", "Event_map", "Event Name", 0, "", ""));
    TMatrix rows;
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    EXPECT_EQ(rows, (TMatrix{{"a"}, {"b"}}));

    // Kind 4 gives one row with the lowest and highest value. The condition keeps the two rows of
    // event 1, 0.5 and 1.5, and leaves out the 4.0 of event 2.
    ASSERT_TRUE(md_.OpenDimensionValues("Event_meter", "", "Value", 4, "[Event ID] = 1", ""));
    EXPECT_EQ(md_.MetaDataQuery().FieldByName("Minimum").AsFloat(), 0.5);
    EXPECT_EQ(md_.MetaDataQuery().FieldByName("Maximun").AsFloat(), 1.5);

    // Kind 6 gives a row for each base value with the minimum, the maximum and then the name: 0.5,
    // 1.5, a and 4, 4, b.
    ASSERT_TRUE(md_.OpenDimensionValues("Event_meter", "", "Value", 6, "", "Event Name"));
    md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "a");
    EXPECT_EQ(StrToFloat(rows[0][0]), 0.5);
    EXPECT_EQ(StrToFloat(rows[1][1]), 4.0);
    db_->SetHideSqlErrors(false);

    // The ranges by base value: ids of one name join, ids without a map row and null values count
    // nowhere, and the condition selects the main table's rows.
    Exec("INSERT INTO [Event_map] VALUES (3, 'Transaction', 'a', -1)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (3, 4.0, -2.0)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (3, 5.0, NULL)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (9, 6.0, 100.0)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (NULL, 7.0, -50.0)");
    Exec("INSERT INTO [Event_meter] ([Event ID], [End Time], [Value]) VALUES (2, 8.0, 3.0)");
    struct RangeCase {
        std::string condition;
        bool mainRowsOnly;
        TMatrix want;  // min, max, base value
    };
    // The eight meter rows have rowids 1 to 8 in insertion order. Without a condition, a covers
    // ids 1 and 3, so -2 to 1.5, and b covers 3 to 4. Rows 5 to 7 hold a null value, an id without
    // a map row and a null id: a is still listed, with both ends empty. The flag is true only for
    // conditions that name the main table alone.
    const RangeCase ranges[] = {
        {"", false, {{"-2", "1.5", "a"}, {"3", "4", "b"}}},
        {"[Event_meter].rowid > 3", true, {{"-2", "-2", "a"}, {"3", "3", "b"}}},
        {"[Event_meter].rowid > 4 AND [Event_meter].[End Time] < 8", true, {{"", "", "a"}}},
        {"[Event_meter].rowid > 100", true, {}},
        // A condition on the joined table.
        {"[Event Name] = 'b'", false, {{"3", "4", "b"}}},
        {"[Event_map].[Event ID] = 3 AND [Event_meter].[Value] IS NOT NULL", false, {{"-2", "-2", "a"}}},
    };
    for (const RangeCase& c : ranges) {
        ASSERT_TRUE(md_.OpenDimensionValues("Event_meter", "", "Value", 6, c.condition, "Event Name", c.mainRowsOnly))
            << c.condition;
        md_.RecordsetToArray(&md_.MetaDataQuery(), rows);
        // A number may come back as 4 or 4.0, so both ends are parsed and written again in one
        // form before the comparison. Empty ends stay empty, as they cannot be parsed.
        for (auto& row : rows)
            for (size_t i = 0; i < 2 && i < row.size(); ++i)
                if (!row[i].empty()) row[i] = FloatToStr(StrToFloat(row[i]));
        EXPECT_EQ(rows, c.want) << c.condition;
    }

    // The recordset is closed first so that Active tells whether this call opened anything. Kind 6
    // cannot group without a base dimension and is refused before a statement is sent.
    md_.MetaDataQuery().Close();
    EXPECT_FALSE(md_.OpenDimensionValues("Event_meter", "", "Value", 6, "", ""));
    EXPECT_FALSE(md_.MetaDataQuery().Active());  // nothing ran

    EXPECT_FALSE(md_.OpenDimensionValues("NoTable", "", "Value", 4, "", ""));
    EXPECT_FALSE(md_.OpenDimensionValues("NoTable", "", "Value", 6, "", "Event Name"));
    EXPECT_EQ(dialogs_, 0);  // ranges fail quietly
    // Kind 0 behaves differently from the ranges: the failing statement shows its dialog and the
    // call still answers true. True therefore means that the kind was accepted, not that rows are
    // ready. Kind 5, below, is refused.
    EXPECT_TRUE(md_.OpenDimensionValues("Event_meter", "NoTable", "Event Name", 0, "", ""));
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(md_.OpenDimensionValues("Event_meter", "Event_map", "Event Name", 5, "", ""));
}

// Brackets around a field are ignored in the key but case counts. Host Name and [Host Name] share
// an index, host name gets another, and so two entries are held.
TEST_F(Catalogue, ValueCacheIsKeyedByTableAndBracketedField) {
    Exec("INSERT INTO [Host] VALUES (2, 'h2', 'N/A')");
    Exec("INSERT INTO [Host] VALUES (1, 'h1', 'lab')");
    int a, b, c;
    md_.GetDimeValuesRSIndex("Host", "Host Name", a);
    md_.GetDimeValuesRSIndex("Host", "[Host Name]", b);
    md_.GetDimeValuesRSIndex("Host", "host name", c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(md_.ValueCacheCount(), 2);

    // The condition is applied even though the same field was cached above without one: h1 is the
    // first value read. Kind 4 has no list of values to cache and gives null.
    TAdoDataSet* rs = md_.GetCachedDimensionValues("Event_meter", "Host", "Host Name", 0, "[Host ID] = 1", "");
    ASSERT_NE(rs, nullptr);
    rs->First();
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->FieldByName("Host Name").AsString(), "h1");
    EXPECT_EQ(md_.GetCachedDimensionValues("Event_meter", "Host", "Host Name", 4, "", ""), nullptr);

    // Maps each id to the other columns of its row in table order, so id 1 holds h1 and lab. The
    // second request returns the same object, which means that callers share it and must not free
    // it.
    TMapIdToVars* map = md_.GetListOrVals("Host", "Host ID");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Count(), 2);
    ASSERT_EQ(map->GetValues(1)->size(), 2u);
    EXPECT_EQ((*map->GetValues(1))[0].AsString(), "h1");
    EXPECT_EQ((*map->GetValues(2))[1].AsString(), "N/A");
    EXPECT_EQ(md_.GetListOrVals("Host", "Host ID"), map);

    try {
        md_.GetListOrVals("NoSuchTable", "Id");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "GetListOrVals( NoSuchTable, Id) failed");
    }
    md_.ClearValueCache();
    EXPECT_EQ(md_.ValueCacheCount(), 0);
}

TEST_F(Catalogue, NotificationsJoinTheirValueColumns) {
    // The two text columns are joined into one value: 250 letters followed by bcd, with the
    // trailing blanks gone. In the Short row the second column is all blanks, so the value is x
    // alone.
    const std::string first(250, 'a');
    Exec("INSERT INTO [Notifications] VALUES ('Long', '" + first + "', 'bcd  ', 1.5, 2.5, 7, 'Breakdown_meter')");
    Exec("INSERT INTO [Notifications] VALUES ('Short', 'x', '  ', 0, 0, -1, '*')");
    // Both ways of reading must give the same record. One rec is used for both names, which also
    // shows that the long value is replaced by the short one.
    for (bool cached : {false, true}) {
        TDBNotificationRec rec;
        rec.PropertyName = "Long";
        ASSERT_TRUE(md_.ReadNotification(rec, cached));
        EXPECT_EQ(rec.Value, first + "bcd");
        EXPECT_EQ(rec.FVal1, 1.5);
        EXPECT_EQ(rec.FVal2, 2.5);
        EXPECT_EQ(rec.IntVal, 7);
        EXPECT_EQ(rec.AddInfo, "Breakdown_meter");
        rec.PropertyName = "Short";
        ASSERT_TRUE(md_.ReadNotification(rec, cached));
        EXPECT_EQ(rec.Value, "x");
        if (cached) {
            rec.PropertyName = "long";  // the cache compares names exactly
            EXPECT_FALSE(md_.ReadNotification(rec, cached));
        }
        // The quote must be escaped in the direct read. The dialog count of 0 at the end shows
        // that the name was simply not found and that no statement failed.
        rec.PropertyName = "it's";
        EXPECT_FALSE(md_.ReadNotification(rec, cached));
    }
    EXPECT_EQ(dialogs_, 0);
}

TEST_F(Catalogue, ForwardOnlyQueriesLastUntilTheQueryCloses) {
    EXPECT_EQ(md_.OpenDescription(), nullptr);  // no rows
    Exec("INSERT INTO [Description] VALUES (2, 'second')");
    Exec("INSERT INTO [Description] VALUES (1, 'first')");
    // The result is the module's shared query, switched to a forward-only server cursor for a fast
    // single pass. Rows must be taken from it before another statement is opened on it.
    TAdoDataSet* rs = md_.OpenDescription();
    ASSERT_EQ(rs, &md_.MetaDataQuery());
    EXPECT_EQ(rs->CursorType, TCursorType::ctOpenForwardOnly);
    EXPECT_EQ(rs->CursorLocation, TCursorLocation::clUseServer);
    EXPECT_TRUE(rs->AsyncFetch);
    EXPECT_EQ(rs->CacheSize, 10000);
    TMatrix rows;
    TSba_MetadataDataModule::RecordsetToArray(rs, rows);
    EXPECT_EQ(rows, (TMatrix{{"1", "first"}, {"2", "second"}}));

    // Closing puts back the keyset cursor on the client. Without that the next query would inherit
    // the forward-only settings; here it can count its two rows again.
    md_.MetaDataQuery().Close();
    EXPECT_EQ(md_.MetaDataQuery().CursorType, TCursorType::ctKeyset);
    EXPECT_EQ(md_.MetaDataQuery().CursorLocation, TCursorLocation::clUseClient);
    EXPECT_FALSE(md_.MetaDataQuery().AsyncFetch);
    EXPECT_EQ(md_.MetaDataQuery().CacheSize, 10000);
    ASSERT_NE(md_.OpenQueryDataSet("SELECT * FROM [Description]", false), nullptr);
    EXPECT_EQ(md_.MetaDataQuery().RecordCount(), 2);
}

// The field and value arguments form an optional condition, and empty ones mean the whole table.
// No matching row gives -100, the same answer as a failed statement, so the number alone does not
// tell the two apart.
TEST_F(Catalogue, ScalarsAndBaseDimensionValues) {
    Exec("INSERT INTO [Event_map] VALUES (12, 'Transaction', 'Login', -1)");
    Exec("INSERT INTO [Event_map] VALUES (13, 'Transaction', 'Logout', -1)");
    EXPECT_EQ(md_.GetScalar("select max([Event ID])", "Event_map", "", ""), 13.0);
    EXPECT_EQ(md_.GetScalar("select [Event ID]", "Event_map", "Event Name", "Login"), 12.0);
    EXPECT_EQ(md_.GetScalar("select [Event ID]", "Event_map", "Event Name", "None"), -100.0);

    TMatrix rows;
    md_.GetBaseDimensionValues("Event_meter", "Event Name", rows);
    EXPECT_EQ(rows, (TMatrix{{"Login"}, {"Logout"}}));
}

// A row holds the parent's id and name, followed by the type of the child event. Error 5 with
// father 1 gives 1, Buy, Error. The second call has no meter rows to work from and must empty the
// matrix.
TEST_F(Catalogue, ParentEventsOfErrors) {
    Exec("INSERT INTO [Event_map] VALUES (1, 'Transaction', 'Buy', -1)");
    Exec("INSERT INTO [Event_map] VALUES (2, 'Error', 'Error 5', -1)");
    Exec("INSERT INTO [Error_meter] ([Event ID], [Father ID]) VALUES (2, 1)");
    Exec("INSERT INTO [Error_meter] ([Event ID], [Father ID]) VALUES (2, -1)");
    TMatrix rows;
    md_.GetParentEvents("Error_meter", rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "Buy", "Error"}));
    md_.GetParentEvents("Breakdown_meter", rows);  // no fathers at all
    EXPECT_TRUE(rows.empty());
}

TEST_F(Catalogue, TableUtilities) {
    EXPECT_TRUE(md_.TableExists("event_MAP"));
    EXPECT_FALSE(md_.TableExists("Nope"));
    // The function name between double asterisks is a marker that is replaced before the statement
    // runs. Event_map is still empty, so this checks that the table is created even without rows.
    md_.CreateTableFromSql("SELECT **SQRT**([Event ID]) AS r INTO [Roots] FROM [Event_map];", "Roots");
    ASSERT_TRUE(md_.TableExists("Roots"));
    Exec("INSERT INTO [Event_map] VALUES (16, 'Transaction', 'Login', -1)");
    md_.CopyTable("Map2", "Event_map");
    EXPECT_EQ(md_.GetScalar("select count(*)", "Map2", "", ""), 1.0);
    // A missing source creates no target, and dropping a table twice is accepted. Neither shows a
    // dialog, so callers need not test for the table first.
    md_.CopyTable("Map3", "Missing");
    EXPECT_FALSE(md_.TableExists("Map3"));
    md_.DropTable("Map2");
    md_.DropTable("Map2");
    EXPECT_FALSE(md_.TableExists("Map2"));
    EXPECT_EQ(dialogs_, 0);

    // The table is really called a]b; inside brackets the closing one is doubled. The module takes
    // the plain name and must do the doubling itself. This part comes after the dialog check
    // because its first scalar fails on purpose.
    Exec("CREATE TABLE [a]]b] ([x] Long)");
    Exec("INSERT INTO [a]]b] VALUES (4)");
    EXPECT_EQ(md_.GetScalar("select **sqrt**([x])", "a]b", "", ""), -100.0);  // not replaced here
    EXPECT_EQ(md_.GetScalar("select max([x])", "a]b", "", ""), 4.0);
    md_.DropTable("a]b");
    EXPECT_FALSE(md_.TableExists("a]b"));

    // Without a database the module answers as if the table did not exist, and does not raise an
    // error.
    TSba_MetadataDataModule unbound;
    EXPECT_FALSE(unbound.TableExists("Event_map"));
    EXPECT_EQ(unbound.GetEventId("x", "Event_map"), -1);
}

TEST_F(Catalogue, PairMatrixFillsBothHalves) {
    Exec("CREATE TABLE [G_corr] ([m1] Long, [m2] Long, [a] Double, [b] Long, [c] Double, [d] Double)");
    int k = 0;
    // Stores the upper half with the diagonal, ten rows for four items. The counter k runs from 0
    // to 9 and gives R = k + 0.5 and Count = 10 + k, so each cell can be recognised: pair 0, 1 has
    // k = 1 and therefore 1.5 and 11.
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j, ++k)
            Exec(Format("INSERT INTO [G_corr] VALUES (%d, %d, %d.5, %d, 0.25, 0.125)", {i, j, k, 10 + k}));
    TSba_CorrMat m;
    // The size follows from the number of rows: n items fill n(n+1)/2 of them, so ten rows give n
    // = 4. Each row is written to cell i, j and to its mirror j, i.
    ASSERT_TRUE(md_.LoadPairMatrix("G_corr", m));
    ASSERT_EQ(m.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(m[i].size(), 4u);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(m[i][j].R, m[j][i].R);
            EXPECT_EQ(m[i][j].Count, m[j][i].Count);
        }
    }
    EXPECT_EQ(m[0][1].R, 1.5);
    EXPECT_EQ(m[1][0].Count, 11);
    EXPECT_EQ(m[3][3].Z, 0.25);
    EXPECT_EQ(m[2][3].P, 0.125);

    // Seven rows: n = 3, the rows naming index 3 are skipped.
    Exec("DELETE FROM [G_corr] WHERE [m1] = 2 AND [m2] = 2");
    Exec("DELETE FROM [G_corr] WHERE [m1] = 1 AND [m2] = 3");
    Exec("DELETE FROM [G_corr] WHERE [m1] = 3");
    ASSERT_EQ(md_.GetScalar("select count(*)", "G_corr", "", ""), 7.0);
    ASSERT_TRUE(md_.LoadPairMatrix("G_corr", m));
    // Six rows make a full half for three items and ten for four, so seven rows give 3. The rows
    // 0, 3 and 2, 3 remain in the table and lie outside the matrix.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0][2].R, m[2][0].R);
    EXPECT_EQ(m[2][2].Count, 0);  // deleted row: the cell stays empty

    // The load answers false in three cases: no table, too few columns for a cell, and a table
    // without rows.
    EXPECT_FALSE(md_.LoadPairMatrix("Missing_corr", m));
    Exec("CREATE TABLE [F_corr] ([m1] Long, [m2] Long, [a] Double)");
    Exec("INSERT INTO [F_corr] VALUES (0, 0, 1)");
    EXPECT_FALSE(md_.LoadPairMatrix("F_corr", m));
    Exec("CREATE TABLE [E_corr] ([m1] Long, [m2] Long, [a] Double, [b] Long, [c] Double, [d] Double)");
    EXPECT_FALSE(md_.LoadPairMatrix("E_corr", m));
}

// Each row adds SumAll users at the offset Granu, which is counted from the start time 100. A line
// holds a time, the number running and the time of the next change: 0 users up to 100, then 2 from
// 100 to 105, then 3 from 105. The last line has no next change and repeats its own time.
TEST_F(Catalogue, VuserRunFile) {
    Exec("CREATE TABLE [IntegWithCW] ([SumAll] Long, [Granu] Double, [Vuser Status Name] Text (50))");
    Exec("INSERT INTO [IntegWithCW] VALUES (2, 0, 'Run')");
    Exec("INSERT INTO [IntegWithCW] VALUES (1, 5, 'Run')");
    const std::string result = dir_.file("res/res.sbr");
    // The folder of the result file must exist, but Data must not: the call creates Data itself
    // and takes an existing one as a sign that the work is done.
    std::filesystem::create_directories(dir_.file("res"));
    md_.WriteVuserRunFile(result, 100, "IntegWithCW");
    const std::string file = dir_.file("res/Data/vurun.txt");
    ASSERT_TRUE(std::filesystem::exists(file));
    TStringList lines;
    lines.LoadFromFile(file);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines[0], "100\t0\t100");
    EXPECT_EQ(lines[1], "100\t2\t105");
    EXPECT_EQ(lines[2], "105\t3\t105");

    // An existing Data folder: nothing is written.
    std::filesystem::remove(file);
    md_.WriteVuserRunFile(result, 100, "IntegWithCW");
    EXPECT_FALSE(std::filesystem::exists(file));

    // A missing table: the folder is made, no file.
    std::filesystem::create_directories(dir_.file("r2"));
    md_.WriteVuserRunFile(dir_.file("r2/r2.sbr"), 0, "NoTable");
    EXPECT_TRUE(std::filesystem::exists(dir_.file("r2/Data")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("r2/Data/vurun.txt")));
}

}  // namespace
}  // namespace sba
