#pragma once
// A main window that records what the graph windows ask of it; installed while it lives.
#include <cstdint>
#include <string>
#include <vector>

#include "MainWindowServices.h"

namespace sba::test {

class TFakeMainWindow : public TMainWindowServices {
public:
    TFakeMainWindow() : previous_(GetMainWindow()) { SetMainWindow(this); }
    ~TFakeMainWindow() override { SetMainWindow(previous_); }
    TFakeMainWindow(const TFakeMainWindow&) = delete;
    TFakeMainWindow& operator=(const TFakeMainWindow&) = delete;

    void NotifyMainForm(int32_t code) override { Notifications.push_back(code); }
    void ActivateGraphWindow(TSba_TabView* window) override { Activated.push_back(window); }
    void RefreshAllViews() override { ++Refreshes; }
    void SetSessionModified(bool value) override { Modified.push_back(value); }
    void UpdateMainCommands() override { ++CommandUpdates; }
    void SelectLegendPoint(int32_t seriesInfo, int32_t series, int32_t value) override {
        LegendPoints.push_back({seriesInfo, series, value});
    }
    void SelectLegendMeasurement(const std::string& name, bool) override { LegendMeasurements.push_back(name); }
    void SortLegendByColumn(int32_t kind, int32_t direction, bool) override { LegendSorts.push_back({kind, direction}); }
    void UpdateBreakdownPanel(bool reload) override { BreakdownPanelUpdates.push_back(reload); }
    void AddGraphTab(TSba_TabView* view, bool, bool, int32_t position) override {
        Tabs.push_back(view);
        TabPositions.push_back(position);
    }

    std::vector<int32_t> Notifications;
    std::vector<TSba_TabView*> Activated;
    int Refreshes = 0;
    std::vector<bool> Modified;
    int CommandUpdates = 0;
    std::vector<std::vector<int32_t>> LegendPoints;
    std::vector<std::string> LegendMeasurements;
    std::vector<std::vector<int32_t>> LegendSorts;
    std::vector<bool> BreakdownPanelUpdates;
    std::vector<TSba_TabView*> Tabs;
    std::vector<int32_t> TabPositions;

private:
    TMainWindowServices* previous_;
};

}  // namespace sba::test
