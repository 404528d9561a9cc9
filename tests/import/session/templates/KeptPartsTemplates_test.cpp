// Every single graph of the data directory grouped by result, built in an evaluation that keeps the
// summary's parts after the second and the third of three results imported one by one, fills the
// same graph table as the statement as written; the summary's statements add the new result's rows
// to their parts and keep the earlier results' rows as they were. Deleting a result forgets every
// part, so that a later result with its id meets no stale one; a part two evaluations in a row do
// not use is dropped. The server kind keeps no parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SbaKeptParts.h"
#include "TemplateGraphs.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

const char* const kSummaryTemplates[] = {"TransactionSummary", "ResponseTimeSummary"};

class KeptPartsTemplates : public test::TTemplateGraphsTest {
protected:
    KeptPartsTemplates() : TTemplateGraphsTest("kept") {}

    // Defs built in one evaluation that keeps parts, each against the statement as written; the
    // inner statements of the graphs filled through kept parts, by template name.
    std::map<std::string, std::string> CompareKeptToWritten(const std::vector<std::string>& defs) {
        std::map<std::string, test::TBuilt> kept;
        {
            TSba_KeptPartsScope scope(mgr_->GetDatabase());
            for (const std::string& def : defs) kept[fs::path(def).stem().string()] = Build(def, true, true);
            scope.Finish();
        }
        std::map<std::string, std::string> inner;
        for (const std::string& def : defs) {
            const std::string name = fs::path(def).stem().string();
            SCOPED_TRACE(name);
            const test::TBuilt written = Build(def, false, true);
            const test::TBuilt& k = kept[name];
            EXPECT_EQ(k.Code, written.Code) << k.Sql;
            test::ExpectSameRows(k.Columns, k.Rows, written.Columns, written.Rows, k.Sql);
            if (!k.KeptInner.empty()) inner[name] = k.KeptInner;
        }
        return inner;
    }
    std::vector<std::string> SummaryDefs() const {
        std::vector<std::string> defs;
        for (const char* name : kSummaryTemplates) defs.push_back(session_.DataDir() + name + ".def");
        return defs;
    }
    bool HasTable(const std::string& name) {
        for (const std::string& t : Db().GetTableNames())
            if (SameText(t, name)) return true;
        return false;
    }
    // Per statement and result of the catalogue: the part table and the row ids of the result's rows in it.
    std::map<std::string, std::map<int, std::string>> KeptRows() {
        std::map<std::string, std::map<int, std::string>> kept;
        if (!HasTable(kKeptPartsCatalogue)) return kept;
        auto rows = Db().ExecuteQuery(std::string("SELECT [Part ID], [Result ID], [Statement] FROM ") + kKeptPartsCatalogue);
        for (; !rows->Eof(); rows->Next()) {
            const std::string table = kKeptPartTablePrefix + rows->Fields(0).AsString();
            const int result = rows->Fields(1).AsInteger();
            std::string ids = table + ":";
            auto part = Db().ExecuteQuery("SELECT rowid FROM [" + table + "] WHERE [Result ID] = " + IntToStr(result) +
                                          " ORDER BY rowid");
            for (; !part->Eof(); part->Next()) ids += " " + part->Fields(0).AsString();
            kept[rows->Fields(2).AsString()][result] = ids;
        }
        return kept;
    }
    std::set<std::string> PartTables() {
        std::set<std::string> tables;
        for (const std::string& t : Db().GetTableNames())
            if (IsKeptPartsTable(t) && !SameText(t, kKeptPartsCatalogue)) tables.insert(t);
        return tables;
    }
};

