/*
 * Replaces the global breakdown services for the length of a test and lets the test script their
 * answers. A window obtains a TFakeBreakdownTool from TFakeBreakdownServices; the tool holds no
 * data of its own and reads and records everything in the services object. Definitions made with
 * Def reach the window after IndexBreakdownDefs has copied them to Defs, while builds are listed
 * at once. BreakdownCommandsTest adds the form, the graph data and helpers that count the visible
 * commands.
 */
#pragma once
// Graph windows whose breakdown tool is a fake installed through the breakdown services: the
// test lists breakdown definitions (UI items it owns) and tree builds, and says which apply to a
// selection; the tool records what the window asks of it. The window rebuilds as the graph
// windows do: the selection cleared, then AfterRebuild.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BreakdownServices.h"
#include "CommandsFixture.h"
#include "MsrBDs.h"
#include "SbaMsrsGroups.h"
#include "TreeProps.h"

namespace sba::test {

class TFakeBreakdownServices;

// Keeps a plain reference, so the services must outlive each tool they make. The bodies follow
// below the services class because they need its full definition.
class TFakeBreakdownTool : public IBreakdownMgrTool {
public:
    explicit TFakeBreakdownTool(TFakeBreakdownServices& s) : s_(s) {}
    void IndexBreakdownDefs() override;
    TBDDirToDatas& GetDefs() override;
    TImageList* GetImages() override;
    void GetBreakdowns(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo, TSba_Series* series,
                       int32_t index, TBDDirToDataPtrs& down, TBDDirToDataPtrs& up) override;
    void GetMsrsTreeBuilds(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                           TSba_MsrsTreeBuildArray& builds) override;
    void ApplyBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                        const TMsrBD& msrBD, bool inPlace) override;
    void RemoveBreakdown(TSba_ChartForm& window, int32_t graphIndex, TSba_Series* series, int32_t index,
                         const TMsrBD& msrBD, bool inPlace) override;
    void CreateMsrsTreeCfg(TSba_ChartForm& window, int32_t graphIndex, TSba_SeriesInfo* seriesInfo,
                           TSba_Series* series, int32_t index, const TSba_MsrsTreeBuild& build, TTreeProps& props,
                           TComPtr<IMsrInfosCfg>& cfg) override;
    std::unique_ptr<TMsrsTree> BuildTree() override { return nullptr; }

private:
    TFakeBreakdownServices& s_;
};

// One call of ApplyBreakdown or RemoveBreakdown.
struct TBreakdownCall {
    bool Remove = false;
    int32_t GraphIndex = -1;
    TSba_Series* Series = nullptr;
    // Address of the definition passed in, so a test can compare it with the pointer Def returned.
    const TMsrBD* MsrBD = nullptr;
    bool InPlace = false;
};

class TFakeBreakdownServices : public IBreakdownServices {
public:
    // The previous services are saved in the initializer, before the body installs this object;
    // the destructor puts them back. Nested instances therefore have to be destroyed in reverse
    // order of creation.
    TFakeBreakdownServices() : previous_(BreakdownServices()) {
        SetBreakdownServices(this);
        // Two images make indexes 0 and 1 valid: Item uses 0 by default, Build uses 1.
        Images.Add(TBitmap(16, 16));
        Images.Add(TBitmap(16, 16));
    }
    ~TFakeBreakdownServices() { SetBreakdownServices(previous_); }
    TSba_DatabaseDataModule* GetDatabase() const override { return nullptr; }
    std::unique_ptr<IBreakdownMgrTool> CreateBreakdownMgrTool() override {
        ++ToolsMade;
        return std::make_unique<TFakeBreakdownTool>(*this);
    }
    // Notes who asked for the tree window and opens none, so the caller gets null.
    TComponent* ShowMsrsTreeWindow(TComponent* owner, uintptr_t, const TComPtr<IMsrInfosCfg>&) override {
        TreeWindowOwners.push_back(owner);
        return nullptr;
    }

