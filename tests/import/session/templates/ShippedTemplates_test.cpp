// The graph templates of the data directory: each reads as a template of its type and names a
// group of "ChartGroups.ini" and columns that group's fact table reaches; over generated runs of
// both generations, imported into a session of either database kind, a template has data exactly
// when the run fills its tables, every group's condition meets the run's rows, and the import
// counts percentiles with the filter of the percentile template.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Clock.h"
#include "DbTypes.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "GeneratedRunSession.h"
#include "IniFiles.h"
#include "ImportTestSession.h"
#include "SbaChartTemplate.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaFilter.h"
#include "SbaLoaderDataHandler.h"
#include "SbaResultMgr.h"
#include "SbaData.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextUtils.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

std::string DataFile(const std::string& name) { return test::BinaryDir() + "/data/" + name; }

// Chart types by the byte the template keeps.
constexpr uint8_t kSimple = 0, kCorrelate = 1, kOverlay = 2, kTile = 3, kBreakdown = 5, kMultiDisp = 6, kExtDepend = 7;

struct TShipped {
    const char* Name;
    uint8_t ChartType;
    const char* Group;  // the chart group of a single graph, "" for a combined one
    const char* Graphs; // the base graphs of a combined one
};

const TShipped kTemplates[] = {
    {"ResponseTime", kSimple, "Transactions", ""},
    {"TransactionsPerSecond", kSimple, "Transactions", ""},
    {"TotalTransactionsPass", kSimple, "Transactions", ""},
    {"TransactionSummary", kSimple, "Transactions", ""},
    {"ResponseTimeSummary", kSimple, "Transactions", ""},
    {"Percentile", kSimple, "Transactions", ""},
    {"VuserStateGraph", kSimple, "Vusers", ""},
    {"HostsInWAN", kSimple, "WAN", ""},
    {"Hits per Second", kSimple, "Web", ""},
    {"Throughput", kSimple, "Web", ""},
    {"DataPoints", kSimple, "DataPoints", ""},
    {"Monitors", kSimple, "Monitors", ""},
    {"ErrorsPerSecond", kSimple, "Errors", ""},
    {"WebPageDownloadTime", kSimple, "WebPageBreakdown", ""},
    {"BreakdownBar", kSimple, "WebPageBreakdown", ""},
    {"BreakdownLineResponseTime", kSimple, "WebPageBreakdown", ""},
    {"BreakdownLine", kSimple, "WebPageBreakdown", ""},
    {"BreakdownLineNetworkServer", kSimple, "WebPageBreakdown", ""},
    {"J2EETBDPerTrx_Gross", kSimple, "J2EE", ""},
    {"J2EETBDPerTrx_Net", kSimple, "J2EENet", ""},
    {"SARM_ReqsAvg", kSimple, "SARMRequests", ""},
    {"SARM_AreasPerTransGross", kSimple, "SARMAreas", ""},
    {"SARM_AreasPerTransNet", kSimple, "SARMAreasNet", ""},
    {"SiebleTransactionLine", kSimple, "SiebelSQL", ""},
    {"J2EETBDTrx_Tree", kSimple, "J2EETransactions", ""},
    {"J2EETBD_Tree_Gross", kSimple, "J2EE", ""},
    {"J2EETBD_URL_Tree", kSimple, "J2EEURLs", ""},
    {"SARM_TransAvg_Tree", kSimple, "SARMTransactions", ""},
    {"SARM_ReqsAvg_Tree", kSimple, "SARMRequests", ""},
    {"SARM_AreasAvgGross_Tree", kSimple, "SARMAreas", ""},
    {"ThroughputPerHitOD", kSimple, "Web", ""},
    {"ThroughputPerHit", kExtDepend, "Web", ""},
    {"UnderLoad", kCorrelate, "", "VuserStateGraph,ResponseTime"},
    {"VusersAndHits", kOverlay, "", "VuserStateGraph,Hits per Second"},
    {"ResponseTimeAndTPS", kTile, "", "ResponseTime,TransactionsPerSecond"},
    {"Breakdown", kBreakdown, "",
     "WebPageDownloadTime,BreakdownBar,BreakdownLineResponseTime,BreakdownLine,BreakdownLineNetworkServer"},
    {"J2EETBD_Net", kMultiDisp, "", "J2EETBDPerTrx_Net,J2EETBDPerTrx_Gross"},
};

