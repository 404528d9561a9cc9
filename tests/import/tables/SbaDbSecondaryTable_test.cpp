/*
 * Checks how secondary tables hand out ids on database kinds 0 and 2. A test fills the cells of a
 * row, and GetOrAddId returns the id of its key, adding a row when the key is new. Constructing a
 * table object reads the rows already stored, so rows are planted before that, and a second object
 * over the same database shows what a later import would find. Problems collect in the data
 * module's error list, which the tests also read to prove that nothing was reported. The last
 * database tests bring in a fact table that resolves texts to ids and keeps referenced rows alive.
 */
#include "SbaDbSecondaryTable.h"

#include <gtest/gtest.h>

#include <memory>

#include "ImportTestSession.h"
#include "SbaDbFactTable.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SysUtils.h"

namespace sba {
namespace {

class SecondaryTableTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (GetParam() == 2) SBA_REQUIRE_PG_SERVER();
        ASSERT_TRUE(session_.Open(GetParam()));
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
    }
    // The module works on the session's database, so it is released while the session still lives.
    void TearDown() override { md_.reset(); }

    // Plants a row with plain SQL, past any table object, as an earlier import would have left it.
    // It has to run before the table object is built.
    void AddEvent(int id, const std::string& type, const std::string& name) {
        session_.Exec("INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (" +
                      std::to_string(id) + ", " + QuoteSqlString(type) + ", " + QuoteSqlString(name) + ", -1)");
    }
    // Cells 1 and 2 form the key. Cell 3 is stored with the row but takes no part in the lookup,
    // and cell 0, the id, is left to GetOrAddId.
    static int32_t Event(TSba_DbSecondaryTable& t, const std::string& type, const std::string& name) {
        t.SetString(1, type);
        t.SetString(2, name);
        t.SetInt(3, -1);
        return t.GetOrAddId();
    }
    // The same row with a fixed type, sent through the cleaning variant; caseInsensitive lets keys
    // match whatever their letter case.
    static int32_t EventCleaned(TSba_DbSecondaryTable& t, const std::string& name, bool caseInsensitive) {
        t.SetString(1, "T");
        t.SetString(2, name);
        t.SetInt(3, -1);
        return t.GetOrAddIdCleaned(-1, caseInsensitive);
    }
    std::string Errors() const { return md_->GetSqlErrors().Text(); }

    test::ImportSession session_;
    std::unique_ptr<TSba_LoaderMetadataDataModule> md_;
};

TEST_P(SecondaryTableTest, ExistingRowsGiveIdsAndDuplicatesAreReported) {
    for (int id = 0; id <= 4; ++id) AddEvent(id, "T", "e" + std::to_string(id));
    AddEvent(9, "T", "e2");  // a second row of key (T, e2)
    TSba_DbSecondaryTable table(md_.get(), "Event_map");
    // Counts stored rows, not keys, so the duplicate is included: 5 + 1.
    EXPECT_EQ(table.RowCount, 6);
    EXPECT_EQ(table.IdColumn, 0);
    EXPECT_EQ(table.KeyColumnCount, 2);
    // Reading the existing rows in the constructor does not leave the table open.
    EXPECT_FALSE(table.IsOpen());
    ASSERT_EQ(md_->GetSqlErrors().Count(), 1);
    // The message runs the key's parts together: "T" and "e2" appear as "Te2".
    EXPECT_EQ(md_->GetSqlErrors()[0], "The key : \"Te2\" already exists in table Event_map");
    EXPECT_EQ(table.NextId, 10);  // one above the largest id seen, the duplicate's included
    EXPECT_EQ(Event(table, "T", "e3"), 3);
    EXPECT_EQ(Event(table, "T", "new"), 10);
    EXPECT_EQ(Event(table, "T", "new"), 10);
    EXPECT_EQ(table.FindKeyOfId(10), JoinKeyTexts(std::vector<std::string>{"T", "new"}));
    // Six planted rows and one new one; asking for "new" a second time added nothing.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map]"), 7);
    EXPECT_EQ(session_.Count("SELECT [Event ID] FROM [Event_map] WHERE [Event Name] = 'new'"), 10);

    // A second import over the same database reuses the ids and continues above the largest.
    TSba_DbSecondaryTable again(md_.get(), "Event_map");
    EXPECT_EQ(Event(again, "T", "new"), 10);
    EXPECT_EQ(Event(again, "T", "newer"), 11);
}

TEST_P(SecondaryTableTest, ExistingIdsZeroToFourMakeTheNextFive) {
    for (int id = 0; id <= 4; ++id) AddEvent(id, "T", "e" + std::to_string(id));
    TSba_DbSecondaryTable table(md_.get(), "Event_map");
    EXPECT_FALSE(table.HasMinusOneId);
    EXPECT_EQ(Event(table, "T", "fresh"), 5);
}