    // A UI item of the test (the services own it).
    TUIItem* Item(const std::string& caption, const std::string& category, int32_t image = 0) {
        // Held through unique_ptr, so the returned pointer stays valid when the vector grows.
        items_.push_back(std::make_unique<TUIItem>());
        TUIItem* item = items_.back().get();
        item->Caption = caption;
        item->Category = category;
        item->ImageIndex = image;
        return item;
    }
    // A definition with its down and up items; KeyDimension "" applies without a series.
    TMsrBD* Def(TUIItem* down, TUIItem* up, const std::string& keyDimension = "") {
        defs_.push_back(std::make_unique<TMsrBD>());
        TMsrBD* d = defs_.back().get();
        // Read after the push, so ids start at 1 and follow the order of creation.
        d->Id = static_cast<int32_t>(defs_.size());
        d->UIItem1 = down;
        d->UIItem2 = up;
        d->KeyDimension = keyDimension;
        return d;
    }
    // A tree build whose command is Caption in the "Diagnostics" category.
    TSba_MsrsTreeBuild* Build(const std::string& caption) {
        // buildOwner_ owns the build and its action; Builds stores a bare pointer. The build is
        // offered from the next query on, without indexing.
        auto* build = Create<TSba_MsrsTreeBuild>(&buildOwner_);
        auto* action = Create<TAction>(&buildOwner_);
        action->Caption = caption;
        action->Category = "Diagnostics";
        action->ImageIndex = 1;
        build->SetAction(action);
        Builds.push_back(build);
        return build;
    }

    TBDDirToDatas Defs;
    TImageList Images;
    std::vector<TSba_MsrsTreeBuild*> Builds;
    // Which definitions apply (down) or can be removed (up) for a selection; builds likewise.
    std::function<bool(const TMsrBD&, TSba_Series*)> DownApplies = [](const TMsrBD&, TSba_Series*) { return true; };
    std::function<bool(const TMsrBD&, TSba_Series*)> UpApplies = [](const TMsrBD&, TSba_Series*) { return false; };
    std::function<bool(TSba_Series*)> TreeApplies = [](TSba_Series*) { return true; };
    bool ThrowInBreakdowns = false;
    // Run by ApplyBreakdown after it recorded the call (a breakdown that rebuilds the window).
    std::function<void()> OnApply;

    int ToolsMade = 0;
    int Indexed = 0;
    int BreakdownQueries = 0;
    std::vector<TBreakdownCall> Calls;
    // The tree properties each tree command handed over.
    struct TTreeAsked {
        int32_t TimePoint, Interval, RootId;
        bool RootBased;
    };
    std::vector<TTreeAsked> TreeProps;
    std::vector<TComponent*> TreeWindowOwners;

    // Public because the tool's IndexBreakdownDefs reads it.
    std::vector<std::unique_ptr<TMsrBD>> defs_;

private:
    IBreakdownServices* previous_;
    std::vector<std::unique_ptr<TUIItem>> items_;
    TComponent buildOwner_;
};

// Rebuilds Defs from nothing, so a second call gives no duplicates. Entry pointers returned
// earlier by GetBreakdowns become invalid here.
inline void TFakeBreakdownTool::IndexBreakdownDefs() {
    ++s_.Indexed;
    s_.Defs.clear();
    for (const auto& d : s_.defs_) s_.Defs.push_back(TBDDirToData{d.get()});
}
inline TBDDirToDatas& TFakeBreakdownTool::GetDefs() { return s_.Defs; }
inline TImageList* TFakeBreakdownTool::GetImages() { return &s_.Images; }
// The two rules are asked separately, so one definition can land in both lists or in neither;
// KeyDimension is not consulted. The results point into Defs and hold until the next indexing.
inline void TFakeBreakdownTool::GetBreakdowns(TSba_ChartForm&, int32_t, TSba_SeriesInfo*, TSba_Series* series, int32_t,
                                              TBDDirToDataPtrs& down, TBDDirToDataPtrs& up) {
    // Counted before the throw, so a failed query shows in the count too.
    ++s_.BreakdownQueries;
    if (s_.ThrowInBreakdowns) throw std::runtime_error("breakdowns failed");
    for (TBDDirToData& entry : s_.Defs) {
        if (s_.DownApplies(*entry.MsrBD, series)) down.push_back(&entry);
        if (s_.UpApplies(*entry.MsrBD, series)) up.push_back(&entry);
    }
}
inline void TFakeBreakdownTool::GetMsrsTreeBuilds(TSba_ChartForm&, int32_t, TSba_Series* series, int32_t,
                                                  TSba_MsrsTreeBuildArray& builds) {
    if (!s_.TreeApplies(series)) return;
    // Appends to the caller's array and leaves what is already there.
    builds.insert(builds.end(), s_.Builds.begin(), s_.Builds.end());
}
inline void TFakeBreakdownTool::ApplyBreakdown(TSba_ChartForm&, int32_t graphIndex, TSba_Series* series, int32_t,
                                               const TMsrBD& msrBD, bool inPlace) {
    // Recorded before OnApply runs, because that callback may rebuild the window and the series
    // pointer could then be stale. Tests should compare the pointer, not follow it.
    s_.Calls.push_back({false, graphIndex, series, &msrBD, inPlace});
    if (s_.OnApply) s_.OnApply();
}
inline void TFakeBreakdownTool::RemoveBreakdown(TSba_ChartForm&, int32_t graphIndex, TSba_Series* series, int32_t,
                                                const TMsrBD& msrBD, bool inPlace) {
    s_.Calls.push_back({true, graphIndex, series, &msrBD, inPlace});
}
inline void TFakeBreakdownTool::CreateMsrsTreeCfg(TSba_ChartForm&, int32_t, TSba_SeriesInfo*, TSba_Series*, int32_t,
                                                  const TSba_MsrsTreeBuild&, TTreeProps& props,
                                                  TComPtr<IMsrInfosCfg>&) {
    // Copies the values as they arrive and leaves both props and the configuration untouched.
    s_.TreeProps.push_back({props.TimePoint, props.Interval, props.RootId, props.RootBased});
}