// The single graphs: their definitions carry the chart-data keys.
std::vector<const TShipped*> SingleGraphs() {
    std::vector<const TShipped*> list;
    for (const TShipped& t : kTemplates)
        if (*t.Group) list.push_back(&t);
    return list;
}

TStringList CommaList(const std::string& text) {
    TStringList list;
    if (!text.empty()) SplitCommaList(text, list, false);
    return list;
}

// The dimensions of the basic filter of a definition, as the filter data reads them.
std::unique_ptr<TSba_FilterData> BasicFilter(TMemIniFile& def) {
    auto filter = std::make_unique<TSba_FilterData>();
    filter->LoadFromIni(def, def.ReadInteger("Graph Definitions", "NumBasicFilters", 0), "BasicFilter", "");
    return filter;
}

TEST(ShippedTemplateFiles, EveryTemplateReadsAsATemplateOfItsType) {
    TMemIniFile groups(DataFile("ChartGroups.ini"));
    std::set<std::string> listed;
    for (const TShipped& t : kTemplates) {
        SCOPED_TRACE(t.Name);
        listed.insert(std::string(t.Name) + ".def");
        std::unique_ptr<TSba_ChartTemplate> tpl;
        ASSERT_NO_THROW(tpl = TSba_ChartTemplate::CreateFromFile(DataFile(std::string(t.Name) + ".def")));
        EXPECT_EQ(tpl->ChartType, t.ChartType);
        EXPECT_EQ(tpl->TemplateName, t.Name);
        EXPECT_FALSE(tpl->Title.empty());
        EXPECT_FALSE(tpl->EventType.empty() && tpl->EventName.empty()) << "no data test";
        // Only the monitor graph reads as one.
        EXPECT_EQ(tpl->IsMonitorGraph, std::string(t.Name) == "Monitors");
        TMemIniFile def(DataFile(std::string(t.Name) + ".def"));
        if (*t.Group) {
            EXPECT_EQ(tpl->ChartGroup, t.Group);
            EXPECT_EQ(def.ReadString("Graph Definitions", "MainFactTableName", ""),
                      groups.ReadString(t.Group, "MainFactTableName", "?"));
            const int n = def.ReadInteger("Graph Definitions", "NumSelectStrings", -1);
            if (std::string(t.Name) == "Percentile") {
                EXPECT_EQ(n, 0);
                EXPECT_TRUE(def.ReadBool("Graph Definitions", "Percentile", false));
                EXPECT_FALSE(def.ReadString("Percentile", "ValueField", "").empty());
            } else {
                EXPECT_GT(n, 0);
            }
            for (int i = 0; i < n; ++i)
                EXPECT_FALSE(def.ReadString("SelectString" + IntToStr(i), "Dimension", "").empty()) << i;
            if (def.ReadBool("Graph Definitions", "HasGranularity", false)) {
                EXPECT_FALSE(def.ReadString("Granularity", "Dimension", "").empty());
            }
            std::unique_ptr<TSba_FilterData> filter;
            ASSERT_NO_THROW(filter = BasicFilter(def));
            EXPECT_EQ(filter->GetDimensionCount(), def.ReadInteger("Graph Definitions", "NumBasicFilters", 0));
            for (int i = 0; i < filter->GetDimensionCount(); ++i) EXPECT_GT(filter->GetDimension(i)->GetCount(), 0);
        } else {
            const TStringList graphs = CommaList(def.ReadString("BasicInfo", "TemplateGraphs", ""));
            EXPECT_EQ(def.ReadString("BasicInfo", "TemplateGraphs", ""), t.Graphs);
            for (int i = 0; i < graphs.Count(); ++i) {
                auto base = TSba_ChartTemplate::CreateFromFile(DataFile(graphs[i] + ".def"));
                EXPECT_EQ(base->ChartType, kSimple) << graphs[i];
            }
        }
    }
    // The external-dependency graph's companion, and the multi-display time scale.
    EXPECT_TRUE(FileExists(DataFile("ThroughputPerHitOD.def")));
    EXPECT_EQ(TMemIniFile(DataFile("J2EETBD_Net.def")).ReadString("Graph Definitions", "DispTimeScale", ""), "(ms)");
    // Every definition of the data directory is one of the table (no Schema template among them).
    for (const auto& entry : fs::directory_iterator(test::SourceDir() + "/data")) {
        if (entry.path().extension() != ".def") continue;
        EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
    }
}

// ---- Over imported runs

