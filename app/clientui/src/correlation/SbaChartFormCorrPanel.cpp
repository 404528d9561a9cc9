// The correlation panel of a correlation graph ("Measurement to Correlate:"), the restore of the
// correlation view after a rebuild, the correlation settings of the chart data and the Vuser-state
// series the correlation dialog shows.
#include <cmath>

#include "FileSystem.h"
#include "MainWindowServices.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaChartViewFactory.h"
#include "SbaCorrelationMonitors.h"
#include "SbaData.h"
#include "SbaOverlayData.h"
#include "SbaSeriesInfo.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "Screen.h"

namespace sba {

namespace {

// Restores the screen cursor on the way out.
class TDefaultCursorOnExit {
public:
    // The destructor sets crDefault, not the cursor found on entry, so with nested scopes the
    // hourglass already ends at the innermost exit.
    TDefaultCursorOnExit() { Screen().SetCursor(crHourGlass); }
    ~TDefaultCursorOnExit() { Screen().SetCursor(crDefault); }
    TDefaultCursorOnExit(const TDefaultCursorOnExit&) = delete;
    TDefaultCursorOnExit& operator=(const TDefaultCursorOnExit&) = delete;
};

}  // namespace

// Fills the combo and CorrelationMeasurements with the same names in one pass.
// MeasurementComboChange later passes a position in that list on as an index into SeriesTags, so
// both must keep the same series order; a change to what is skipped here shifts every later
// position.
void TSba_ChartForm::ShowCorrelationPanel() {
    TSba_ChartData* data = ChartData();
    if (!data || data->NoData || data->SeriesInfoCount() == 0 || data->SmartCorrBase < 0) {
        HideCorrelationPanel();
        return;
    }
    MeasurementCombo->Clear();
    if (CorrelationMeasurements)
        CorrelationMeasurements->Clear();
    else
        CorrelationMeasurements = std::make_unique<TStringList>();
    for (const TSba_SeriesInfo* info : data->GetSeriesInfos()) {
        if (!info) continue;
        for (int32_t j = 0; j < info->SeriesCount(); ++j) {
            const TSba_Series* series = info->GetSeries(j);
            if (!series || series->DisplayKind == sbGantt) continue;
            const std::string name = info->GetSeriesName(*series, -1);
            CorrelationMeasurements->Add(name);
            MeasurementCombo->Items.Add(name);
        }
    }
    // SmartCorrBase is a position in CorrelationMeasurements, not in the combo, so the combo item
    // is found by name. With the names A, B, C and base 2, C is looked up. A base past the end of
    // the list, as after a rebuild with fewer series, gives -1 and hides the panel.
    const int32_t selected = data->SmartCorrBase;
    const int comboIndex =
        selected < CorrelationMeasurements->Count() ? MeasurementCombo->Items.IndexOf((*CorrelationMeasurements)[selected])
                                                    : -1;
    if (comboIndex < 0) {
        HideCorrelationPanel();
        return;
    }
    MeasurementCombo->SetItemIndex(comboIndex);
    // MainChartResize skips a hidden panel, so sizes may be stale by now; the layout has to run
    // before the panel is shown.
    LayoutCorrelationPanel();
    SmartCorrPanel->Visible = true;
}

// Gives the chart its full height back and drops the name list. Without the list,
// MeasurementComboChange returns at once.
void TSba_ChartForm::HideCorrelationPanel() {
    MainChart->MarginTop = 0;
    MeasurementCombo->Clear();
    SmartCorrPanel->Visible = false;
    CorrelationMeasurements.reset();
}

void TSba_ChartForm::LayoutCorrelationPanel() {
    // The margin comes to 1.2 times the panel's height. A panel of 30 on a chart of 400 gives 3000
    // * 1.2 / 400 = 9 percent, which is 36 pixels. It depends on the chart's height, so each
    // resize must compute it again.
    const int chartHeight = MainChart->Height;
    // The top margin is a percentage of the chart's height: a chart without height keeps its own.
    if (chartHeight > 0)
        MainChart->MarginTop =
            static_cast<int>(RoundHalfEven(std::trunc(SmartCorrPanel->Height * 100.0) * 1.2 / chartHeight));
    SmartCorrPanel->Left = 0;
    SmartCorrPanel->Top = 0;
    SmartCorrPanel->Width = MainChart->Width;
    // The button's Top serves as its gap to the right edge too: panel width 600, button width 75
    // and Top 4 put Left at 521. The combo then fills the room up to the button in the same way,
    // so the button has to be placed first.
    SettingsBtn->Left = SmartCorrPanel->Width - SettingsBtn->Width - SettingsBtn->Top;
    MeasurementCombo->Width = SettingsBtn->Left - MeasurementCombo->Left - MeasurementCombo->Top;
    MainChart->InvalidateLayout();
}

// A hidden panel must not be laid out, since that would reserve a top margin for nothing.
void TSba_ChartForm::MainChartResize(TObject*) {
    if (SmartCorrPanel->Visible) LayoutCorrelationPanel();
}

// A text that is not in the list yields -1, which SelectCorrelationMeasurement rejects in its
// range check.
void TSba_ChartForm::MeasurementComboChange(TObject*) {
    if (!CorrelationMeasurements) return;
    const int position = CorrelationMeasurements->IndexOf(MeasurementCombo->Text());
    SelectCorrelationMeasurement(position, true);
}

void TSba_ChartForm::SettingsBtnClick(TObject*) { ReconfigureCorrelation(); }

// Makes the series at this position in SeriesTags the new correlation base. The position is what
// SmartCorrBase stores; the tag's ChartIndex is the series' place in MainChart and serves only to
// get its title. With skipUnchanged, choosing the current base again does nothing.
void TSba_ChartForm::SelectCorrelationMeasurement(int32_t index, bool skipUnchanged) {
    if (index < 0 || index >= static_cast<int32_t>(SeriesTags.size())) return;
    const int32_t chartIndex = SeriesTags[static_cast<size_t>(index)]->ChartIndex;
    TSba_ChartData* data = ChartData();
    if (!data) return;
    if (skipUnchanged && index == data->SmartCorrBase) return;
    const bool singleOrOverlay =
        dynamic_cast<TSba_SingleChartData*>(data) || dynamic_cast<TSba_OverlayData*>(data);
    // The checks all come before the first write, so a refused call leaves the old base, title and
    // columns as they were.
    if (data->NoData || !data->IsTimeBased() || !singleOrOverlay) return;
    if (!HideMessages) NotifyMainForm(10);
    data->SmartCorrBase = index;
    // The title is kept beside the index because RestoreCorrelationView finds the series by title
    // after a rebuild and works out the index anew.
    data->SmartCorrBaseTitle = GetSeriesTitle(chartIndex);
    data->ApplyCorrelationValues();
    GetChart()->AddCorrelationColumns();
    Standardize();
    data->CorrelationView = true;
    ShowTopCorrelated(nullptr);
    SortLegendByColumn(13, -1, true);
    SelectLegendMeasurement(GetSeriesTitle(chartIndex), true);
    SetSessionModified(true);
}

// Recomputes the correlation matrix if CorrelationView is set, finds the reference series again
// and reapplies the values and columns to the chart.
void TSba_ChartForm::RestoreCorrelationView() {
    TSba_ChartData* data = ChartData();
    // Runs on every way out, early returns and exceptions included. The code below may hide the
    // chart and clear CorrelationView, and neither may stay that way. Data can be null here, the
    // chart form cannot.
    struct TRestoreOnExit {
        TSba_ChartForm& Form;
        TSba_ChartData* Data;
        ~TRestoreOnExit() {
            if (Data) Data->CorrelationView = true;
            Form.MainChart->Visible = true;
        }
    } restore{*this, data};

    if (!data || data->NoData || !data->IsSmartCorrelation()) {
        HideCorrelationPanel();
        return;
    }
    if (data->CorrelationView) {
        const double current = data->GetGranularityValue();
        const int32_t correlationGranularity = data->SmartCorrSelectedGranularity;
        // The chart's granularity is rounded before the comparison: at 4.6 and a correlation
        // granularity of 5 no rebuild is needed, and the matrix is computed from the data as it
        // stands.
        if (correlationGranularity != RoundHalfEven(current)) {
            MainChart->Visible = false;
            // The values need data at the correlation granularity, so the data is rebuilt twice:
            // once for the computation and once to go back. Smart correlation is off during the
            // first Refresh, which makes this method stop at its opening check if it is reached
            // from there.
            data->RebuildWithRange(true, correlationGranularity, -1, -1);
            data->SetSmartCorrelation(false);
            Refresh();
            data->SetSmartCorrelation(true);
            GetSmartAnalysisValues(*data, false, data->CorrelationMatrix);
            // Goes back to the unrounded granularity. The flag is cleared before the Refresh, so
            // that a nested call of this method would skip this block instead of starting the
            // rebuilds again.
            data->RebuildWithRange(true, current, -1, -1);
            data->CorrelationView = false;
            Refresh();
        } else {
            GetSmartAnalysisValues(*data, false, data->CorrelationMatrix);
        }
    }

    // The reference: the series titled with the stored name, else the first whose title holds it.
    const std::string& name = data->SmartCorrBaseTitle;
    // The exact pass must finish before the looser one starts. For the name "Hits" and the titles
    // "Hits per Second" and "Hits", a single mixed pass would stop at the first title.
    TChartSeries* reference = nullptr;
    for (int i = 0; !reference && i < MainChart->SeriesCount(); ++i)
        if (MainChart->Series(i)->Title == name) reference = MainChart->Series(i);
    for (int i = 0; !reference && i < MainChart->SeriesCount(); ++i)
        if (MainChart->Series(i)->Title.find(name) != std::string::npos) reference = MainChart->Series(i);
    // Position 0 stands in when no title matches or the match is not in the series list. If
    // SeriesTags is empty too, chartIndex becomes -1, the title comes back empty and the panel is
    // hidden.
    int32_t index = reference ? GetChartSeriesListIndex(*reference) : 0;
    if (index < 0) index = 0;
    const int32_t chartIndex =
        index < static_cast<int32_t>(SeriesTags.size()) ? SeriesTags[static_cast<size_t>(index)]->ChartIndex : -1;
    const std::string title = GetSeriesTitle(chartIndex);
    if (title.empty()) {
        // A negative base makes a later ShowCorrelationPanel hide the panel as well.
        data->SmartCorrBase = -1;
        HideCorrelationPanel();
        return;
    }
    data->SmartCorrBase = index;
    // After a partial match this replaces the stored name with the full title, so the next restore
    // can match it exactly.
    data->SmartCorrBaseTitle = title;
    Standardize();
    data->ApplyCorrelationValues();
    GetChart()->AddCorrelationColumns();
    ShowTopCorrelated(nullptr);
}

// The reset comes first, so without chart data the caller gets default settings and not leftovers
// from an earlier use.
void TSba_ChartForm::GetCorrelationSettings(TCorrelationSettings& settings) {
    settings = TCorrelationSettings{};
    TSba_ChartData* data = ChartData();
    if (!data) return;
    settings.Mode = data->IsSmartCorrelation();
    settings.Matrix = data->CorrelationMatrix;
    settings.BaseSeriesInfos = data->NumOfSeriesInfosInSmartCorrBaseGraph;
    settings.Granularity = data->SmartCorrSelectedGranularity;
    settings.GoodValue = data->SmartCorrGoodValue;
    settings.TopMeasurements = data->SmartCorrTopMeasurements;
    settings.UseBaseGraph = data->SmartCorrUseBaseGraph;
    settings.Index = data->SmartCorrBase;
    settings.Name = data->SmartCorrBaseTitle;
}

// Counterpart of GetCorrelationSettings; a setting added to one has to be added to the other, or
// it is lost on the way back.
void TSba_ChartForm::SetCorrelationSettings(const TCorrelationSettings& settings) {
    TSba_ChartData* data = ChartData();
    if (!data) return;
    data->SetSmartCorrelation(settings.Mode);
    data->NumOfSeriesInfosInSmartCorrBaseGraph = settings.BaseSeriesInfos;
    data->SmartCorrSelectedGranularity = settings.Granularity;
    data->SmartCorrGoodValue = settings.GoodValue;
    data->SmartCorrTopMeasurements = settings.TopMeasurements;
    data->SmartCorrUseBaseGraph = settings.UseBaseGraph;
    // With the mode on, the matrix goes in through the chart together with its base index; with it
    // off, it is only stored.
    if (settings.Mode)
        GetChart()->SetCorrelationValues(settings.Matrix, settings.Index);
    else
        data->CorrelationMatrix = settings.Matrix;
    // Written after the matrix, so the given index and name stand whatever the call above does to
    // them.
    data->SmartCorrBase = settings.Index;
    data->SmartCorrBaseTitle = settings.Name;
}

// An empty result means there is no such series; an index out of range and an exception both end
// that way, and RestoreCorrelationView relies on it.
std::string TSba_ChartForm::GetSeriesTitle(int32_t chartIndex) {
    try {
        if (chartIndex < 0 || chartIndex >= MainChart->SeriesCount()) return {};
        return MainChart->Series(chartIndex)->Title;
    } catch (...) {
        return {};
    }
}

// Builds a second chart from the definition file behind a hidden window and turns its series into
// line series the caller owns. Null means that the chart could not be made; an empty list means
// that it was made but gave no series.
std::unique_ptr<TChartSeriesList> TSba_ChartForm::GetVuserStateSeries() {
    TDefaultCursorOnExit cursor;
    try {
        TSba_ChartData* data = ChartData();
        if (!data) return nullptr;
        const std::string defFile = GetDataPath() + "VuserStateGraph" + ".def";
        if (!FileExists(defFile)) return nullptr;
        std::unique_ptr<TSba_ChartData> vuser = TSba_SingleChartData::CreateFromFile(data->GetResult(), defFile, false);
        // Takes over the granularity of the graph on screen, so that both sets of points have the
        // same spacing.
        vuser->SetGranularityScale(data->GetGranularityValue());
        if (TSba_Data* source = vuser->GetData()) source->FirstRun = false;
        vuser->SetModified(true);
        vuser->Build();
        if (vuser->NotReady) return nullptr;
        // The data moves into the new chart and vuser is empty from here on, so the built data has
        // to be fetched back through the window.
        TComponentPtr<TSba_ChartView> hidden =
            CreateChartWindow(TSba_Chart::CreateWithData(std::move(vuser), 0), nullptr, nullptr);
        TSba_Chart* chart = hidden ? hidden->GetChart() : nullptr;
        TSba_ChartData* built = chart ? chart->GetChartData() : nullptr;
        auto list = std::make_unique<TChartSeriesList>();
        if (built && data->SeriesInfoCount() > 0)
            if (const TSba_SeriesInfo* info = built->GetSeriesInfo(0))
                for (int32_t i = 0; i < info->SeriesCount(); ++i) {
                    auto line = std::make_unique<TLineSeries>();
                    info->GetSeries(i)->ApplyToChartSeries(*info, *line);
                    list->push_back(std::move(line));
                }
        return list;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace sba
