// The measurement description window over in-memory chart data and a small analysis database
// (SQLite) that holds the SQL texts and the URL map; the name frame's ids from the measurement
// tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnalysisDatabaseConfig.h"
#include "FrameMsrNameProps.h"
#include "LegendFixture.h"
#include "MsrsTree.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDiscreteDimension.h"
#include "SbaGraphMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SeriesDescribeUI.h"
#include "TestSupport.h"

namespace sba {
namespace {

using test::MakeSeries;

// The metadata accessors below capture nothing and read this pointer. Whoever sets it must clear
// it before the metadata it points to is destroyed.
TSba_DimensionMetaDataInfo* activeMetadata = nullptr;

// The active result's dimensions: "Host ID" (ids of table Host: name, then the SQL text) and
// "Siebel Request Name" (discrete, the URL map's catalogue), over a fresh SQLite database.
class DescribeWindow : public ::testing::Test {
protected:
    // Builds the database before the dimensions, because their ids and names are looked up in the
    // tables filled here.
    void SetUp() override {
        const std::string path = dir_.file("run.mdb");
        db_ = std::make_unique<TSba_DatabaseDataModule>(test::FreshAnalysisDatabase(false, server_, "", path, path));
        db_->SetAttached(true);
        ASSERT_TRUE(db_->Connect(false));
        md_.SetDatabase(db_.get());
        // The third column, Host Location, carries the SQL text that the window shows for a
        // statement id: id 1 gives "SELECT 1".
        for (const char* row : {"1, 'q1', 'SELECT 1'", "2, 'q2', 'SELECT 2'"})
            Exec(std::string("INSERT INTO [Host] ([Host ID], [Host Name], [Host Location]) VALUES (") + row + ")");
        for (const char* row : {"1, 'GET', 'req1', 'http://s/req1'", "2, 'GET', 'req2', 'http://s/req2'"})
            Exec(std::string("INSERT INTO [URL_map] ([URL ID], [URL Type], [URL Name], [URL Full Name]) VALUES (") +
                 row + ")");
        TSba_IdsDimension statements("Host ID", "Host", &md_);
        statements.SetTableBased("Host");
        statements.AddId(1);
        statements.AddId(2);
        // The metadata keeps a copy, so the local dimension may end with SetUp.
        metadata_.AddDimensionCopy(statements);
        TSba_DiscreteDimension requests(kSiebelRequestNameText, "URL_map", &md_);
        metadata_.AddDimensionCopy(requests);
        activeMetadata = &metadata_;
        SetSessionMetadataAccessor([]() -> TSba_DimensionMetaDataInfo* { return activeMetadata; });
    }
    // Takes the pieces apart from the outside in: first the session loses its way to the metadata,
    // then the dimensions go, and last the data module lets go of the database and its cached
    // values.
    void TearDown() override {
        SetSessionMetadataAccessor(nullptr);
        activeMetadata = nullptr;
        metadata_.Clear();
        md_.SetDatabase(nullptr);
        md_.ClearValueCache();
    }
    void Exec(const std::string& sql) { db_->Connection().Execute(sql); }