struct TRun {
    const char* Name;
    std::vector<std::string> Knobs;
    // The templates without data on this run (every other one has data).
    std::set<std::string> NoData;
    // The groups whose condition selects no row of this run.
    std::set<std::string> EmptyGroups;
};

const TRun kCurrentRun = {"current",
                          {"generation=7", "seed=11", "groups=1", "vusers=4", "hosts=2", "duration=300",
                           "start=1700000000", "eve_datapoints=40", "eve_transactions=8", "eve_web=2",
                           "eve_errors=3", "wan=1", "server_bd=1", "sqlbd=2", "monitors=8"},
                          {},
                          {}};
const TRun kCurrentRunWithoutServerBreakdown = {
    "noserverbd",
    {"generation=7", "seed=12", "groups=1", "vusers=3", "hosts=1", "duration=200", "start=1700000000",
     "eve_datapoints=10", "eve_transactions=6", "eve_web=2", "eve_errors=1", "server_bd=0", "sqlbd=0"},
    {"J2EETBDPerTrx_Gross", "J2EETBDPerTrx_Net", "J2EETBD_Net", "SARM_ReqsAvg", "SARM_AreasPerTransGross",
     "SARM_AreasPerTransNet", "SiebleTransactionLine", "HostsInWAN", "J2EETBDTrx_Tree", "J2EETBD_Tree_Gross",
     "J2EETBD_URL_Tree", "SARM_TransAvg_Tree", "SARM_ReqsAvg_Tree", "SARM_AreasAvgGross_Tree"},
    {"WAN", "J2EE", "J2EENet", "SARMRequests", "SARMAreas", "SARMAreasNet", "J2EETransactions", "J2EEURLs",
     "SARMTransactions", "SiebelSQL"}};
const TRun kOlderRun = {"older",
                        {"generation=6", "seed=7", "groups=2", "vusers=3", "hosts=2", "duration=300", "monitors=3",
                         "monitor_samples=6", "vuser_web=4", "vuser_datapoints=5", "wan=0"},
                        {"J2EETBDPerTrx_Gross", "J2EETBDPerTrx_Net", "J2EETBD_Net", "SARM_ReqsAvg",
                         "SARM_AreasPerTransGross", "SARM_AreasPerTransNet", "SiebleTransactionLine", "HostsInWAN",
                         "WebPageDownloadTime", "BreakdownBar", "BreakdownLineResponseTime", "BreakdownLine",
                         "BreakdownLineNetworkServer", "Breakdown", "ErrorsPerSecond", "J2EETBDTrx_Tree",
                         "J2EETBD_Tree_Gross", "J2EETBD_URL_Tree", "SARM_TransAvg_Tree", "SARM_ReqsAvg_Tree",
                         "SARM_AreasAvgGross_Tree"},
                        {"WAN", "Errors", "WebPageBreakdown", "J2EE", "J2EENet", "SARMRequests", "SARMAreas",
                         "SARMAreasNet", "J2EETransactions", "J2EEURLs", "SARMTransactions", "SiebelSQL"}};

class ShippedTemplatesOnRuns : public test::TGeneratedRunSessionTest {
protected:
    ShippedTemplatesOnRuns() : TGeneratedRunSessionTest("shiptpl") {}

    // The run generated and added to the session; a failure ends the test.
    void Import(const TRun& run) {
        ASSERT_NE(test::AddGeneratedRun(session_, *mgr_, run.Name, run.Knobs), nullptr) << mgr_->LastImportError;
    }
    int Count(const std::string& sql) { return Db().ExecuteQuery(sql)->Fields(0).AsInteger(); }
    std::vector<std::string> Texts(const std::string& sql) {
        std::vector<std::string> texts;
        auto rows = Db().ExecuteQuery(sql);
        for (; !rows->Eof(); rows->Next()) texts.push_back(rows->Fields(0).AsString());
        return texts;
    }

    // Whether the catalogue lets a graph of the fact table name the column: the table's own, or one
    // of a table joined to it.
    bool Reaches(const std::string& fact, const std::string& column) {
        const std::string c = QuoteSqlString(column), f = QuoteSqlString(fact);
        return Count("SELECT Count(*) FROM [MetaData] WHERE [Field Name] = " + c + " AND ([Table Name] = " + f +
                     " OR [Table Name] IN (SELECT [Table Name] FROM [MetaData] WHERE [Join Table Name] = " + f +
                     "))") > 0;
    }
    // A dimension name of a definition as its group's names map resolves it.
    std::string Column(const std::string& group, const std::string& name) {
        return groups_.ReadString(group + "_NamesMap", name, name);
    }