TEST_P(SecondaryTableTest, LetterCaseOfKeys) {
    TSba_DbSecondaryTable table(md_.get(), "Event_map");
    const int32_t login = Event(table, "T", "Login");
    // The plain lookup tells letter case apart, so this adds a second row.
    EXPECT_NE(Event(table, "T", "LOGIN"), login);

    const int32_t cleaned = EventCleaned(table, "Logout", true);
    EXPECT_EQ(EventCleaned(table, "LOGOUT", true), cleaned);
    EXPECT_EQ(EventCleaned(table, "logout", true), cleaned);
    EXPECT_NE(EventCleaned(table, "LOGOUT2", false), cleaned);
    // The id keeps pointing to the key as first written.
    EXPECT_EQ(table.FindKeyOfId(cleaned), JoinKeyTexts(std::vector<std::string>{"T", "Logout"}));
    // Login, LOGIN, Logout and LOGOUT2. The other spellings of Logout found the existing row.
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map]"), 4);
}

TEST_P(SecondaryTableTest, CleanedInsertsCleanTheStoredTexts) {
    TSba_DbSecondaryTable table(md_.get(), "Event_map");
    // The comma and the at sign each become an underscore in the stored row, while the key in
    // memory keeps the raw text. That is why the same raw text finds the id again below.
    const int32_t id = EventCleaned(table, "a,b@c", false);
    EXPECT_EQ(EventCleaned(table, "a,b@c", false), id);  // the key as the loader gave it
    TMatrix rows;
    md_->QueryToArray("SELECT [Event Name] FROM [Event_map]", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "a_b_c");
}

TEST_P(SecondaryTableTest, SqlNameColumnTakesTheId) {
    TSba_DbSecondaryTable table(md_.get(), "J2EE_SQLs");
    ASSERT_EQ(table.SqlNameColumn, 1);
    // In this format %0:d stands for argument 0 as an integer, so id 12 gives "SQL - 12".
    EXPECT_EQ(table.SqlNameFormat, "SQL - %0:d");
    // Moved away from 0 so that the name can only have come from the id.
    table.NextId = 12;
    table.SetString(2, "select 1");
    EXPECT_EQ(table.GetOrAddId(), 12);
    TMatrix rows;
    md_->QueryToArray("SELECT [SQL Name] FROM [J2EE_SQLs]", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "SQL - 12");

    // A row whose id the loader gives: the SQL name follows the id unless it is kept.
    table.SetInt(0, 40);
    table.SetString(1, "mine");
    table.SetString(2, "select 2");
    // With true the name set by the caller survives; with false, as for row 41 below, it is
    // replaced by one made from the id.
    table.AddRowWithId(true);
    table.SetInt(0, 41);
    table.SetString(1, "mine");
    table.SetString(2, "select 3");
    table.AddRowWithId(false);
    table.AddRowWithId(false);  // a known key adds nothing
    // Ids given by the caller move the counter too: the largest is 41, so the next is 42.
    EXPECT_EQ(table.NextId, 42);
    md_->QueryToArray("SELECT [SQL ID], [SQL Name] FROM [J2EE_SQLs] ORDER BY [SQL ID]", rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "mine");
    EXPECT_EQ(rows[2][1], "SQL - 41");
}

// Every key beyond the limit maps to one default row; the limit is reported once.
TEST_P(SecondaryTableTest, MaxRecordsMapsLaterKeysToOneDefaultRow) {
    for (const bool cleaned : {false, true}) {
        // Both rounds use the same database. Rows left by the first would use up the limit of the
        // second, and its error would spoil the count, hence the emptied table and the new module.
        session_.Exec("DELETE FROM [Event_map]");
        md_ = std::make_unique<TSba_LoaderMetadataDataModule>();
        md_->Connect(&session_.Db());
        TSba_DbSecondaryTable table(md_.get(), "Event_map");
        table.SetLimits(3, 1, "N\\A");  // the event type keeps its value
        std::vector<int32_t> ids;
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            ids.push_back(cleaned ? EventCleaned(table, name, false) : Event(table, "T", name));
        // a, b and c take 0 to 2 and fill the limit of 3. d creates the default row with id 3, and
        // e and f are given that same id.
        EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 3, 3})) << cleaned;
        // Three rows within the limit plus the default row, which comes on top of it.
        EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map]"), 4) << cleaned;
        TMatrix rows;
        md_->QueryToArray("SELECT [Event Type], [Event Name] FROM [Event_map] WHERE [Event ID] = 3", rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], "T");
        EXPECT_EQ(rows[0][1], "N\\A");
        ASSERT_EQ(md_->GetSqlErrors().Count(), 1) << Errors();
        EXPECT_EQ(md_->GetSqlErrors()[0],
                  "Table: Event_map contains more records then the maximum allowed for it (3), records values "
                  "exceeding this number have been modified to: N\\A");
    }
}

