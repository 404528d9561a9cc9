// Breakdowns over a real session of either kind: into a new graph, the family's target graph opens
// as the last tab, filtered to the measurement and grouped by the breakdown; a removal from a graph
// outside the source templates opens the family's source graph; a target name that is not one
// plain path component opens nothing, although a file of that path exists. In place, a value of a
// table-based ids dimension becomes the id of its row in the session's name table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BreakdownToolFixture.h"
#include "ChartSessionTest.h"
#include "MainWindowFixture.h"
#include "SbaChart.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaData.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataInfo.h"
#include "SbaSeriesInfo.h"

namespace sba {
namespace {

// Group 1 the source Trx, 2 the target ByStatus, 3 the target "../x"; 4 the family of Trx and
// ByStatus, 5 the family of Trx and "../x".
constexpr char kRows[] =
    "INSERT INTO [TempalteGroups] VALUES (1, 'source');\n"
    "INSERT INTO [TempalteGroups] VALUES (2, 'target');\n"
    "INSERT INTO [TempalteGroups] VALUES (3, 'outside');\n"
    "INSERT INTO [TempalteGroups] VALUES (4, 'family a');\n"
    "INSERT INTO [TempalteGroups] VALUES (5, 'family b');\n"
    "INSERT INTO [TemplateGraphs] VALUES (1, 'Trx');\n"
    "INSERT INTO [TemplateGraphs] VALUES (2, 'ByStatus');\n"
    "INSERT INTO [TemplateGraphs] VALUES (3, '../x');\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (1, 1, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (2, 2, 2, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (3, 3, 3, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (4, 4, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (5, 4, 2, 1);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (6, 5, 1, 0);\n"
    "INSERT INTO [TemplateGroupGraphs] VALUES (7, 5, 3, 1);\n"
    "INSERT INTO [UIItem] VALUES (1, 'Break down', 'Breakdown', -1);\n"
    "INSERT INTO [UIItem] VALUES (2, 'Roll up', 'Breakdown', -1);\n";

class BreakdownNewGraph : public test::TChartSessionTest {
protected:
    void SetUp() override {
        TChartSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir_.write("data/Trx.def", test::Definition("Trx"));
        dir_.write("data/ByStatus.def", test::Definition("ByStatus"));
        dir_.write("x.def", test::Definition("x"));  // what "../x" would name
        const std::string file = dir_.file("data/MsrBDs.mdb");
        CreateSqliteDatabaseFile(file);
        {
            TAdoConnection connection;
            connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file);
            connection.Open();
            RunSchemaScript(connection,
                            test::DefinitionTables() + kRows +
                                test::DefRow({1, "Transaction Name", "", 1, 2, "Transaction Name", "Transaction End Status"}) +
                                test::DefRow({2, "Transaction Name", "", 1, 3, "Transaction Name", "Transaction End Status"}));
        }
        // A second transaction, so that the transaction names are no single-value dimension.
        mgr_.GetDatabase()->Connection().Execute(
            "INSERT INTO [Event_map] ([Event ID], [Event Type], [Event Name], [Describe ID]) VALUES (1, 'Transaction', "
            "'logout', -1)");
        AddEventRows(100, 1, 10, 2, 0);
        TMemIniFile ini;
        ini.WriteString("Result0", "ResultPath", dir_.file("run/run1.lrr"));
        ASSERT_NE(mgr_.LoadResult(ini, "Result0"), nullptr);
        breakdowns_ = std::make_unique<TBreakdownMgr>();
        tool_ = std::make_unique<TBreakdownMgrTool>(*breakdowns_);
        ASSERT_EQ(tool_->Defs.size(), 2u);
        main_.Main.ChartViewFactory = &factory_;
        main_.Main.ResultMgr = &mgr_;
    }
    void TearDown() override {
        main_.CloseTabs();
        window_.reset();
        tool_.reset();
        breakdowns_.reset();
        factory_.ClearCache();
        TChartSessionTest::TearDown();
    }

    TSba_ChartForm& Open(const std::string& name) {
        window_ = factory_.CreateViewFromFile(dir_.file("data/" + name + ".def"), {result_});
        EXPECT_NE(window_, nullptr);
        return dynamic_cast<TSba_ChartForm&>(*window_);
    }
    static TSba_SingleChartData& DataOf(TSba_TabView* view) {
        return Single(*dynamic_cast<TSba_ChartForm&>(*view).GetChart()->GetChartData());
    }
    static std::vector<std::string> Values(TSba_SingleChartData& data, const std::string& dimension) {
        std::vector<std::string> values;
        const TSba_Dimension* d = data.GetData()->Filter.Additional.FindDimension(dimension);
        for (int32_t i = 0; d && i < d->GetCount(); ++i) {
            std::string text;
            d->GetValueText(i, text);
            values.push_back(text);
        }
        return values;
    }
    static TSba_Series* FirstSeries(TSba_ChartForm& form) {
        TSba_SeriesInfo* info = form.GetChart()->GetChartData()->GetSeriesInfo(0);
        return info && info->SeriesCount() > 0 ? info->GetSeries(0) : nullptr;
    }