    void ExpectDataAsTheRunHasIt(const TRun& run) {
        for (const TShipped& t : kTemplates) {
            SCOPED_TRACE(t.Name);
            auto tpl = TSba_ChartTemplate::CreateFromFile(DataFile(std::string(t.Name) + ".def"));
            EXPECT_EQ(mgr_->HasTemplateData(tpl->EventType, tpl->EventName), run.NoData.count(t.Name) == 0);
        }
    }

    // Every column a single graph names is one its fact table reaches through its group's names map.
    void ExpectTemplateColumnsReachable() {
        for (const TShipped* t : SingleGraphs()) {
            SCOPED_TRACE(t->Name);
            TMemIniFile def(DataFile(std::string(t->Name) + ".def"));
            const std::string fact = def.ReadString("Graph Definitions", "MainFactTableName", "");
            std::vector<std::string> names;
            for (int i = 0; i < def.ReadInteger("Graph Definitions", "NumSelectStrings", 0); ++i) {
                const std::string section = "SelectString" + IntToStr(i);
                names.push_back(def.ReadString(section, "Dimension", ""));
                if (!def.ReadString(section, "CountField", "").empty())
                    names.push_back(def.ReadString(section, "CountField", ""));
            }
            if (!def.ReadString("Percentile", "ValueField", "").empty())
                names.push_back(def.ReadString("Percentile", "ValueField", ""));
            const TStringList groupBy = CommaList(def.ReadString("Graph Definitions", "BasicGroupBy", ""));
            for (int i = 0; i < groupBy.Count(); ++i) names.push_back(Trim(groupBy[i]));
            if (def.ReadBool("Graph Definitions", "HasGranularity", false))
                names.push_back(def.ReadString("Granularity", "Dimension", ""));
            auto filter = BasicFilter(def);
            for (int i = 0; i < filter->GetDimensionCount(); ++i) {
                const TSba_Dimension* d = filter->GetDimension(i);
                const std::string column = Column(t->Group, d->Dimension);
                names.push_back(d->Dimension);
                // The filter's table is the one that holds its column.
                EXPECT_GT(Count("SELECT Count(*) FROM [MetaData] WHERE [Table Name] = " +
                                QuoteSqlString(d->DimensionTableName) + " AND [Field Name] = " +
                                QuoteSqlString(column)),
                          0)
                    << d->Dimension;
            }
            for (const std::string& name : names) EXPECT_TRUE(Reaches(fact, Column(t->Group, name))) << name;
        }
    }

    // Every group's condition selects rows of its table exactly when the run fills the group; every
    // names-map column is one its fact table reaches; every monitor row has an event type of the
    // monitor condition.
    void ExpectGroupsMeetTheRun(const TRun& run) {
        TStringList names = CommaList(groups_.ReadString("MetaDataGroups", "GroupNames", ""));
        for (int g = 0; g < names.Count(); ++g) {
            const std::string group = names[g];
            SCOPED_TRACE(group);
            const std::string fact = groups_.ReadString(group, "MainFactTableName", "");
            const std::string table = groups_.ReadString(group, "DimensionTableName", "");
            const std::string column = groups_.ReadString(group, "Dimension", "");
            TStringList pairs;
            groups_.ReadSectionValues(group + "_NamesMap", pairs);
            for (int p = 0; p < pairs.Count(); ++p) EXPECT_TRUE(Reaches(fact, pairs.ValueFromIndex(p))) << pairs[p];
            std::string in;
            const TStringList values = CommaList(groups_.ReadString(group, "DimensionValue", ""));
            for (int i = 0; i < values.Count(); ++i) in += (i ? ", " : "") + QuoteSqlString(values[i]);
            const bool filled = run.EmptyGroups.count(group) == 0;
            // The condition's table joins the fact table by its key, or (the SQL breakdown's) holds
            // the events of the same run.
            std::string key;
            for (const char* k : {"Event ID", "URL ID", "Vuser Status ID"})
                if (Count("SELECT Count(*) FROM [MetaData] WHERE [Table Name] = " + QuoteSqlString(table) +
                          " AND [Field Name] = '" + k + "' AND [Join Table Name] = " + QuoteSqlString(fact)) > 0)
                    key = k;
            const std::string selected =
                key.empty() ? "SELECT Count(*) FROM [" + table + "] WHERE [" + column + "] IN (" + in + ")"
                            : "SELECT Count(*) FROM [" + fact + "] AS f INNER JOIN [" + table + "] AS m ON f.[" + key +
                                  "] = m.[" + key + "] WHERE m.[" + column + "] IN (" + in + ")";
            EXPECT_EQ(Count(selected) > 0, filled);
        }
        const TStringList monitorTypes = CommaList(groups_.ReadString("Monitors", "DimensionValue", ""));
        for (const std::string& type : Texts("SELECT DISTINCT m.[Event Type] FROM [Monitor_meter] AS f INNER JOIN "
                                             "[Event_map] AS m ON f.[Event ID] = m.[Event ID]"))
            EXPECT_GE(monitorTypes.IndexOf(type), 0) << type;
    }

