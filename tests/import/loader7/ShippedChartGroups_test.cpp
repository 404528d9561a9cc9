// The shipped "ChartGroups.ini" over a generated run: every group names its fact table, a condition
// whose table and column exist and whose values select rows of that table, and names-map columns
// the database holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniFiles.h"
#include "Loader7Fixture.h"
#include "SbaLoaderMgr.h"
#include "StringList.h"
#include "TextUtils.h"

namespace sba {
namespace {

const char* const kGroups[] = {"Transactions", "WAN",     "Web",          "DataPoints",    "Monitors",
                               "Errors",       "Vusers",  "WebPageBreakdown", "J2EE",      "J2EENet",
                               "SARMRequests", "SARMAreas", "SARMAreasNet", "J2EETransactions",
                               "J2EEURLs",     "SARMTransactions", "SiebelSQL"};

// The tables a group's names map may point into besides its fact table.
const char* const kDimensionTables[] = {"Event_map",      "Breakdown_map",    "URL_map",          "Host",
                                        "VuserStatus",    "VuserEndStatus",   "TransactionEndStatus",
                                        "ErrorMessage",   "Event_path",       "Breakdown_path",   "J2EE_LayerNames",
                                        "J2EE_MethodNames", "SARM_Areas",     "Elements_map",     "Result",
                                        "AppHost"};

class ShippedChartGroups : public test::Loader7Base, public ::testing::WithParamInterface<int> {
protected:
    int Kind() const override { return GetParam(); }

    void SetUp() override {
        Loader7Base::SetUp();
        ini_ = std::make_unique<TMemIniFile>(test::BinaryDir() + "/data/ChartGroups.ini");
    }
    bool HasColumn(const std::string& table, const std::string& column) {
        try {
            auto rows = session_.Db().Connection().ExecuteQuery("SELECT [" + column + "] FROM [" + table +
                                                                "] WHERE 1 = 0");
            return rows != nullptr;
        } catch (...) {
            return false;
        }
    }
    std::string Value(const std::string& section, const std::string& key) { return ini_->ReadString(section, key, ""); }
    // The condition's values as a quoted SQL list.
    std::string InList(const std::string& group) {
        TStringList values;
        SplitCommaList(Value(group, "DimensionValue"), values, false);
        std::string list;
        for (int i = 0; i < values.Count(); ++i) list += (i ? ", '" : "'") + values[i] + "'";
        return list;
    }
    // Rows of the group's fact table its condition selects (through the condition table's key, the
    // first column of the table, when the fact table has it); -1 when it has no such key.
    int SelectedRows(const std::string& group) {
        const std::string fact = Value(group, "MainFactTableName");
        const std::string table = Value(group, "DimensionTableName");
        const std::string key = table == "URL_map" ? "URL ID" : table == "VuserStatus" ? "Vuser Status ID" : "Event ID";
        if (!HasColumn(fact, key)) return -1;
        return Count("SELECT Count(*) FROM [" + fact + "] AS f INNER JOIN [" + table + "] AS m ON f.[" + key +
                     "] = m.[" + key + "] WHERE m.[" + Value(group, "Dimension") + "] IN (" + InList(group) + ")");
    }

    std::unique_ptr<TMemIniFile> ini_;
};

TEST_P(ShippedChartGroups, GroupsConditionsAndNamesMapsMeetAGeneratedRun) {
    test::ScopedEnv home("SBA_HOME", test::BinaryDir() + "/bin");
    InstallDbLoader7();
    const std::string sbr =
        GenerateRun({"generation=7", "seed=11", "groups=1", "vusers=4", "hosts=2", "duration=300",
                     "start=1700000000", "eve_datapoints=40", "eve_transactions=8", "eve_web=2", "eve_errors=3",
                     "wan=1", "server_bd=1", "sqlbd=2", "monitors=8"});
    TSba_LoaderMgr mgr(false);
    ASSERT_TRUE(mgr.CreateLoader(7, &session_.Db(), dirs_.get()));
    auto* loader = dynamic_cast<TSba_DbLoader7*>(mgr.Loader());
    ASSERT_NE(loader, nullptr);
    loader->SetRangeHolder(&ranges_);
    mgr.Load(sbr);
    ASSERT_EQ(loader->Status(), 0) << Log(*loader);

    TStringList names;
    SplitCommaList(Value("MetaDataGroups", "GroupNames"), names, false);
    ASSERT_EQ(names.Count(), static_cast<int>(std::size(kGroups)));
    for (int i = 0; i < names.Count(); ++i) {
        const std::string group = names[i];
        SCOPED_TRACE(group);
        EXPECT_EQ(group, kGroups[i]);
        const std::string fact = Value(group, "MainFactTableName");
        const std::string table = Value(group, "DimensionTableName");
        EXPECT_TRUE(HasColumn(fact, "End Time")) << fact;
        EXPECT_TRUE(HasColumn(table, Value(group, "Dimension"))) << table;
        EXPECT_FALSE(Value(group, "DimensionValue").empty());
        // The run fills every group's table; the condition selects rows of it where the table joins.
        EXPECT_GT(Rows(fact), 0) << fact;
        const int selected = SelectedRows(group);
        if (selected != -1) EXPECT_GT(selected, 0);
        else EXPECT_GT(Count("SELECT Count(*) FROM [" + table + "] WHERE [" + Value(group, "Dimension") + "] IN (" +
                             InList(group) + ")"),
                       0);
        TStringList pairs;
        ini_->ReadSectionValues(group + "_NamesMap", pairs);
        EXPECT_GT(pairs.Count(), 0);
        for (int p = 0; p < pairs.Count(); ++p) {
            const std::string column = pairs.ValueFromIndex(p);
            bool found = HasColumn(fact, column);
            for (const char* t : kDimensionTables) found = found || HasColumn(t, column);
            EXPECT_TRUE(found) << pairs[p];
        }
    }
    // The aggregation map names groups of the file.
    TStringList agg;
    ini_->ReadSectionValues("MTDGroupToAggEventMap", agg);
    EXPECT_EQ(agg.Count(), 5);
    for (int p = 0; p < agg.Count(); ++p) EXPECT_NE(names.IndexOf(agg.ValueFromIndex(p)), -1) << agg[p];
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShippedChartGroups, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
