/*
 * Plays both sides of the main window: it holds the parts that the services change, and it is the
 * listener they report to. Each listener call appends to a public list or bumps a counter, which a
 * test reads afterwards. The constructor remembers the main window installed before it and the
 * destructor puts that one back, so instances must end in the reverse order of their creation. One
 * tab sheet, made on demand, stands for the active graph tab.
 */
#pragma once
// A main window that the tests fill: its parts are real and the services act on them; it also
// records what the graph windows ask of it. Installed while it lives.
#include <cstdint>
#include <string>
#include <vector>

#include "MainWindowServices.h"

namespace sba::test {

class TFakeMainWindow : public TMainWindowParts, public TMainWindowListener {
public:
    TFakeMainWindow() : previous_(GetMainWindow()) {
        Listener = this;
        SetMainWindow(this);
    }
    // The sheet is freed here, while the inherited page control it sits on still exists.
    ~TFakeMainWindow() override {
        SetMainWindow(previous_);
        if (sheet_) sheet_->Free();
    }

    // The active graph tab holds View (nil: no graph tab is active); the view keeps its parent.
    void SetActiveView(TSba_TabView* view) {
        // The pointer is cleared after the free so that the destructor does not free the sheet
        // again.
        if (!view) {
            if (sheet_) sheet_->Free();
            sheet_ = nullptr;
            return;
        }
        if (!sheet_) {
            sheet_ = Create<TTabSheet>(nullptr);
            sheet_->SetPageControl(GraphsPages);
        }
        // The sheet refers to the view only through Tag and does not own it; a later call reuses
        // the sheet and just replaces Tag.
        sheet_->Tag = reinterpret_cast<intptr_t>(view);
        GraphsPages->SetActivePage(sheet_);
    }

    void Notified(int32_t code) override { Notifications.push_back(code); }
    void ViewActivated(TSba_TabView* window) override { Activated.push_back(window); }
    void ViewsRefreshed() override { ++Refreshes; }
    void SessionModifiedSet(bool value) override { Modified.push_back(value); }
    void CommandsUpdated() override { ++CommandUpdates; }
    void LegendPointSelected(int32_t seriesInfo, int32_t series, int32_t value) override {
        LegendPoints.push_back({seriesInfo, series, value});
    }
    void LegendMeasurementSelected(const std::string& name, bool) override { LegendMeasurements.push_back(name); }
    void LegendSorted(int32_t kind, int32_t direction, bool) override { LegendSorts.push_back({kind, direction}); }
    void BreakdownPaneUpdated(bool refill) override { BreakdownPanelUpdates.push_back(refill); }
    void GraphTabAdded(TSba_TabView* view, bool, int32_t position, bool) override {
        Tabs.push_back(view);
        TabPositions.push_back(position);
    }
    void BreakdownGraphShown(int32_t pathId) override { BreakdownGraphs.push_back(pathId); }
    void SeriesDescriptionShown() override { ++DescriptionRequests; }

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
    std::vector<int32_t> BreakdownGraphs;
    int DescriptionRequests = 0;

private:
    TMainWindowParts* previous_;
    TTabSheet* sheet_ = nullptr;
};

}  // namespace sba::test
