#pragma once
// A fake main window with graph windows over in-memory charts added as tabs, a legend and a
// recording bottom view; the tabs and windows go before the charts.
#include <memory>
#include <string>
#include <vector>

#include "FakeChartData.h"
#include "FakeMainWindow.h"
#include "Legend.h"
#include "SbaChart.h"
#include "TestChartForm.h"

namespace sba::test {

// A bottom view that records the documents attached to it (nil for a detach).
class TRecordingView : public TSba_ChartView {
public:
    using TSba_ChartView::TSba_ChartView;
    uint8_t AttachChart(TSba_Document* chart) override {
        Attached.push_back(chart);
        return TSba_ChartView::AttachChart(chart);
    }
    uint8_t DetachChart() override {
        Attached.push_back(nullptr);
        return TSba_ChartView::DetachChart();
    }
    uint8_t Rebuild() override { return ++Rebuilds, 0; }
    void MainWindowNotify() override { ++Notifies; }
    std::vector<TSba_Document*> Attached;
    int Rebuilds = 0;
    int Notifies = 0;
};

// A graph window that does not share the first bottom view (as the multi-display window).
class TOwnLegendChartForm : public TTestChartForm {
public:
    using TTestChartForm::TTestChartForm;
    bool SharesFirstBottomView() override { return false; }
};

class TMainWindowFixture {
public:
    TMainWindowFixture() {
        Legend = Create<TLegendForm>(nullptr);
        Main.LegendView = Legend;
        Main.AddViewsPage("Legend");
        Grid = Create<TRecordingView>(nullptr);
        Main.GridView = Grid;
        Main.AddViewsPage("Graph Data");
    }
    ~TMainWindowFixture() {
        CloseTabs();
        Main.LegendView = nullptr;
        Main.GridView = nullptr;
        Main.WindowList.clear();
        Legend->Free();
        Grid->Free();
    }

    // Removes every tab with its window.
    void CloseTabs() {
        if (Main.GraphsTreeView->TopCount() == 0) return;
        TTreeNode* root = Main.GraphsTreeView->TopItem(0);
        while (root->Count() > 0) {
            TTreeNode* node = root->Item(root->Count() - 1);
            RemoveGraphTab(&Main, static_cast<TTabSheet*>(node->Data));
            node->Delete();
        }
    }

    // A chart of Type titled Title with one line, in a new window of class W (not yet a tab).
    template <class W = TTestChartForm>
    W* MakeWindow(const std::string& title, const std::string& templateName = "Graph", uint8_t type = 0,
                  int lines = 1) {
        auto data = std::make_unique<TFakeChartData>();
        data->AddInfo(TFakeInfoSpec{.SeriesCount = lines});
        data->NotReady = false;
        auto chart = TSba_Chart::CreateWithData(std::move(data), type);
        chart->Title = title;
        chart->TemplateName = templateName;
        W* window = Create<W>(nullptr);
        window->Caption = title;
        window->AttachChart(chart.get());
        Charts.push_back(std::move(chart));
        return window;
    }
    template <class W = TTestChartForm>
    W* AddGraph(const std::string& title, bool show = true, int32_t position = -1, const std::string& templateName = "Graph",
                uint8_t type = 0) {
        W* window = MakeWindow<W>(title, templateName, type);
        AddGraphTab(&Main, window, show, position, false);
        return window;
    }
    std::vector<std::string> PageCaptions() const {
        std::vector<std::string> names;
        for (int i = 0; i < Main.GraphsPages->PageCount(); ++i) names.push_back(Main.GraphsPages->Pages(i)->Caption);
        return names;
    }
    std::vector<std::string> NodeTexts() {
        std::vector<std::string> names;
        TTreeNode* root = Main.GraphsRoot();
        for (int i = 0; i < root->Count(); ++i) names.push_back(root->Item(i)->Text);
        return names;
    }
    TTreeNode* Node(int i) { return Main.GraphsRoot()->Item(i); }

    std::vector<std::unique_ptr<TSba_Chart>> Charts;
    TFakeMainWindow Main;
    TLegendForm* Legend = nullptr;
    TRecordingView* Grid = nullptr;
};

}  // namespace sba::test
