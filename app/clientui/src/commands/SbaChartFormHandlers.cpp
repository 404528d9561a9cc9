// The window's handlers bound to its actions, menu items, chart events and timers.
#include "SbaChartForm.h"

namespace sba {

// Wires the window's actions, menu items, chart events and timers to the form's own methods
// through lambdas that capture the raw this pointer, so the form must outlive whatever may still
// fire them. The components are dereferenced without a test, except two menu items looked up by
// name, so they must exist before this runs. Setting a handler replaces the one that was there.
void TSba_ChartForm::ConnectCommands() {
    ActionFilterGroupBy->OnExecute = [this](TObject* s) { ActionFilterGroupByExecute(s); };
    ActionClearFilter->OnExecute = [this](TObject* s) { ActionClearFilterExecute(s); };
    ActionGranularity->OnExecute = [this](TObject* s) { ActionGranularityExecute(s); };
    ActionGraphOptions->OnExecute = [this](TObject* s) { ActionGraphOptionsExecute(s); };
    // This command rebuilds the chart and records a history step, unlike the chart's own
    // OnUndoZoom event below, which only releases the axis and hides the scroll bar.
    ActionUndoZoom->OnExecute = [this](TObject* s) { UndoZoomClick(s); };
    ActionShowCursor->OnExecute = [this](TObject* s) { ActionShowCursorExecute(s); };
    ActionShowMsrDescription->OnExecute = [this](TObject* s) { ActionShowMsrDescriptionExecute(s); };
    ActionShowMsrDescription->OnUpdate = [this](TObject* s) { ActionShowMsrDescriptionUpdate(s); };
    ActionWANOverlay->OnExecute = [this](TObject* s) { ActionWANOverlayExecute(s); };
    ActionStandardize->OnExecute = [this](TObject* s) { ActionStandardizeExecute(s); };
    ActionFindCorr->OnExecute = [this](TObject* s) { ActionFindCorrExecute(s); };
    ActionAppSight->OnExecute = [this](TObject* s) { ActionAppSightExecute(s); };
    MeasurementCombo->OnChange = [this](TObject* s) { MeasurementComboChange(s); };
    SettingsBtn->OnClick = [this](TObject* s) { SettingsBtnClick(s); };
    MainChart->OnResize = [this](TObject* s) { MainChartResize(s); };

    mnuUnDoAction->OnClick = [this](TObject*) { Undo(); };
    mnuReDoAction->OnClick = [this](TObject*) { Redo(); };
    // Looks the item up by name at run time. A name that is not found, or belongs to something
    // other than a menu item, is skipped silently, so renaming such an item disconnects it without
    // an error.
    const auto bind = [this](const char* name, TNotifyEvent handler) {
        if (auto* item = dynamic_cast<TMenuItem*>(FindComponent(name))) item->OnClick = std::move(handler);
    };
    bind("AddNote1", [this](TObject* s) { AddNote1Click(s); });
    bind("mnuAddNote2", [this](TObject* s) { mnuAddNote2Click(s); });
    pmnuNotesEdit->OnClick = [this](TObject* s) { pmnuNotesEditClick(s); };
    // Both edit items share one handler, so a change there affects the two menus.
    mnuNotesEdit->OnClick = [this](TObject* s) { pmnuNotesEditClick(s); };
    ChartPopupMenu->OnPopup = [this](TObject* s) { ChartPopupMenuPopup(s); };
    Graph1->OnClick = [this](TObject* s) { Graph1Click(s); };
    btnCrNote->OnClick = [this](TObject* s) { btnCrNoteClick(s); };
    btnArrow->OnClick = [this](TObject* s) { btnArrowClick(s); };

    MainChart->OnZoom = [this](TObject* s) { MainChartZoom(s); };
    MainChart->OnUndoZoom = [this](TObject* s) { MainChartUndoZoom(s); };
    MainChart->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MainChartMouseDown(s, b, sh, x, y);
    };
    MainChart->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        MainChartMouseUp(s, b, sh, x, y);
    };
    MainChart->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MainChartMouseMove(s, sh, x, y); };
    MainChart->OnClick = [this](TObject* s) { MainChartClick(s); };
    MainChart->OnClickSeries = [this](TChart* c, TChartSeries* series, int i, TMouseButton b, TShiftState sh, int x,
                                      int y) { MainChartClickSeries(c, series, i, b, sh, x, y); };
    // DelayTimer decides whether a prepared hint appears; HintTimer takes it away again.
    DelayTimer->OnTimer = [this](TObject* s) { ShowHintAfterDelay(s); };
    HintTimer->OnTimer = [this](TObject* s) { HintTimerTimer(s); };
}

}  // namespace sba
