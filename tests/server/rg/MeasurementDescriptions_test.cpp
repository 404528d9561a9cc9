// The MeasurementDesc processor over a graph whose series are named by an ids dimension of the
// active session (the "SQL ID" of SQL breakdown graphs): a name table in the server's session
// data, the dimension added to the session's global metadata, and series infos of the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RG_IPBase.h"
#include "RG_InstProcessors.h"
#include "RG_XmlDocument.h"
#include "SbaChartView.h"
#include "SbaDatabaseDataModule.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "Sba_UINamesMap.h"
#include "SessionFixture.h"
#include "ViewsFixture.h"
#include "XPathTexts.h"

namespace sba {
namespace {

using Texts = std::vector<std::string>;

class TPlainView : public TSba_ChartView {
public:
    uint8_t Rebuild() override { return 0; }
};

// A series info over the "SQL ID" dimension with one series per id; an empty monitor type is not set.
std::unique_ptr<TSba_SeriesInfo> SqlInfo(const std::string& monitorType, const std::vector<int32_t>& ids) {
    auto info = test::MakeXYInfo({0}, std::vector<std::vector<double>>(ids.size(), {1}));
    info->AddDimensionName("SQL ID");
    info->DescriptionIndex = 0;
    if (!monitorType.empty()) info->SetMonitorType(monitorType);
    for (size_t i = 0; i < ids.size(); ++i) info->GetSeries(static_cast<int32_t>(i))->DescriptionId = ids[i];
    return info;
}

class MeasurementDescriptions : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = &test::ServerSession();
        UINamesMapInitialize();
        UINamesMap()->Load(session_->DataDir() + "RG_UINames.ini");
        ASSERT_EQ(Metadata().FindDimension("SQL ID"), nullptr);
        Exec("CREATE TABLE [RG_SqlTexts] ([SQL ID] Integer, [SQL Name] Text (50), [SQL Text] Memo)");
        for (const char* row : {"1, 'q1', 'a\r\nb'", "2, 'q1', 'another text'", "3, 'q2', 'c\td'"})
            Exec(std::string("INSERT INTO [RG_SqlTexts] VALUES (") + row + ")");
        TSba_IdsDimension ids("SQL ID", "RG_SqlTexts", nullptr);
        ids.SetTableBased("RG_SqlTexts");
        for (int32_t id : {1, 2, 3, 4}) ids.AddId(id);  // 4 has no row
        ASSERT_NE(Metadata().AddDimensionCopy(ids), nullptr);
        view_ = Create<TPlainView>();
    }
    void TearDown() override {
        if (view_) view_->Free();
        Metadata().DeleteDimension(Metadata().IndexOfDimension("SQL ID"), true);
        Exec("DROP TABLE [RG_SqlTexts]");
        session_->Data->GetMetadataInfo()->MetadataModule()->ClearValueCache();
        UINamesMapFinalize();
    }
    TSba_GlobalMetaDataInfo& Metadata() const { return *session_->Data->GetGlobalMetaDataInfo(); }
    void Exec(const std::string& sql) const { session_->Data->GetDatabase()->Connection().Execute(sql); }

    // The processor's table body for the view's graph.
    HRESULT Run(std::string& out) const {
        const auto doc = TRG_XmlDocument::LoadFromText(
            "<section><?sb " +
            RG_InstructionData({"InstId=MeasurementDesc", "Template=Load",
                                "PData=" + std::to_string(view_->GetWindowHandle())}) +
            "?></section>");
        const HRESULT hr =
            CreateInstProcessor("MeasurementDesc")->Execute(FindProcessingInstructions(doc, "sb").at(0).Get());
        out = doc->SaveToText();
        return hr;
    }

    test::TServerSession* session_ = nullptr;
    TPlainView* view_ = nullptr;
};

TEST_F(MeasurementDescriptions, AnIdsDimensionNamesTheRowsOncePerSeriesInfo) {
    test::TGridChart grid;
    // q1 twice in one info gives one row; an id without a row and a series without an id none.
    grid.Data->AddInfo(SqlInfo("Oracle", {1, 4, 2, -1, 3}));
    grid.Data->AddInfo(SqlInfo("", {2}));  // q1 again, in another info: a new row
    view_->AttachChart(grid.Chart.get());
    std::string out;
    ASSERT_EQ(Run(out), S_OK);
    view_->DetachChart();
    EXPECT_EQ(test::XPathTexts(out, "/section/informaltable/@TabStyle"), Texts{"5"});
    EXPECT_EQ(test::XPathTexts(out, "//thead/row/entry"), (Texts{"Measurement", "Monitor Type", "Description"}));
    EXPECT_EQ(test::XPathTexts(out, "//tbody/row/entry"),
              (Texts{"q1", "Oracle", "a b", "q2", "Oracle", "c d", "q1", "N/A", "another text"}))
        << "the first series of a name gives the row; CR LF and tab become one blank";
    EXPECT_EQ(test::XPathTexts(out, "//tbody/row[1]/entry/@align"), (Texts{"Left", "Left"}));
}

}  // namespace
}  // namespace sba
