// The breakdown and tree commands of a graph window: made again after every rebuild from the
// breakdown definitions and tree builds that the window's graph allows, placed on the "Breakdown"
// bar, the tool bar and the category submenus of both menus, and tagged for the selection. The
// commands a rebuild replaces go into the window's bin; it is emptied by a rebuild that no
// command handler of the window runs under, so no control goes while its own handler runs.
#include <cstddef>
#include <map>
#include <tuple>
#include <utility>

#include "AppWindows.h"
#include "MainWindowServices.h"
#include "MsrBDs.h"
#include "SbaBreakdownData.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaMsrsGroups.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "UIIControlForAction.h"

namespace sba {

namespace {

// The info's series and point name lists are equal (breakdowns and trees apply only then).
bool NameListsEqual(const TSba_SeriesInfo& info) { return info.SeriesDimensions.Text() == info.PointDimensions.Text(); }

// Raises the window's handler count while a command handler runs.
class THandlerScope {
public:
    // A count rather than a flag, so that nested handlers keep it above zero until the outermost
    // one returns. RemoveCommands frees replaced controls only at zero.
    explicit THandlerScope(int32_t& count) : count_(count) { ++count_; }
    ~THandlerScope() { --count_; }
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;

private:
    int32_t& count_;
};

// The Tag carries the entry's address as TagBreakdownCommands stored it for the present selection.
// A Tag of 0, or a sender that is not an action, gives null, which callers must check.
TBDDirToData* EntryOfAction(TObject* sender) {
    auto* action = dynamic_cast<TAction*>(sender);
    return action ? reinterpret_cast<TBDDirToData*>(action->Tag) : nullptr;
}

}  // namespace

// Made on first need. The tool may still be null afterwards, so callers test it again before use.
void TSba_ChartForm::EnsureBreakdownTool() {
    if (!breakdownTool_) breakdownTool_ = CreateBreakdownMgrTool();
}

void TSba_ChartForm::Loaded() {
    TSba_TabChartView::Loaded();
    MainChart->View3D = false;
    XSelectLineColor->Active = false;
    if (ImagesAdded) return;
    EnsureBreakdownTool();
    // The count is read before the tool's images are appended, so it is the index of the first
    // one: with 40 images already there, the tool's image 3 lands at 43. RecreateCommands hands
    // this offset to the factory.
    ImageOffset = TBarImageList->Count();
    if (breakdownTool_)
        if (TImageList* images = breakdownTool_->GetImages()) TBarImageList->AddImages(*images);
    ImagesAdded = true;
}

// Gives -1, meaning no single point, unless the points of the series are measurements themselves;
// then the selected point counts as part of the selection.
int32_t TSba_ChartForm::SelectedPoint(const TSba_SeriesInfo* seriesInfo) const {
    return seriesInfo && PointsAreMeasurements(*seriesInfo) ? selection_.PointIndex : -1;
}

// Reads the window's selection at the moment of the call. Tagging and running a command both go
// through here, so they treat the point index alike.
TSba_ChartForm::TSelectedObjects TSba_ChartForm::SelectedObjects() {
    TSelectedObjects s;
    int32_t seriesIndex, subIndex;
    GetSelection(s.GraphIndex, seriesIndex, subIndex, s.Series, s.SeriesInfo);
    s.Point = SelectedPoint(s.SeriesInfo);
    return s;
}

// ---- Making the commands

void TSba_ChartForm::AfterRebuild() {
    AlignAreaSeries();
    try {
        RecreateCommands();
    } catch (...) {
        // The panel is brought up to date on the failing path as well, before the error goes on to
        // the caller.
        UpdateBreakingMeasurementPanel();
        throw;
    }
    UpdateBreakingMeasurementPanel();
}

// Replaces the whole set of commands: the old ones are retired first, then breakdown commands and
// tree commands are made in that order, and at the end all are tagged for the current selection.
void TSba_ChartForm::RecreateCommands() {
    TUIIControlForAction factory(this);
    factory.ImageBase = ImageOffset;
    RemoveCommands();
    ToolButtonBeginBD->Visible = true;  // the new buttons go after it
    EnsureBreakdownTool();
    if (breakdownTool_) {
        breakdownTool_->IndexBreakdownDefs();
        AddBreakdownCommands(factory);
    }
    // The divider before the commands shows only when a breakdown button was added.
    ToolButtonBeginBD->Visible = !BreakdownActions.empty();
    TreeCommandAvailable = false;
    // Must come after the divider has been decided: tree actions also enter BreakdownActions
    // through AddCommand, so deciding later would show the divider with no breakdown button behind
    // it.
    if (breakdownTool_) AddTreeCommands(factory);
    // True announces a new set of commands; UpdateBreakdownCommands calls the same event with
    // false, when just their state has changed.
    if (OnCommandsChanged) OnCommandsChanged(*this, true);
    UpdateBreakdownCommands();
}

// Hides the old commands and moves them to the bin instead of freeing them, because the rebuild
// may have been started by the handler of one of these very actions.
void TSba_ChartForm::RemoveCommands() {
    if (!BreakdownActions.empty() || !CommandControls.empty()) {
        dxBarManager->LockUpdate = true;
        for (TComponent* c : BreakdownActions)
            if (auto* action = dynamic_cast<TAction*>(c)) action->Visible = false;
        for (TComponent* c : CommandControls) {
            if (auto* item = dynamic_cast<TMenuItem*>(c)) item->Visible = false;
            if (auto* control = dynamic_cast<TControl*>(c)) control->Visible = false;
            // The bar has to drop its link to the button here, since the button itself may stay in
            // the bin for some time.
            if (auto* button = dynamic_cast<TdxBarItem*>(c))
                if (TdxBar* bar = dxBarManager->BarByName("FloatingBreakdown")) bar->ForgetItem(button);
        }
        // Actions go in ahead of the controls bound to them. The bin is emptied from the back, so
        // within one batch the controls are freed before their actions.
        CommandBin.insert(CommandBin.end(), BreakdownActions.begin(), BreakdownActions.end());
        CommandBin.insert(CommandBin.end(), CommandControls.begin(), CommandControls.end());
        BreakdownActions.clear();
        CommandControls.clear();
        dxBarManager->LockUpdate = false;
    }
    // These lists hold plain pointers to entries and tree builds and go with the commands, so that
    // later tagging cannot reach a retired action through them.
    BreakdownEntries.clear();
    TreeCommands.clear();
    TreeCommandIndex.clear();
    // Inside a running command handler the bin just grows; the next rebuild outside one empties
    // it.
    if (commandHandlers_ == 0) EmptyCommandBin();
}

void TSba_ChartForm::EmptyCommandBin() {
    // Last made first: a menu item goes before the submenu it sits in.
    while (!CommandBin.empty()) {
        TComponent* c = CommandBin.back();
        // Taken off the list before it is freed, so the bin never holds a pointer to a freed
        // component.
        CommandBin.pop_back();
        c->Free();
    }
}

// Walks the series and points of the chart and asks the tool which breakdowns apply to each, so
// that a command exists for whatever is selected later. Tagging then chooses among these commands
// without making new ones.
void TSba_ChartForm::AddBreakdownCommands(TUIIControlForAction& factory) {
    TSba_ChartData* data = ChartData();
    if (!data) return;
    TBDDirToDataPtrs down, up;
    // Remembers the first entry made for each menu item definition. Down and up have separate maps
    // because their actions run different handlers.
    std::map<const TUIItem*, TBDDirToData*> downMade, upMade;
    const auto give = [&](TBDDirToData& entry, const TUIItem* item, std::map<const TUIItem*, TBDDirToData*>& made,
                          TAction* TBDDirToData::*menuAction, TAction* TBDDirToData::*buttonAction,
                          void (TSba_ChartForm::*handler)(TObject*)) {
        // Another entry with the same item shares the actions already made, so the menus show the
        // command once. Which of the sharing entries it stands for is settled by the Tag.
        if (const auto it = made.find(item); it != made.end()) {
            entry.*menuAction = it->second->*menuAction;
            entry.*buttonAction = it->second->*buttonAction;
            return;
        }
        // Two actions for one command: the first serves the menus and the bar button, the second
        // the tool button, because a menu item is hidden when it does not apply while the tool
        // button stays visible and greyed.
        TAction* action = factory.CreateActionFromBreakdownDef(*item);
        TAction* button = factory.CreateActionFromBreakdownDef(*item);
        for (TAction* a : {action, button}) {
            a->SetActionList(ActionList1);
            a->OnExecute = [this, handler](TObject* s) { (this->*handler)(s); };
        }
        entry.*menuAction = action;
        entry.*buttonAction = button;
        AddCommand(factory, action, button, false, true);
        made[item] = &entry;
    };
    for (int32_t i = 0; i < data->SeriesInfoCount(); ++i) {
        TSba_SeriesInfo* info = data->GetSeriesInfo(i);
        if (!info || !NameListsEqual(*info)) continue;
        const bool multi = info->SeriesDimensions.Count() > 0;
        for (int32_t j = 0; j < info->SeriesCount(); ++j) {
            TSba_Series* series = info->GetSeries(j);
            if (!series) continue;
            const int32_t points = series->Labels.Count();
            // With dimensions the loop runs over the points from last to first, so 3 points give
            // 2, 1, 0, and a series without points gives no pass. Without dimensions it runs once
            // with -1, which stands for the whole series.
            for (int32_t index = multi ? points - 1 : -1; multi ? index >= 0 : index == -1; --index) {
                breakdownTool_->GetBreakdowns(*this, i, info, series, index, down, up);
                for (TBDDirToData* entry : down) {
                    // The same entry can be returned for several points or series; one that
                    // already has its down action is passed over.
                    if (!entry || entry->DownAction || !entry->MsrBD || !entry->MsrBD->UIItem1) continue;
                    give(*entry, entry->MsrBD->UIItem1, downMade, &TBDDirToData::DownAction,
                         &TBDDirToData::DownButtonAction, &TSba_ChartForm::BreakdownDownExecute);
                    // An entry may be offered both down and up. Whichever direction comes first
                    // lists it, and the other finds the opposite action set and does not add it
                    // again.
                    if (!entry->UpAction) BreakdownEntries.push_back(entry);
                }
                for (TBDDirToData* entry : up) {
                    if (!entry || entry->UpAction || !entry->MsrBD || !entry->MsrBD->UIItem2) continue;
                    give(*entry, entry->MsrBD->UIItem2, upMade, &TBDDirToData::UpAction, &TBDDirToData::UpButtonAction,
                         &TSba_ChartForm::BreakdownUpExecute);
                    if (!entry->DownAction) BreakdownEntries.push_back(entry);
                }
            }
        }
    }
}

// Tree commands need a time-based X axis. The tool is asked per series info with no series and
// point -1, so the commands do not depend on the selection.
void TSba_ChartForm::AddTreeCommands(TUIIControlForAction& factory) {
    TSba_ChartData* data = ChartData();
    if (!data || !TimeBasedXAxis) return;
    for (int32_t i = 0; i < data->SeriesInfoCount(); ++i) {
        TSba_SeriesInfo* info = data->GetSeriesInfo(i);
        if (!info || !NameListsEqual(*info)) continue;
        TSba_MsrsTreeBuildArray builds;
        breakdownTool_->GetMsrsTreeBuilds(*this, i, nullptr, -1, builds);
        for (TSba_MsrsTreeBuild* build : builds) {
            const TAction* source = build ? build->Action() : nullptr;
            // The build's own action identifies the command: further builds with the same action
            // get no second one.
            if (!source || TreeCommandIndex.count(source)) continue;
            TMsrsTreeBuildToActionRec rec;
            rec.TreeBuild = build;
            rec.Action = factory.CreateActionFromTreeBuild(*build);
            rec.ButtonAction = factory.CreateActionFromTreeBuild(*build);
            for (TAction* a : {rec.Action, rec.ButtonAction}) {
                a->SetActionList(ActionList1);
                a->OnExecute = [this](TObject* s) { ShowMeasurementsTree(s); };
            }
            // The size before the push is the index the new record will have. TagTreeCommands uses
            // it to get from a build's action to the record.
            TreeCommandIndex[source] = TreeCommands.size();
            TreeCommands.push_back(rec);
            AddCommand(factory, rec.Action, rec.ButtonAction, ToolButtonBeginBD->Visible, true);
        }
    }
}

// Puts one command in four places: the floating bar, the popup menu, the graph menu and the tool
// bar. Each control made is kept in CommandControls, so that RemoveCommands can retire it.
void TSba_ChartForm::AddCommand(TUIIControlForAction& factory, TAction* action, TAction* buttonAction, bool beginGroup,
                                bool tracked) {
    if (tracked) {
        BreakdownActions.push_back(action);
        BreakdownActions.push_back(buttonAction);
    }
    auto* barButton = Create<TdxBarButton>(this);
    barButton->SetBarManager(dxBarManager);
    barButton->SetAction(action);
    // An index outside the image list leaves the button without a glyph.
    const int image = action->ImageIndex;
    if (TImageList* images = ActionList1->Images; images && image >= 0 && image < images->Count())
        barButton->Glyph = images->Image(image);
    if (TdxBar* bar = dxBarManager->BarByName("FloatingBreakdown")) bar->AddLink(barButton).BeginGroup = beginGroup;
    CommandControls.push_back(barButton);

    // The factory finds the category submenus it made among all it made in this recreate.
    factory.Action = action;
    factory.Separator = beginGroup;
    for (const auto& [menu, end] : {std::pair{&ChartPopupMenu->Items, MenuItemEndBD1}, std::pair{Graph1, MenuItemEndBD2}}) {
        // The factory's list grows over the whole recreate, so just the part added by this call is
        // copied: with 5 items before and 7 after, items 5 and 6. Copying all of it would put
        // earlier items into CommandControls twice and free them twice.
        const size_t before = factory.Created.size();
        factory.AddMenuItem(*menu, end);
        CommandControls.insert(CommandControls.end(), factory.Created.begin() + static_cast<std::ptrdiff_t>(before),
                               factory.Created.end());
    }

    const auto toolButton = [this](TAction* bound, TToolButtonStyle style) {
        auto* b = Create<TToolButton>(this);
        b->Style = style;
        if (style != tbsButton) b->Width = ToolButtonEndBD->Width;
        // Placed just left of the end marker, so the button stays in front of it.
        b->Left = ToolButtonEndBD->Left - 1;
        b->SetParent(GraphToolBar);
        if (bound) b->SetAction(bound);
        CommandControls.push_back(b);
    };
    if (beginGroup) toolButton(nullptr, tbsSeparator);
    toolButton(buttonAction, tbsButton);
}

// ---- Tagging for the selection

void TSba_ChartForm::UpdateBreakdownCommands() {
    // Stays null when messages are hidden or there is no main window; the locking below is then
    // skipped.
    TdxBarManager* mainBars = nullptr;
    if (!HideMessages)
        if (TMainWindowParts* main = GetMainWindow()) mainBars = main->dxBarManager;
    if (mainBars) mainBars->LockUpdate = true;
    try {
        EnsureBreakdownTool();
        const TSelectedObjects s = SelectedObjects();
        TagBreakdownCommands(s.SeriesInfo, s.Series, s.GraphIndex, s.Point);
        TagTreeCommands(s.SeriesInfo, s.Series, s.GraphIndex, s.Point);
    } catch (...) {
        // The bars must be unlocked on failure too, or they would stay locked after the error.
        if (mainBars) mainBars->LockUpdate = false;
        throw;
    }
    if (mainBars) mainBars->LockUpdate = false;
    // Has to follow the tagging, which decides the items' visibility and so which submenus are
    // left empty.
    HideEmptyCommandMenus();
    if (OnCommandsChanged) OnCommandsChanged(*this, false);
}

// Works in three steps: clear the old tags, tag the actions the tool allows for the selection,
// then derive the enabled and visible state from the tags. Without a usable selection the second
// step is skipped and the commands end up disabled.
void TSba_ChartForm::TagBreakdownCommands(TSba_SeriesInfo* info, TSba_Series* series, int32_t graphIndex,
                                          int32_t point) {
    for (TBDDirToData* entry : BreakdownEntries)
        for (TAction* a : {entry->DownAction, entry->DownButtonAction, entry->UpAction, entry->UpButtonAction})
            if (a) a->Tag = 0;
    if (breakdownTool_ && info && NameListsEqual(*info)) {
        TBDDirToDataPtrs down, up;
        breakdownTool_->GetBreakdowns(*this, graphIndex, info, series, point, down, up);
        // Where entries share an action, the first one offered takes it and later ones find the
        // Tag set. With no series selected, a definition that names a key dimension is left out.
        for (TBDDirToData* entry : down)
            if (entry && entry->DownAction && entry->DownAction->Tag == 0 &&
                (series || (entry->MsrBD && entry->MsrBD->KeyDimension.empty())))
                entry->DownAction->Tag = reinterpret_cast<intptr_t>(entry);
        for (TBDDirToData* entry : up)
            if (entry && entry->UpAction && entry->UpAction->Tag == 0)
                entry->UpAction->Tag = reinterpret_cast<intptr_t>(entry);
    }
    // The tool button copies the tag of the menu action, so both run the same entry. The menu
    // action disappears when it does not apply; the button is merely disabled.
    const auto show = [](TAction* action, TAction* button) {
        if (!action) return;
        action->Enabled = action->Tag != 0;
        action->Visible = action->Enabled;
        if (!button) return;
        button->Tag = action->Tag;
        button->Enabled = action->Enabled;
        button->Visible = true;
    };
    for (TBDDirToData* entry : BreakdownEntries) {
        show(entry->DownAction, entry->DownButtonAction);
        show(entry->UpAction, entry->UpButtonAction);
    }
}

// Like the breakdown tagging, but a selected series is required and both actions of a command are
// tagged together.
void TSba_ChartForm::TagTreeCommands(TSba_SeriesInfo* info, TSba_Series* series, int32_t graphIndex, int32_t point) {
    for (TMsrsTreeBuildToActionRec& rec : TreeCommands) rec.Action->Tag = rec.ButtonAction->Tag = 0;
    if (breakdownTool_ && series && info && NameListsEqual(*info) && TimeBasedXAxis) {
        TSba_MsrsTreeBuildArray builds;
        breakdownTool_->GetMsrsTreeBuilds(*this, graphIndex, series, point, builds);
        for (TSba_MsrsTreeBuild* build : builds) {
            // The lookup goes by the build's action, and the Tag receives the build returned for
            // this selection, which need not be the one the command was made from.
            const auto it = build ? TreeCommandIndex.find(build->Action()) : TreeCommandIndex.end();
            if (it == TreeCommandIndex.end()) continue;
            TMsrsTreeBuildToActionRec& rec = TreeCommands[it->second];
            rec.Action->Tag = rec.ButtonAction->Tag = reinterpret_cast<intptr_t>(build);
        }
    }
    // Worked out afresh from the enabled commands; it decides whether the X select line is active.
    TreeCommandAvailable = false;
    for (TMsrsTreeBuildToActionRec& rec : TreeCommands) {
        rec.Action->Enabled = rec.Action->Tag != 0 && TimeBasedXAxis;
        rec.Action->Visible = rec.Action->Enabled;
        rec.ButtonAction->Enabled = rec.Action->Enabled;
        if (rec.Action->Enabled) TreeCommandAvailable = true;
    }
    XSelectLineColor->Active = TreeCommandAvailable && TimeBasedXAxis;
}

void TSba_ChartForm::HideEmptyCommandMenus() {
    for (const auto& [menu, begin, end] : {std::tuple{&ChartPopupMenu->Items, MenuItemBeginBD1, MenuItemEndBD1},
                                           std::tuple{Graph1, MenuItemBeginBD2, MenuItemEndBD2}}) {
        const int from = menu->IndexOf(begin);
        const int to = menu->IndexOf(end);
        // The markers themselves are left out: with the begin marker at 4 and the end marker at 9,
        // items 5 to 8 are looked at. A marker missing from the menu skips that menu.
        if (from >= 0 && to > from) HideEmptySubMenus(*menu, from + 1, to - 1);
    }
}

// ---- Running them

void TSba_ChartForm::BreakdownDownExecute(TObject* sender) {
    // Held for the whole handler: the breakdown can rebuild the window, and the sending action
    // must outlive that.
    const THandlerScope scope(commandHandlers_);
    TBDDirToData* entry = EntryOfAction(sender);
    if (!entry || !entry->MsrBD) return;
    // The breakdown stays in this window when its target group contains a graph whose name is
    // among the templates the chart already shows.
    bool inPlace = false;
    if (TSba_ChartData* data = ChartData(); data && entry->MsrBD->TargetGroup) {
        TStringList names;
        data->GetTemplateNames(names);
        for (const TTemplateGraph* graph : entry->MsrBD->TargetGroup->Graphs)
            if (graph && names.IndexOf(graph->Name) >= 0) inPlace = true;
    }
    DoBreakdown(entry->MsrBD, inPlace, false);
}

void TSba_ChartForm::BreakdownUpExecute(TObject* sender) {
    const THandlerScope scope(commandHandlers_);
    TBDDirToData* entry = EntryOfAction(sender);
    // Undoing a breakdown always works in place.
    if (entry) DoBreakdown(entry->MsrBD, true, true);
}

// The selection is read again here, so the command applies to what is selected when it runs.
// Applying requires equal series and point name lists; removing does not.
void TSba_ChartForm::DoBreakdown(const TMsrBD* msrBD, bool inPlace, bool remove) {
    if (!msrBD) return;
    EnsureBreakdownTool();
    if (!breakdownTool_) return;
    const TSelectedObjects s = SelectedObjects();
    if (remove)
        breakdownTool_->RemoveBreakdown(*this, s.GraphIndex, s.Series, s.Point, *msrBD, inPlace);
    else if (s.SeriesInfo && NameListsEqual(*s.SeriesInfo))
        breakdownTool_->ApplyBreakdown(*this, s.GraphIndex, s.Series, s.Point, *msrBD, inPlace);
}

}  // namespace sba