    // Every Simple template the run has data for loads from the data directory and builds with 0;
    // its result table holds a column per select entry, the granularity and every group-by name.
    // The external-dependency template's own keys are a single graph's and build the same way.
    void ExpectSimpleTemplatesBuild(const TRun& run) {
        TSba_Result* result = mgr_->GetFirstResult();
        for (const TShipped* t : SingleGraphs()) {
            if (run.NoData.count(t->Name)) continue;
            SCOPED_TRACE(t->Name);
            std::unique_ptr<TSba_SingleChartData> chart;
            ASSERT_NO_THROW(chart = TSba_SingleChartData::CreateFromFile(result, DefFile(t->Name), false));
            EXPECT_TRUE(chart->LoadedFromTemplate);
            ASSERT_EQ(chart->Build(), 0) << chart->Data->Driver().Sql();
            const std::vector<std::string> columns = Columns(chart->Data->GetResultTableName());
            auto has = [&](const std::string& column) {
                return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, column); });
            };
            for (int32_t p = 0; p < chart->Data->GetSelectCount(); ++p) {
                std::string column;
                chart->Data->GetSelectColumnName(p, column);
                EXPECT_TRUE(has(Unbracket(column))) << column;
            }
            TMemIniFile def(DefFile(t->Name));
            if (def.ReadBool("Graph Definitions", "HasGranularity", false)) {
                ASSERT_EQ(chart->Data->Granularity.Data.Count(), 1);
                TGranularityStructure g;
                chart->Data->Granularity.Data.GetGranularityStructure(0, g);
                // The statement names a granularity column without alias "Granu".
                EXPECT_TRUE(has(g.Alias.empty() ? "Granu" : Unbracket(chart->Data->ExpandMacros(g.Alias)))) << g.Field;
            }
            const TStringList groupBy = CommaList(def.ReadString("Graph Definitions", "BasicGroupBy", ""));
            for (int i = 0; i < groupBy.Count(); ++i) {
                const std::string column = Unbracket(chart->Data->ExpandMacros("@" + Trim(groupBy[i]) + "@"));
                EXPECT_TRUE(has(column)) << column;
            }
        }
    }
    std::string DefFile(const std::string& name) const { return session_.DataDir() + name + ".def"; }
    std::vector<std::string> Columns(const std::string& table) {
        return Db().ExecuteQuery("SELECT * FROM [" + table + "] WHERE 1 = 0")->FieldNames();
    }
    static std::string Unbracket(const std::string& name) {
        return name.size() >= 2 && name.front() == '[' && name.back() == ']' ? name.substr(1, name.size() - 2) : name;
    }

    TMemIniFile groups_{DataFile("ChartGroups.ini")};
};

TEST_P(ShippedTemplatesOnRuns, ACurrentGenerationRunHasDataForEveryTemplate) {
    ASSERT_NO_FATAL_FAILURE(Import(kCurrentRun));
    ExpectDataAsTheRunHasIt(kCurrentRun);
    ExpectTemplateColumnsReachable();
    ExpectGroupsMeetTheRun(kCurrentRun);
    ExpectSimpleTemplatesBuild(kCurrentRun);
}