// Integer keys of several columns: (1, 2, 34) and (12, 3, 4) are two keys, also once read back.
TEST_P(SecondaryTableTest, KeysOfSeveralColumnsStayApart) {
    auto path = [](TSba_DbSecondaryTable& t, int parent, int type, int id) {
        t.SetInt(1, parent);
        t.SetInt(2, type);
        t.SetInt(3, id);
        return t.GetOrAddId();
    };
    {
        TSba_DbSecondaryTable table(md_.get(), "MsrsTreePath");
        ASSERT_EQ(table.KeyColumnCount, 3);
        EXPECT_EQ(path(table, 1, 2, 34), 0);
        // Run together without a separator, this key and the one before would both read 1234.
        EXPECT_EQ(path(table, 12, 3, 4), 1);
        EXPECT_EQ(path(table, -1, 0, 5), 2);
    }
    TSba_DbSecondaryTable table(md_.get(), "MsrsTreePath");
    EXPECT_EQ(table.RowCount, 3);
    // Reading the rows back reports no duplicate, so the keys are kept apart on that path as well.
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << Errors();
    EXPECT_EQ(path(table, 12, 3, 4), 1);
    EXPECT_EQ(path(table, 1, 2, 34), 0);
    // Also 1234 when run together, yet a new key, so it takes the next id.
    EXPECT_EQ(path(table, 1, 23, 4), 3);
}

// A fact row's texts become ids of the joined tables; an unknown text becomes -1.
TEST_P(SecondaryTableTest, FactRowsResolveTextsThroughTheirTables) {
    TSba_DbSecondaryTable host(md_.get(), "Host");
    host.SetString(1, "alpha");
    host.SetString(2, "here");
    const int32_t alpha = host.GetOrAddId();
    host.SetString(1, "beta");
    EXPECT_EQ(host.GetOrAddId(), alpha + 1);

    TSba_DbFactTable fact(md_.get(), "Event_meter");
    TSba_DbSecondaryTable* tables[] = {&host};
    // Only Host is offered, so column 7 gets its join, while column 8 stays without one.
    fact.LinkSecondaryTables(tables);
    ASSERT_EQ(fact.ColumnJoins[7], &host);
    EXPECT_EQ(fact.ColumnJoins[8], nullptr);
    // With this off, WriteRow looks up the texts of joined columns and replaces the cells by the
    // ids it finds.
    fact.IdsResolved = false;
    fact.SetString(7, "beta");
    fact.WriteRow(true);
    EXPECT_EQ(fact.GetInt(7), alpha + 1);
    fact.SetString(7, "gamma");
    fact.SetString(8, "not joined here");
    fact.WriteRow(true);
    EXPECT_EQ(fact.GetInt(7), -1);
    // Without a join there is nothing to look the text up in, so the cell stays a text.
    EXPECT_EQ(fact.GetCellKind(8), CellKindText);
    fact.ImportTextFile(fact.TempDir, false);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [Host ID] = -1"), 1);
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter] WHERE [Host ID] = " + std::to_string(alpha + 1)), 1);
}

// Rows no fact table refers to any more are deleted; the others stay.
TEST_P(SecondaryTableTest, OrphansAreDeleted) {
    AddEvent(1, "T", "kept");
    AddEvent(2, "T", "orphan");
    // This fact row refers to event 1 alone, which leaves event 2 as the orphan.
    session_.Exec("INSERT INTO [Event_meter] ([Event Instance ID], [Event ID]) VALUES (1, 1)");
    TSba_DbFactTable fact(md_.get(), "Event_meter");  // records the joins it reads
    TSba_DbSecondaryTable table(md_.get(), "Event_map");
    table.DeleteUnusedRows(7);
    EXPECT_EQ(md_->GetSqlErrors().Count(), 0) << Errors();
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_map]"), 1);
    EXPECT_EQ(session_.Count("SELECT [Event ID] FROM [Event_map]"), 1);
    fact.DeleteUnusedRows(0);  // rows of result 0: none carries one
    EXPECT_EQ(session_.Count("SELECT Count(*) FROM [Event_meter]"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SecondaryTableTest, ::testing::Values(0, 2), test::KindName);

TEST(KeyTexts, JoinedWithASeparatorDataCannotHold) {
    EXPECT_EQ(JoinKeyTexts(std::vector<std::string>{"only"}), "only");
    EXPECT_EQ(JoinKeyTexts(std::vector<std::string>{}), "");
    EXPECT_NE(JoinKeyTexts(std::vector<std::string>{"1", "2", "34"}),
              JoinKeyTexts(std::vector<std::string>{"12", "3", "4"}));
    // An empty part keeps its place: the separator stands before the "a" in one key and after it
    // in the other.
    EXPECT_NE(JoinKeyTexts(std::vector<std::string>{"", "a"}), JoinKeyTexts(std::vector<std::string>{"a", ""}));
}

}  // namespace
}  // namespace sba