// Rebuilds as the single, overlay and breakdown windows do; records the commands-changed calls.
class TBreakdownForm : public TCommandsForm {
public:
    using TCommandsForm::TCommandsForm;
    // The selection is cleared before AfterRebuild, so whatever that call updates sees no selected
    // series. If the base rebuild throws, neither step runs.
    uint8_t Rebuild() override {
        const uint8_t r = TCommandsForm::Rebuild();
        SetSelection(-1, -1);
        AfterRebuild();
        return r;
    }
};

class BreakdownCommandsTest : public CommandsTest {
protected:
    TComponentPtr<TBreakdownForm> Form(std::unique_ptr<TFakeChartData> data) {
        chart_ = TSba_Chart::CreateWithData(std::move(data), 0);
        auto form = MakeComponent<TBreakdownForm>(nullptr);
        // Installed before AttachChart, so notifications sent while the chart is attached are
        // recorded in Changes as well.
        form->OnCommandsChanged = [this](TSba_ChartForm&, bool recreated) { Changes.push_back(recreated); };
        form->AttachChart(chart_.get());
        form->Show();
        return form;
    }
    static std::unique_ptr<TFakeChartData> Graph(int series = 2, bool timeBased = true) {
        auto data = std::make_unique<TFakeChartData>();
        TFakeInfoSpec spec;
        spec.SeriesCount = series;
        spec.TimeBased = timeBased;
        data->AddInfo(spec);
        return data;
    }
    // The shown items of the popup menu's category submenus.
    static int VisiblePopupItems(TSba_ChartForm& form) {
        TMenuItem& menu = form.ChartPopupMenu->Items;
        int n = 0;
        for (int i = menu.IndexOf(form.MenuItemBeginBD1) + 1; i < menu.IndexOf(form.MenuItemEndBD1); ++i)
            if (menu.Items(i).Visible)
                for (int j = 0; j < menu.Items(i).Count(); ++j)
                    n += menu.Items(i).Items(j).Visible && !menu.Items(i).Items(j).IsLine();
        return n;
    }
    // Markers at 4 and 7 give 7 - 4 - 1 = 2 submenus; hidden ones count too, unlike in
    // VisiblePopupItems.
    static int CategoryMenus(TMenuItem& menu, TMenuItem* begin, TMenuItem* end) {
        return menu.IndexOf(end) - menu.IndexOf(begin) - 1;
    }
    // The shown buttons between the two breakdown dividers of the tool bar.
    static int VisibleToolButtons(TSba_ChartForm& form) {
        int n = 0;
        for (int i = form.ToolButtonBeginBD->Index() + 1; i < form.ToolButtonEndBD->Index(); ++i)
            n += form.GraphToolBar->Buttons(i)->Visible && !form.GraphToolBar->Buttons(i)->IsSeparator();
        return n;
    }
    static int BarLinks(TSba_ChartForm& form) { return form.dxBarManager->BarByName("FloatingBreakdown")->LinkCount(); }
    // Clicks charting series I at its first point.
    static void Click(TSba_ChartForm& form, int i) {
        form.SeriesClicked(form.MainChart->Series(i), 0, mbLeft, 0, 0, 0);
    }

    // As a fixture member it is installed before the test body makes a form and removed after the
    // body's local forms are gone.
    TFakeBreakdownServices services;
    // One entry per notification, in order, holding its recreated flag.
    std::vector<bool> Changes;
};

}  // namespace sba::test