    // Declared first and so destroyed last: the connection to the database file ends before its
    // directory is removed. In the same way metadata_ goes before md_, which its dimensions refer
    // to.
    test::TempDir dir_;
    TAdoConnection server_;
    std::unique_ptr<TSba_DatabaseDataModule> db_;
    TSba_MetadataDataModule md_;
    TSba_GraphMetaDataInfo metadata_;
};

// A series info over (Host ID, Siebel Request Name): series "a" with two point descriptions,
// series "b" with its own description, series "c" with only an SQL statement.
std::unique_ptr<TSba_SeriesInfo> DescribedInfo() {
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->DisplayOptions.DisplayType = sbLine;
    info->AddDimensionName("Host ID");
    info->AddDimensionName(kSiebelRequestNameText);
    // Dimension 0, Host ID, is the one whose ids lead to SQL texts. The description ids below are
    // ids of that dimension.
    info->DescriptionIndex = 0;
    info->MonitorType = "Siebel";
    TSba_Series* a = MakeSeries("a", {1, 2});
    a->NameParts = {Variant(std::string("s")), Variant(std::string("req1"))};
    // One description per point. The empty second text makes point 1 fall back on its SQL
    // statement.
    a->Describes = {TSba_MeasureDescribe{5, 1, "first point"}, TSba_MeasureDescribe{6, 1, ""}};
    // Parallel to the points: point 0 has no statement (-1), and point 1 uses id 2, "SELECT 2".
    a->PointDescriptionIds = TIntegerArray{-1, 2};
    a->PointNameParts = {{Variant(std::string("s")), Variant(std::string("req1"))},
                         {Variant(std::string("t")), Variant(std::string("req2"))}};
    info->AddSeries(a);
    TSba_Series* b = MakeSeries("b", {1});
    b->NameParts = {Variant(std::string("u")), Variant(std::string("req2"))};
    b->Describe = TSba_MeasureDescribe{7, 1, "whole b"};
    b->DescriptionId = 1;
    info->AddSeries(b);
    TSba_Series* c = MakeSeries("c", {1});
    // "none" has no row in the URL map, so this series shows an empty address.
    c->NameParts = {Variant(std::string("v")), Variant(std::string("none"))};
    c->DescriptionId = 2;
    info->AddSeries(c);
    return info;
}

// Follows each kind of entry to its description, SQL text and address, and checks which of the two
// text panels is shown. It also separates selection by code from selection in the combo box.
TEST_F(DescribeWindow, EntriesPanelsSqlAndUrl) {
    test::TLegendFixture<> f;
    f.Data->AddInfo(DescribedInfo());
    f.Data->NotReady = false;
    auto window = MakeComponent<TSeriesDescribeForm>(nullptr);
    int changes = 0;
    // Counts the notifications, which are expected for a choice in the combo box and not for
    // ShowSeries.
    window->OnSeriesChange = [&](TSeriesDescribeForm*) { ++changes; };
    window->AttachChart(f.Chart.get());
    EXPECT_TRUE(window->Visible);
    EXPECT_TRUE(window->PanelURL->Visible);
    // Series a has descriptions for its two points and gives two entries, while b and c give one
    // each. A Value of -1 stands for the whole series.
    ASSERT_EQ(window->EntryCount(), 4);
    EXPECT_EQ(window->Entry(1).Value, 1);
    EXPECT_EQ(window->Entry(2).Value, -1);
    EXPECT_EQ(window->Entry(3).Series, 2);

    struct Case {
        int32_t series, value;
        const char* description;
        const char* sql;
        const char* url;
        bool descPanel;
    };
    // The panels stay as they were when an entry has neither text.
    for (const Case& c : {Case{0, 0, "first point", "", "http://s/req1", true},
                          Case{2, -1, "", "SELECT 2", "", false},
                          Case{0, 1, "", "SELECT 2", "http://s/req1", false},
                          Case{1, -1, "whole b", "SELECT 1", "http://s/req2", true}}) {
        SCOPED_TRACE(std::to_string(c.series) + "/" + std::to_string(c.value));
        window->ShowSeries(0, c.series, c.value);
        EXPECT_EQ(window->CurrentSeriesIndex, c.series);
        EXPECT_EQ(std::string(window->memoDescription->Text), c.description);
        EXPECT_EQ(std::string(window->edSQLView->Text), c.sql);
        EXPECT_EQ(std::string(window->MemoURL->Text), c.url);
        EXPECT_EQ(window->PanelDesc->Visible, c.descPanel);
        EXPECT_EQ(window->PanelSQL->Visible, !c.descPanel);
        EXPECT_EQ(std::string(window->edtMonitorType->Text), "Siebel");
        EXPECT_GT(window->FrmMsrNameProps->RowCount(), 0);
    }
    EXPECT_EQ(changes, 0);
    // The info has three series, so index 5 selects nothing and the monitor type field is
    // disabled.
    window->ShowSeries(0, 5, -1);
    EXPECT_EQ(window->CurrentSeries, nullptr);
    EXPECT_FALSE(window->edtMonitorType->Enabled);
    // Entry 2 is series b, after the two point entries of series a, so the series index becomes 1
    // and not 2.
    window->comboSeries->Select(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window->CurrentSeriesIndex, 1);
    window->DetachChart();
}

// A graph with no descriptions hides the window but still fills its entries.
TEST_F(DescribeWindow, GraphWithoutDescriptionsHidesTheWindow) {
    test::TLegendFixture<> f;
    f.Data->AddInfo(test::TFakeInfoSpec{.SeriesCount = 2});
    f.Data->NotReady = false;
    auto window = MakeComponent<TSeriesDescribeForm>(nullptr);
    // Shown first, so that the hidden state afterwards is the work of AttachChart and not the
    // initial one.
    window->Show();
    window->AttachChart(f.Chart.get());
    EXPECT_FALSE(window->Visible);
    EXPECT_FALSE(window->PanelURL->Visible);
    EXPECT_EQ(window->EntryCount(), 2);
}

// Selecting a row in the legend moves a linked description window to the same series, and the link
// ends when the window is destroyed.
TEST_F(DescribeWindow, LegendShowsItsSelectedRowThere) {
    test::TLegendFixture<> f;
    f.Data->AddInfo(DescribedInfo());
    f.Attach();
    auto window = MakeComponent<TSeriesDescribeForm>(nullptr);
    window->AttachChart(f.Chart.get());
    f.Legend->SetDescribeWindow(window.get());
    f.Legend->SetSelectedMeasurement("b");
    EXPECT_EQ(window->CurrentSeriesIndex, 1);
    EXPECT_EQ(std::string(window->memoDescription->Text), "whole b");
    f.Legend->ShowMeasurementDescription();
    EXPECT_EQ(f.Main.DescriptionRequests, 1);
    // The legend must drop its pointer when the window goes; the paint below would otherwise work
    // on a destroyed object.
    window.reset();
    EXPECT_EQ(f.Legend->DescribeWindow(), nullptr);
    f.Paint();
}

// Integer name parts are ids of nodes in the measurement tree. Id 5 has a node and shows its path
// text, while id 99 has none and gives an empty row instead of failing.
TEST(FrmMsrNamePropsIds, TreeIdWithoutNodeIsEmpty) {
    TMsrsTree tree;
    TMsrTreeItem* item = tree.Root->AddChild();
    item->SetId(5);
    item->Fields.Add("k");
    item->Fields.Add("Login");
    // The tree is a local object, so the global pointer is put back before the test ends.
    TMsrsTree* savedTree = GlobalMsrsTree;
    GlobalMsrsTree = &tree;
    TSba_GraphMetaDataInfo md;
    md.AddDimensionCopy(TSba_IdsDimension("Path", "", nullptr));
    md.AddDimensionCopy(TSba_IdsDimension("Path2", "", nullptr));
    activeMetadata = &md;
    SetSessionMetadataAccessor([]() -> TSba_DimensionMetaDataInfo* { return activeMetadata; });
    TSba_SeriesInfo info;
    info.AddDimensionName("Path");
    info.AddDimensionName("Path2");
    TSba_Series series;
    series.NameParts = {Variant(int32_t(99)), Variant(int32_t(5))};
    auto frame = MakeComponent<TFrmMsrNameProps>(nullptr);
    frame->ShowSeriesProperties(&info, &series, -1, {});
    ASSERT_EQ(frame->RowCount(), 2);
    EXPECT_EQ(frame->RowValue(0), "");
    EXPECT_EQ(frame->RowValue(1), item->GetPathText(true));
    EXPECT_FALSE(frame->RowValue(1).empty());
    // The accessor and the pointer are cleared while md still exists, so nothing can reach it
    // after the test.
    SetSessionMetadataAccessor(nullptr);
    activeMetadata = nullptr;
    GlobalMsrsTree = savedTree;
}

}  // namespace
}  // namespace sba