    TSba_ChartViewFactory factory_;
    TComponentPtr<TSba_ChartView> window_;
    test::TMainWindowFixture main_;
    std::unique_ptr<TBreakdownMgr> breakdowns_;
    std::unique_ptr<TBreakdownMgrTool> tool_;
};

TEST_P(BreakdownNewGraph, TheFamilysTargetGraphOpensAsTheLastTab) {
    TSba_ChartForm& form = Open("Trx");
    TSba_Series* series = FirstSeries(form);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->Name, "login");
    tool_->ApplyBreakdown(form, 0, series, -1, *tool_->Defs[0].MsrBD, false);
    ASSERT_EQ(main_.Main.Tabs.size(), 1u);
    EXPECT_EQ(main_.Main.TabPositions, (std::vector<int32_t>{-1}));
    TSba_SingleChartData& opened = DataOf(main_.Main.Tabs[0]);
    EXPECT_EQ(opened.TemplateName, "ByStatus");
    EXPECT_EQ(Values(opened, "Transaction Name"), (std::vector<std::string>{"login"}));
    EXPECT_TRUE(opened.GetData()->GroupBy.Additional.Contains("Transaction End Status"));
    EXPECT_EQ(main_.Main.GraphsPages->ActivePage(), main_.Main.GraphsPages->Pages(0));
    // The graph the command started from is unchanged.
    EXPECT_EQ(Single(*form.GetChart()->GetChartData()).GetData()->Filter.Additional.GetDimensionCount(), 0);

    // Removing it from the broken-down graph, which is outside the source templates, opens Trx.
    TSba_ChartForm& broken = dynamic_cast<TSba_ChartForm&>(*main_.Main.Tabs[0]);
    tool_->RemoveBreakdown(broken, 0, FirstSeries(broken), -1, *tool_->Defs[0].MsrBD, true);
    ASSERT_EQ(main_.Main.Tabs.size(), 2u);
    TSba_SingleChartData& back = DataOf(main_.Main.Tabs[1]);
    EXPECT_EQ(back.TemplateName, "Trx");
    EXPECT_FALSE(back.GetData()->GroupBy.Additional.Contains("Transaction End Status"));
    EXPECT_EQ(back.GetData()->Filter.Additional.FindDimension("Transaction Name"), nullptr);
}

TEST_P(BreakdownNewGraph, ATargetNameThatIsNotPlainOpensNothing) {
    TSba_ChartForm& form = Open("Trx");
    // Definition 2 targets "../x" of family 5, once family 4 no longer comes first.
    tool_->FamilyGroups.erase(tool_->FamilyGroups.begin());
    ASSERT_EQ(tool_->FamilyGroups.at(0)->Id, 5);
    tool_->ApplyBreakdown(form, 0, FirstSeries(form), -1, *tool_->Defs[1].MsrBD, false);
    EXPECT_TRUE(main_.Main.Tabs.empty());
}

TEST_P(BreakdownNewGraph, InPlaceATableBasedIdsValueFiltersTheIdOfItsRow) {
    TAdoConnection& db = mgr_.GetDatabase()->Connection();
    db.Execute("CREATE TABLE [Sql_texts] ([SQL ID] Long, [SQL Name] Text (50))");
    for (const char* row : {"1, 'q1'", "2, 'o''k]x'", "3, '1'"})
        db.Execute(std::string("INSERT INTO [Sql_texts] VALUES (") + row + ")");
    struct Case {
        const char* name;
        int32_t held;  // an id the filter holds before, or -1
        std::vector<int32_t> ids;
    };
    const Case cases[] = {{"q1", -1, {1}},    {"o'k]x", -1, {2}}, {"1", -1, {3}},
                          {"q1", 3, {1}},     // replaces what the filter held
                          {"q9", -1, {}},     // no row of that name: no filter, the rest applies
                          {"", -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.held));
        // A graph of the target template grouped by the transaction and the ids dimension.
        test::TBreakdownGraph graph({"ByStatus", {"Transaction Name", "SQL ID"}, std::string("login:") + c.name});
        TSba_GraphMetaDataInfo& metadata = graph.window.Data->GetData()->Metadata;
        metadata.DeleteDimension(metadata.IndexOfDimension("SQL ID"), true);
        TSba_IdsDimension names("SQL ID", "", mgr_.GetMetadataInfo()->MetadataModule());
        names.SetTableBased("Sql_texts");
        metadata.AddDimensionCopy(names);
        metadata.AddDimensionCopy(TSba_DiscreteDimension("Transaction End Status", "", nullptr));
        TSba_FilterData& filter = graph.window.Data->GetData()->Filter.Additional;
        if (c.held >= 0) graph.window.Data->AddFilterValue("SQL ID", Variant(c.held), false, true);

        tool_->ApplyBreakdown(graph.Form(), 0, graph.Series, -1, *tool_->Defs[0].MsrBD, true);
        auto* filtered = dynamic_cast<TSba_IdsDimension*>(filter.FindDimension("SQL ID"));
        std::vector<int32_t> ids;
        TSba_IdsDimension::TIdPos pos;
        if (filtered) {
            EXPECT_FALSE(filtered->IsTree());
            for (filtered->FirstId(pos); !filtered->IsEndId(pos); filtered->NextId(pos, pos))
                ids.push_back(filtered->IdAt(pos));
        }
        EXPECT_EQ(ids, c.ids);
        std::vector<std::string> transactions;
        if (const TSba_Dimension* d = filter.FindDimension("Transaction Name"))
            for (int32_t i = 0; i < d->GetCount(); ++i) d->GetValueText(i, transactions.emplace_back());
        EXPECT_EQ(transactions, (std::vector<std::string>{"login"}));
        EXPECT_TRUE(graph.window.Data->GetData()->GroupBy.Additional.Contains("Transaction End Status"));
        EXPECT_EQ(graph.window.Data->GetData()->GroupBy.Additional.Count(), 1);
        EXPECT_EQ(graph.window.Data->Builds, 1);
        EXPECT_EQ(graph.window.Form->UndoSteps, (std::vector<int32_t>{2}));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BreakdownNewGraph, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Server" : "File"; });

}  // namespace
}  // namespace sba
