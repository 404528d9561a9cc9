// The J2EE and SARM tree configurations over a generated run with the server-side breakdown,
// imported into a session of either database kind, with the shipped chart groups and tree
// definitions: the tree of one transaction at a time holds its "J2EE Transaction" ("SARM
// Transaction") node with the run's methods (areas) below it, and the node's count and average are
// those of its Event_meter rows in the interval.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "BreakdownMgr.h"
#include "ChartDataForTree.h"
#include "Clock.h"
#include "FileSystem.h"
#include "GeneratedRunSession.h"
#include "J2EEMsrData.h"
#include "MsrInfosCfg.h"
#include "SARMMsrData.h"
#include "SbaDbLoader7.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaResultMgr.h"
#include "SbaSingleChartData.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {
namespace {

class GeneratedRunTreeConfig : public test::TGeneratedRunSessionTest {
protected:
    GeneratedRunTreeConfig() : TGeneratedRunSessionTest("treecfg") {}

    void Import() {
        ASSERT_NE(test::AddGeneratedRun(session_, *mgr_, "run",
                                        {"generation=7", "seed=5", "groups=1", "vusers=2", "hosts=1", "duration=300",
                                         "start=1700000000", "eve_datapoints=4", "eve_transactions=8", "eve_web=2",
                                         "server_bd=1"}),
                  nullptr)
            << mgr_->LastImportError;
    }
};

// What a tree kind reads: its transaction dimension, the transactions' event type, its definitions,
// its factory, the statistics of an item and the kind of the measurements below a transaction.
struct TTreeKindCase {
    const char* Dimension;
    const char* EventType;
    std::vector<const char*> Definitions;
    TComPtr<IMsrInfosCfg> (*Create)(const TTreeProps&, TTreeChartDatas);
    bool (*Statistics)(const TMsrTreeItem&, TMsrStatistics&);
    uint8_t BelowKind;
};

bool J2EEStatistics(const TMsrTreeItem& item, TMsrStatistics& stats) {
    auto data = AsJ2EEMsrData(item.Data.Get());
    if (data) stats = data->GetStatistics();
    return data && stats.Avg > NoMsrData;
}
bool SARMStatistics(const TMsrTreeItem& item, TMsrStatistics& stats) {
    auto data = AsSARMMsrData(item.Data.Get());
    if (data) stats = data->GetStatistics();
    return data && stats.Avg > NoMsrData;
}

TEST_P(GeneratedRunTreeConfig, TheTreeOfATransactionHoldsItsNodeWithTheMeasurementsBelow) {
    Import();
    if (HasFatalFailure()) return;
    TBreakdownMgr breakdowns;
    breakdowns.SetData(mgr_->GetDatabase());
    const TSba_GlobalMetaDataInfo* global = mgr_->GetGlobalMetaDataInfo();
    ASSERT_NE(global, nullptr);
    const TTreeKindCase cases[] = {
        {"Transaction Name - J2EE", "J2EE Transaction", {"J2EETBDTrx_Tree", "J2EETBD_Tree_Gross", "J2EETBD_URL_Tree"},
         &CreateJ2EEMsrInfosCfg, &J2EEStatistics, MsrKindJ2EEMethod},
        {"Siebel Transaction Name", "SARM Transaction",
         {"SARM_TransAvg_Tree", "SARM_ReqsAvg_Tree", "SARM_AreasAvgGross_Tree"}, &CreateSARMMsrInfosCfg,
         &SARMStatistics, MsrKindSarmArea},
    };
    constexpr int32_t kFrom = 0, kLength = 150;
    const std::string range = " AND e.[End Time] >= " + IntToStr(kFrom) + " AND e.[End Time] <= " +
                              IntToStr(kFrom + kLength);
    for (const TTreeKindCase& c : cases) {
        SCOPED_TRACE(c.Dimension);
        TSba_Dimension* transactions = global->FindAnyDimension(c.Dimension);
        ASSERT_NE(transactions, nullptr);
        ASSERT_GT(transactions->GetCount(), 0);
        int checked = 0;
        for (int32_t v = 0; v < transactions->GetCount(); ++v) {
            std::string name;
            transactions->GetValueText(v, name);
            SCOPED_TRACE(name);
            const std::string rows = " FROM [Event_meter] e INNER JOIN [Event_map] m ON e.[Event ID] = m.[Event ID] "
                                     "WHERE m.[Event Type] = " + QuoteSqlString(c.EventType) +
                                     " AND m.[Event Name] = " + QuoteSqlString(name) + range;
            auto paths = Db().ExecuteQuery("SELECT DISTINCT e.[Tree Path ID]" + rows);
            if (paths->Eof()) continue;  // no data in the interval
            const int32_t path = paths->Fields(0).AsInteger();
            paths->Next();
            ASSERT_TRUE(paths->Eof()) << "one tree path per transaction";
            auto totals = Db().ExecuteQuery("SELECT Sum(e.[Acount]), Sum(e.[Value] * e.[Acount])" + rows);
            const double count = totals->Fields(0).AsFloat();
            const double avg = totals->Fields(1).AsFloat() / count;

            TTreeProps props;
            props.RootId = -1;
            props.TimePoint = kFrom;
            props.Interval = kLength;
            props.Filter.AddDimension(*transactions, false)->AddValue(name);
            TTreeChartDatas datas;
            for (const char* file : c.Definitions)
                datas.push_back(std::make_unique<TChartDataForTree>(TSba_SingleChartData::CreateFromFile(
                    mgr_->GetFirstResult(), session_.DataDir() + file + ".def", false)));
            TComPtr<IMsrInfosCfg> cfg = c.Create(props, std::move(datas));
            ASSERT_TRUE(cfg);
            TMsrsTree& tree = dynamic_cast<TMsrInfosCfg&>(*cfg.Get()).Tree();

            // The top item: the first with data, the transaction's node.
            const TMsrTreeItem* top = nullptr;
            TMsrStatistics stats;
            for (const TMsrTreeItem* item = tree.GetFirstItem(); item && !top; item = item->GetNext())
                if (c.Statistics(*item, stats)) top = item;
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->Id, path);
            EXPECT_EQ(top->Kind, MsrKindTransaction);
            EXPECT_DOUBLE_EQ(stats.Count, count);
            EXPECT_NEAR(stats.Avg, avg, 1e-8);  // the graph keeps eight decimals
            // Every other item with data lies below it, and the run's measurements are there.
            int below = 0;
            for (const TMsrTreeItem* item = top->GetNext(); item; item = item->GetNext()) {
                TMsrStatistics other;
                if (!c.Statistics(*item, other)) continue;
                bool inside = false;
                for (const TMsrTreeItem* up = item->Parent; up && !inside; up = up->Parent) inside = up == top;
                EXPECT_TRUE(inside) << item->Id;
                if (item->Kind == c.BelowKind) ++below;
            }
            EXPECT_GT(below, 0);
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedRunTreeConfig, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Server" : "File"; });

}  // namespace
}  // namespace sba
