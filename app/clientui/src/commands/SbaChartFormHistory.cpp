// The undo and redo history of a graph window: the first entry, recording, undo and redo.
#include <algorithm>
#include <string>

#include "FileSystem.h"
#include "FileUtils.h"
#include "MainWindowServices.h"
#include "SbaActionData.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGroupBy.h"
#include "SbaSettings.h"
#include "WaitDialog.h"

namespace sba {

namespace {

// Keeps the graph window's history as a list of snapshots, where HistoryPosition is the index of
// the entry that matches the screen and entry 0 is the starting state. RecordAction cuts off what
// lies after that position and appends a new snapshot. Undo chooses its steps by the kind of the
// entry being left but takes the values from the one before it, while Redo takes both from the
// entry it moves onto. Filter and granularity changes rebuild the data; the other kinds mostly
// reload a saved settings file or rebuild only the chart.
bool RecordsHistory(const TSba_Chart* chart) {
    // A missing chart gets 255, which matches neither accepted type, so callers need no null test
    // of their own.
    const uint8_t type = chart ? chart->GetChartType() : 255;
    return type == 0 || type == 7;
}

// The three overloads turn null into null. A snapshot without a filter, group-by or granularity
// list therefore leaves the live one untouched when it is restored.
std::unique_ptr<TSba_FilterData> CopyOf(const TSba_FilterData* filter) {
    return filter ? TSba_FilterData::CreateCopy(*filter) : nullptr;
}
std::unique_ptr<TSba_GroupByData> CopyOf(const TSba_GroupByData* groupBy) {
    return groupBy ? std::make_unique<TSba_GroupByData>(*groupBy) : nullptr;
}
std::unique_ptr<TSba_GranularityData> CopyOf(const TSba_GranularityData* list) {
    return list ? std::make_unique<TSba_GranularityData>(*list) : nullptr;
}

}  // namespace

void TSba_ChartForm::FormShow(TObject*) { SeedHistory(); }

void TSba_ChartForm::SeedHistory() {
    // Showing the form again, or recording an action, must not wipe an existing history, so
    // seeding happens only while there is no file base or no entry.
    if (!historyFileBase_.empty() && !History.empty()) return;
    // Recorded entries append their position to this base: position 3 gives a name ending in
    // "G3.cfg".
    historyFileBase_ = GetTempDir() + GetUniqueName() + "G";
    History.clear();
    auto entry = std::make_unique<TSba_ActionData>();
    entry->Kind = akFirst;
    TSba_Chart* chart = GetChart();
    if (TSba_ChartData* data = ChartData()) {
        // Granularity is copied whenever there is chart data, but filter and group-by only for the
        // chart types that record history.
        if (RecordsHistory(chart)) {
            entry->Filter = CopyOf(data->GetFilter());
            entry->GroupBy = CopyOf(data->GetAdditionalGroupBy());
        }
        entry->Granularity = CopyOf(data->GetGranularityList());
        // Undoing a display-options change back to this entry compares the time mode too.
        entry->AbsoluteTime = data->AbsoluteTime;
    }
    entry->View3D = MainChart->View3D;
    // Changes the live chart, not just the snapshot. It has to come before Chart3DPercent is
    // copied, so that the entry holds the adjusted value.
    if (!entry->View3D) MainChart->Chart3DPercent = 1;
    entry->PieMarks = PieMarksVisible;
    entry->Chart3DPercent = MainChart->Chart3DPercent;
    GetDisplayOptions(entry->DisplayOptions);
    History.push_back(std::move(entry));
    HistoryPosition = 0;
}

// Keeps entries 0 to index - 1 and destroys the rest. A negative index empties the list; an index
// at or past the end changes nothing.
void TSba_ChartForm::TruncateHistory(int32_t index) {
    if (index < 0) index = 0;
    if (index < HistoryCount()) History.resize(static_cast<size_t>(index));
}

// Returns null outside the list. History keeps ownership, so the pointer is good only until that
// entry is dropped.
TSba_ActionData* TSba_ChartForm::HistoryEntry(int32_t index) const {
    return index >= 0 && index < HistoryCount() ? History[static_cast<size_t>(index)].get() : nullptr;
}

// The menu items' Enabled flags are themselves the undo and redo state, so code that moves
// HistoryPosition must keep them in step.
bool TSba_ChartForm::CanUndo() const { return mnuUnDoAction->Enabled; }
bool TSba_ChartForm::CanRedo() const { return mnuReDoAction->Enabled; }

// Takes the state as it stands at the call, so the caller applies its change first. Without a
// recordable chart type, chart data or a first series info holding series, nothing is recorded.
void TSba_ChartForm::RecordAction(int32_t kind) {
    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = ChartData();
    if (!RecordsHistory(chart) || !data) return;
    TSba_SeriesInfo* first = data->GetSeriesInfo(0);
    if (!first || first->SeriesCount() == 0) return;
    SeedHistory();
    // Drops the steps that were undone before adding the new one. With five entries and position
    // 2, the position becomes 3, entries 3 and 4 go, and the new entry lands at index 3. The clamp
    // keeps a position past the end from leaving a gap between it and the index of the pushed
    // entry.
    HistoryPosition = std::min(HistoryPosition, HistoryCount() - 1) + 1;
    TruncateHistory(HistoryPosition);

    auto entry = std::make_unique<TSba_ActionData>();
    entry->Kind = kind;
    // The number is the position, so an action recorded after an undo uses the same file name as
    // the entry it replaces.
    entry->SettingsFile = historyFileBase_ + std::to_string(HistoryPosition) + ".cfg";
    SaveDisplaySettings(entry->SettingsFile, true);
    entry->Filter = CopyOf(data->GetFilter());
    entry->GroupBy = CopyOf(data->GetAdditionalGroupBy());
    entry->Granularity = CopyOf(data->GetGranularityList());
    entry->View3D = MainChart->View3D;
    entry->Chart3DPercent = MainChart->Chart3DPercent;
    entry->PieMarks = PieMarksVisible;
    GetDisplayOptions(entry->DisplayOptions);
    entry->AbsoluteTime = data->AbsoluteTime;
    entry->ClearFilterEnabled = CommandEnabled(ActionClearFilter);
    entry->UndoZoomEnabled = CommandEnabled(ActionUndoZoom);
    // Read before the move below, after which entry is null.
    const std::string text = entry->GetText();
    History.push_back(std::move(entry));

    // The entries ahead have just been cut off, so there is nothing left to redo.
    mnuReDoAction->Enabled = false;
    mnuReDoAction->Caption = "Redo";
    mnuUnDoAction->Enabled = true;
    mnuUnDoAction->Caption = "Undo " + text;
    if (!HideMessages) UpdateMainCommands();
}

void TSba_ChartForm::RestoreDisplayState(const TSba_ActionData& entry) {
    MainChart->View3D = entry.View3D;
    MainChart->Chart3DPercent = entry.Chart3DPercent;
    PieMarksVisible = entry.PieMarks;
    SetDisplayOptions(entry.DisplayOptions);
}

void TSba_ChartForm::RestoreEnables(const TSba_ActionData& entry) {
    SetCommandEnabled(ActionClearFilter, entry.ClearFilterEnabled);
    SetCommandEnabled(ActionUndoZoom, entry.UndoZoomEnabled);
}

// Starts a change that rebuilds the data: the generation counter goes up first, then the busy
// state begins. TDataChangeEnd in Undo and Redo ends that state.
void TSba_ChartForm::BeginDataChange(const std::string& text) {
    ++DataGeneration;
    BeginBusy();
    if (!HideMessages) ShowWaitDialog(text, "", "");
}

// Assigns into the live filter and group-by objects instead of replacing them, so pointers to
// those objects stay valid. A part missing on either side is skipped.
void TSba_ChartForm::TakeFilters(const TSba_ActionData& entry) {
    TSba_ChartData* data = ChartData();
    if (!data) return;
    if (entry.Filter)
        if (TSba_FilterData* filter = data->GetFilter()) filter->Assign(*entry.Filter);
    if (entry.GroupBy)
        if (TSba_GroupByData* groupBy = data->GetAdditionalGroupBy()) groupBy->Assign(*entry.GroupBy);
}

namespace {

void TakeGranularity(TSba_ChartData& data, const TSba_ActionData& entry) {
    if (!entry.Granularity) return;
    if (TSba_GranularityData* list = data.GetGranularityList()) list->Assign(*entry.Granularity);
}

// Ends the data change of Undo and Redo however they end.
class TDataChangeEnd {
public:
    explicit TDataChangeEnd(TSba_ChartForm& form) : form_(form) {}
    // Runs on leaving the block, also when an exception passes through, so a failed rebuild does
    // not leave the window busy.
    ~TDataChangeEnd() {
        form_.EndBusy();
        CloseWaitDialog();
    }
    // A copy would run the destructor's ending a second time.
    TDataChangeEnd(const TDataChangeEnd&) = delete;
    TDataChangeEnd& operator=(const TDataChangeEnd&) = delete;

private:
    TSba_ChartForm& form_;
};

}  // namespace

void TSba_ChartForm::Undo() {
    if (HistoryPosition <= 0 || History.empty()) return;
    // Clamps a position past the end, then tests again, because a list holding only entry 0 has
    // nothing to undo.
    HistoryPosition = std::min(HistoryPosition, HistoryCount() - 1);
    if (HistoryPosition <= 0) return;
    // c is the action being undone and p the state to return to. Both refer into History, so
    // neither entry may be dropped before the last use of their texts below.
    TSba_ActionData& c = *History[static_cast<size_t>(HistoryPosition)];
    --HistoryPosition;
    TSba_ActionData& p = *History[static_cast<size_t>(HistoryPosition)];
    if (!HideMessages) NotifyMainForm(2);
    TSba_ChartData* data = ChartData();
    const std::string wait = "Undoing action: " + c.GetText();
    {
        // The inner block makes the guard finish before UpdateMainCommands runs at the end.
        TDataChangeEnd end(*this);
        switch (c.Kind) {
            case akZoomIn:
                RestoreEnables(p);
                if ((p.Kind == akZoomIn || p.Kind == akDisplayOptions) && FileExists(p.SettingsFile)) {
                    // The axes go back to their defaults first, so the file is applied over those
                    // rather than over the range of the zoom being undone.
                    MainChart->BottomAxis.Assign(DefaultAxes->BottomAxis);
                    MainChart->LeftAxis.Assign(DefaultAxes->LeftAxis);
                    LoadChartSettingsFile(*MainChart, p.SettingsFile);
                } else {
                    // Other preceding kinds, or a missing file, get the display state from memory
                    // and a full chart rebuild.
                    RestoreDisplayState(p);
                    Rebuild();
                    SyncSeriesAppearance(false, true);
                }
                break;
            case akSetFilter:
            case akGranularity:
                BeginDataChange(wait);
                if (data) {
                    // The kind comes from c, the values from p. Only the changed part is put back,
                    // and the data is rebuilt before the chart that draws it.
                    if (c.Kind == akSetFilter)
                        TakeFilters(p);
                    else
                        TakeGranularity(*data, p);
                    data->Rebuild();
                }
                if (c.Kind == akSetFilter) {
                    RestoreDisplayState(p);
                } else {
                    // Undoing a granularity change leaves View3D and the pie marks as they are,
                    // unlike undoing a filter.
                    MainChart->Chart3DPercent = p.Chart3DPercent;
                    SetDisplayOptions(p.DisplayOptions);
                }
                Rebuild();
                if (!HideMessages) RefreshAllViews();
                RestoreEnables(p);
                break;
            case akClearDisplayOption:
            case akAddComment:
            case akEditComment:
            case akDrawArrow:
            case akEditArrow:
                RestoreEnables(p);
                if (FileExists(p.SettingsFile)) {
                    LoadChartSettingsFile(*MainChart, p.SettingsFile);
                } else {
                    // Without a settings file the change is taken back by hand: the annotation
                    // with the highest tool index goes, or the arrows are removed. The other kinds
                    // in this group only get a refresh.
                    if (c.Kind == akAddComment)
                        for (int i = MainChart->ToolCount() - 1; i >= 0; --i)
                            if (MainChart->Tool(i)->Kind() == TToolKind::Annotation) {
                                MainChart->RemoveTool(MainChart->Tool(i));
                                break;
                            }
                    if (c.Kind == akDrawArrow) RemoveArrows();
                    MainChart->Refresh();
                }
                break;
            case akDisplayOptions:
                // The time mode is compared separately because it lives in the chart data, not in
                // the display options. If neither differs, this rebuild is skipped.
                if (!SameDisplayOptions(p.DisplayOptions, c.DisplayOptions) || p.AbsoluteTime != c.AbsoluteTime) {
                    SetDisplayOptions(p.DisplayOptions);
                    if (data) data->SetAbsoluteTime(p.AbsoluteTime);
                    Rebuild();
                }
                RestoreEnables(p);
                MainChart->View3D = p.View3D;
                MainChart->Chart3DPercent = p.Chart3DPercent;
                PieMarksVisible = p.PieMarks;
                // Seeding gives entry 0 no settings file, so returning to it rebuilds the chart
                // instead of loading one.
                if (HistoryPosition == 0)
                    Rebuild();
                else if (FileExists(p.SettingsFile))
                    LoadChartSettingsFile(*MainChart, p.SettingsFile);
                if (!HideMessages) RefreshAllViews();
                break;
            default:
                break;
        }
        // Entry 0 is the starting state rather than an action, so reaching it switches Undo off.
        if (HistoryPosition == 0) {
            mnuUnDoAction->Caption = "Undo";
            mnuUnDoAction->Enabled = false;
        } else {
            mnuUnDoAction->Caption = "Undo " + p.GetText();
        }
        mnuReDoAction->Enabled = true;
        mnuReDoAction->Caption = "Redo " + c.GetText();
    }
    if (!HideMessages) UpdateMainCommands();
}

void TSba_ChartForm::Redo() {
    // Already on the newest entry. The position is left alone and the menu item is corrected.
    if (HistoryPosition >= HistoryCount() - 1) {
        mnuReDoAction->Enabled = false;
        return;
    }
    ++HistoryPosition;
    TSba_ActionData& e = *History[static_cast<size_t>(HistoryPosition)];
    if (!HideMessages) NotifyMainForm(2);
    TSba_ChartData* data = ChartData();
    const std::string wait = "Redoing action: " + e.GetText();
    {
        TDataChangeEnd end(*this);
        // One entry supplies both kind and values here, since a snapshot holds the state after its
        // action.
        switch (e.Kind) {
            case akZoomIn:
            case akAddComment:
            case akEditComment:
            case akDrawArrow:
            case akEditArrow:
                RestoreEnables(e);
                RestoreDisplayState(e);
                // The file is loaded after the state from memory, so its settings win where the
                // two overlap.
                if (FileExists(e.SettingsFile)) LoadChartSettingsFile(*MainChart, e.SettingsFile);
                SetArrowMode(false);
                break;
            case akSetFilter:
            case akGranularity:
                BeginDataChange(wait);
                if (data) {
                    if (e.Kind == akSetFilter)
                        TakeFilters(e);
                    else
                        TakeGranularity(*data, e);
                    data->Rebuild();
                }
                RestoreDisplayState(e);
                Rebuild();
                if (!HideMessages) RefreshAllViews();
                RestoreEnables(e);
                break;
            case akClearDisplayOption:
                RestoreDisplayState(e);
                Rebuild();
                SetCommandEnabled(ActionClearFilter, e.ClearFilterEnabled);
                // Redoing the clear command always switches undo zoom off, whatever the entry
                // stored, while the filter command does follow the entry.
                SetCommandEnabled(ActionUndoZoom, false);
                break;
            case akDisplayOptions: {
                // Compares with the live options rather than the previous entry, so the rebuild is
                // skipped when the chart already shows the target options and time mode.
                TDisplayOptions current;
                GetDisplayOptions(current);
                if (!SameDisplayOptions(current, e.DisplayOptions) || (data && data->AbsoluteTime != e.AbsoluteTime)) {
                    SetDisplayOptions(e.DisplayOptions);
                    if (data) data->SetAbsoluteTime(e.AbsoluteTime);
                    Rebuild();
                }
                RestoreEnables(e);
                MainChart->View3D = e.View3D;
                MainChart->Chart3DPercent = e.Chart3DPercent;
                PieMarksVisible = e.PieMarks;
                if (FileExists(e.SettingsFile)) LoadChartSettingsFile(*MainChart, e.SettingsFile);
                if (!HideMessages) RefreshAllViews();
                break;
            }
            default:
                break;
        }
        if (HistoryPosition >= HistoryCount() - 1) {
            mnuReDoAction->Enabled = false;
            mnuReDoAction->Caption = "Redo";
        } else {
            // Names the next entry, which exists because the position is below the last index
            // here.
            mnuReDoAction->Caption = "Redo " + History[static_cast<size_t>(HistoryPosition) + 1]->GetText();
        }
        mnuUnDoAction->Enabled = true;
        mnuUnDoAction->Caption = "Undo " + e.GetText();
    }
    if (!HideMessages) UpdateMainCommands();
}

}  // namespace sba