// The transaction summary counts every transaction row of the run once, by name and end status.
TEST_P(ShippedTemplatesOnRuns, TheTransactionSummaryCountsAddUpToTheRunsTransactions) {
    ASSERT_NO_FATAL_FAILURE(Import(kCurrentRun));
    auto chart = TSba_SingleChartData::CreateFromFile(mgr_->GetFirstResult(), DefFile("TransactionSummary"), false);
    ASSERT_EQ(chart->Build(), 0) << chart->Data->Driver().Sql();
    std::string count;
    chart->Data->GetSelectColumnName(0, count);
    const std::string table = "[" + chart->Data->GetResultTableName() + "]";
    const int transactions = Count("SELECT Count(*) FROM [Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
                                   "m.[Event ID] WHERE m.[Event Type] = 'Transaction'");
    ASSERT_GT(transactions, 0);
    EXPECT_EQ(Count("SELECT Sum(" + count + ") FROM " + table), transactions);
    // One row per name and end status the run has.
    EXPECT_EQ(Count("SELECT Count(*) FROM " + table),
              Count("SELECT Count(*) FROM (SELECT DISTINCT f.[Event ID], f.[Status1] FROM [Event_meter] AS f INNER JOIN "
                    "[Event_map] AS m ON f.[Event ID] = m.[Event ID] WHERE m.[Event Type] = 'Transaction') AS d"));
}

TEST_P(ShippedTemplatesOnRuns, WithoutServerBreakdownTheJ2eeAndSiebelTemplatesHaveNoData) {
    ASSERT_NO_FATAL_FAILURE(Import(kCurrentRunWithoutServerBreakdown));
    ExpectDataAsTheRunHasIt(kCurrentRunWithoutServerBreakdown);
    ExpectGroupsMeetTheRun(kCurrentRunWithoutServerBreakdown);
    ExpectSimpleTemplatesBuild(kCurrentRunWithoutServerBreakdown);
}

TEST_P(ShippedTemplatesOnRuns, AnOlderGenerationRunMeetsTheGroupsAndItsTemplates) {
    ASSERT_NO_FATAL_FAILURE(Import(kOlderRun));
    ExpectDataAsTheRunHasIt(kOlderRun);
    ExpectGroupsMeetTheRun(kOlderRun);
    ExpectSimpleTemplatesBuild(kOlderRun);
}

// The import counts percentiles over the transactions the percentile graph shows: its loader filter
// names the column and value of the graph's end-status filter.
TEST_P(ShippedTemplatesOnRuns, TheImportReadsThePercentileGraphsFilter) {
    ASSERT_NO_FATAL_FAILURE(Import(kOlderRun));
    TSba_PercentFromLoader percent;
    percent.LoadFilters(DataFile("Percentile.def"));
    ASSERT_EQ(percent.FilterFields.size(), 1u);
    ASSERT_EQ(percent.FilterValues.size(), 1u);

    TMemIniFile def(DataFile("Percentile.def"));
    auto filter = BasicFilter(def);
    const TSba_Dimension* status = filter->FindDimension("Transaction End Status");
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->GetCount(), 1);
    std::string shown;
    const_cast<TSba_Dimension*>(status)->GetValueText(0, shown);
    // The column of the row the loader tests, and the value of the status the graph shows.
    const std::vector<std::string> columns =
        Texts("SELECT [Field Name] FROM [MetaData] WHERE [Table Name] = 'Event_meter' AND [Field Number] = " +
              IntToStr(percent.FilterFields[0]));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0], "Status1");
    std::vector<std::string> statuses;
    for (int32_t v : percent.FilterValues[0])
        for (const std::string& s : Texts("SELECT [Transaction End Status] FROM [TransactionEndStatus] WHERE [Status1] = " +
                                          IntToStr(v)))
            statuses.push_back(s);
    EXPECT_EQ(statuses, std::vector<std::string>{shown});
    // The import wrote the percentiles of exactly the transactions that ended so.
    const std::vector<std::string> passed =
        Texts("SELECT DISTINCT m.[Event Name] FROM ([Event_meter] AS f INNER JOIN [Event_map] AS m ON f.[Event ID] = "
              "m.[Event ID]) INNER JOIN [TransactionEndStatus] AS s ON f.[Status1] = s.[Status1] WHERE m.[Event Type] = "
              "'Transaction' AND s.[Transaction End Status] = " + QuoteSqlString(shown) + " ORDER BY m.[Event Name]");
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(Texts("SELECT DISTINCT [Event Name] FROM [" + std::string(PercentileTableName) + "] ORDER BY [Event Name]"),
              passed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShippedTemplatesOnRuns, ::testing::Values(0, 2), test::KindName);

}  // namespace
}  // namespace sba
