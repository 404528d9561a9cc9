#pragma once
// Reports over the shared server session: a report manager, the session's result as an automation
// result, and, while a test runs, graph windows of the chart-window tests' kind for the merged
// graphs, which have no window of their own yet.
#include <gtest/gtest.h>

#include <string>

#include "ComPtr.h"
#include "SafeCall.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_Result.h"
#include "SessionFixture.h"
#include "TestChartForm.h"
#include "WideString.h"

namespace sba::test {

// The chart-window tests' window that makes a single graph's series info for the chart's display
// options at every rebuild, as the graph windows do.
class TReportWindow : public TTestChartForm {
public:
    explicit TReportWindow(TComponent* owner = nullptr) : TTestChartForm(owner) {}
    uint8_t Rebuild() override {
        TSba_Chart* chart = GetChart();
        TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
        if (data && !data->NotReady && data->GetGraphCount() == 1) data->UpdateSeriesInfo(chart->GetDisplayOptions());
        return TTestChartForm::Rebuild();
    }
};

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = &ServerSession();
        auto creator = [](TComponent* owner) -> TSba_ChartView* { return sba::Create<TReportWindow>(owner); };
        overlay_ = RegisterChartWindowCreator(TChartWindowKind::Overlay, creator);
        mgr_ = NewComObject<TSbaCOM_ReportManager>();
        result_ = NewComObject<TSbaCOM_Result>();
        result_->SetResult(session_->Result);
    }
    void TearDown() override {
        mgr_ = nullptr;
        RegisterChartWindowCreator(TChartWindowKind::Overlay, overlay_);
    }

    // CreateSba_Report's answer and its report (nil for none).
    HRESULT TryCreate(const std::string& name, TComPtr<ISba_Report>& report, ISba_Result* result = nullptr) {
        IDispatch* dispatch = nullptr;
        const HRESULT hr = mgr_->CreateSba_Report(result ? result : result_.Get(), WideString(name).Get(), &dispatch);
        report = TComPtr<ISba_Report>::Adopt(static_cast<ISba_Report*>(dispatch));
        return hr;
    }
    TComPtr<ISba_Report> Create(const std::string& name) {
        TComPtr<ISba_Report> report;
        const HRESULT hr = TryCreate(name, report);
        EXPECT_EQ(hr, S_OK) << name << ": " << TakeErrorInfoTexts().description;
        EXPECT_TRUE(report.Get()) << name;
        return report;
    }
    static TSbaCOM_Report& Impl(ISba_Report* report) { return *static_cast<TSbaCOM_Report*>(report); }
    static int32_t IdOf(ISba_Report* report) {
        int32_t id = 0;
        EXPECT_EQ(report->GetReportID(&id), S_OK);
        return id;
    }

    // Merged graphs get the overlay window the server has, not the small test window.
    void UseServersOverlayWindow() { RegisterChartWindowCreator(TChartWindowKind::Overlay, overlay_); }

    TServerSession* session_ = nullptr;
    TComPtr<TSbaCOM_ReportManager> mgr_;
    TComPtr<TSbaCOM_Result> result_;

private:
    TChartWindowCreator overlay_;
};

}  // namespace sba::test