TEST_P(KeptPartsTemplates, ResultsImportedOneByOneKeepTheirPartsAndFillTheSameGraphTables) {
    TAllowWiseQueryScope noCache(false);
    std::map<std::string, std::string> previousInner;
    std::map<std::string, std::map<int, std::string>> previousRows;
    ASSERT_NO_FATAL_FAILURE(ImportRun(31));
    for (int seed : {32, 33}) {
        SCOPED_TRACE("after run " + IntToStr(seed));
        ASSERT_NO_FATAL_FAILURE(ImportRun(seed));
        const std::map<std::string, std::string> inner =
            CompareKeptToWritten(Server() ? SummaryDefs() : test::SingleGraphDefinitions(session_));
        if (Server()) {
            EXPECT_TRUE(inner.empty());
            EXPECT_FALSE(HasTable(kKeptPartsCatalogue));
            return;
        }
        const std::map<std::string, std::map<int, std::string>> rows = KeptRows();
        const int results = mgr_->GetCount();
        for (const char* name : kSummaryTemplates) {
            SCOPED_TRACE(name);
            ASSERT_EQ(inner.count(name), 1u);
            const std::string& statement = inner.at(name);
            // The statement does not follow the session: its part holds every result, the earlier
            // ones' rows as they were.
            ASSERT_EQ(rows.count(statement), 1u);
            const std::map<int, std::string>& part = rows.at(statement);
            EXPECT_EQ(static_cast<int>(part.size()), results);
            for (int r = 0; r < results; ++r) EXPECT_EQ(part.count(r), 1u) << r;
            if (previousInner.count(name)) {
                EXPECT_EQ(previousInner.at(name), statement);
                for (const auto& [result, ids] : previousRows.at(statement)) EXPECT_EQ(part.at(result), ids) << result;
            }
        }
        // No part table is left that the catalogue does not list.
        std::set<std::string> listed;
        for (const auto& [statement, part] : rows)
            for (const auto& [result, ids] : part) listed.insert(ids.substr(0, ids.find(':')));
        EXPECT_EQ(PartTables(), listed);
        previousInner = inner;
        previousRows = rows;
    }
}

TEST_P(KeptPartsTemplates, ADeletedResultForgetsEveryPartAndALaterResultWithItsIdMeetsNoStaleOne) {
    if (Server()) GTEST_SKIP() << "the server kind keeps no parts";
    TAllowWiseQueryScope noCache(false);
    for (int seed : {41, 42}) ASSERT_NO_FATAL_FAILURE(ImportRun(seed));
    ASSERT_EQ(CompareKeptToWritten(SummaryDefs()).size(), 2u);
    ASSERT_EQ(KeptRows().size(), 2u);
    mgr_->DeleteResult(1, true);
    EXPECT_TRUE(KeptRows().empty());
    EXPECT_TRUE(PartTables().empty());
    // The next result takes the deleted one's id; its rows are its own.
    ASSERT_NO_FATAL_FAILURE(ImportRun(43));
    EXPECT_EQ(Db().ExecuteQuery("SELECT Max([Result ID]) FROM [Result]")->Fields(0).AsInteger(), 1);
    ASSERT_EQ(CompareKeptToWritten(SummaryDefs()).size(), 2u);
    for (const auto& [statement, part] : KeptRows()) EXPECT_EQ(part.size(), 2u) << statement;
}

TEST_P(KeptPartsTemplates, APartThatTwoEvaluationsInARowDoNotUseIsDropped) {
    if (Server()) GTEST_SKIP() << "the server kind keeps no parts";
    TAllowWiseQueryScope noCache(false);
    for (int seed : {51, 52}) ASSERT_NO_FATAL_FAILURE(ImportRun(seed));
    const std::vector<std::string> defs = SummaryDefs();
    const std::string transactions = CompareKeptToWritten({defs[0]}).at(kSummaryTemplates[0]);
    for (int evaluation = 1; evaluation <= 2; ++evaluation) {
        CompareKeptToWritten({defs[1]});
        EXPECT_EQ(KeptRows().count(transactions), evaluation == 1 ? 1u : 0u) << evaluation;
        EXPECT_EQ(PartTables().size(), evaluation == 1 ? 2u : 1u) << evaluation;
    }
    // Dropped, it is made anew when it is used again.
    ASSERT_EQ(CompareKeptToWritten({defs[0]}).at(kSummaryTemplates[0]), transactions);
    EXPECT_EQ(KeptRows().at(transactions).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptPartsTemplates, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
