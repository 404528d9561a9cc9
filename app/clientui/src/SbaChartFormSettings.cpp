/*
 * Saves the main chart's appearance to a .cfg file and brings it back, skipping tile charts both
 * ways. In memory a series Tag is the address of a tag record, while in the file it is an index
 * into the record list, so saving swaps the Tags for the duration of the write and loading turns
 * them back. A file is read into a separate chart, matched against the current series, and only
 * then assigned to the target.
 */
#include <algorithm>
#include <map>

#include "ChartStore.h"
#include "ChartTextCap.h"
#include "FileSystem.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartForm.h"
#include "SbaSeriesInfo.h"
#include "Screen.h"
#include "SettingsLog.h"

namespace sba {

namespace {

constexpr uint8_t TileChartType = 3;

bool IsTile(TSba_Chart* chart) { return chart && chart->GetChartType() == TileChartType; }

}  // namespace

bool TSba_ChartForm::SaveDisplaySettings(const std::string& fileName, bool snapshot) {
    if (IsTile(GetChart())) return true;
    const std::string name = ChangeFileExt(fileName, ".cfg");
    // The store writes neither events nor children; only the Tags need the file's form.
    std::vector<intptr_t> tags;
    tags.reserve(static_cast<size_t>(MainChart->SeriesCount()));
    for (const auto& s : MainChart->SeriesList()) tags.push_back(s->Tag);
    for (const auto& s : MainChart->SeriesList()) s->Tag = GetChartSeriesListIndex(*s);
    bool written = true;
    try {
        SaveChartToFile(*MainChart, name);
    } catch (const std::exception& e) {
        written = false;
        // The Tags are put back before logging, because other code follows them as addresses and
        // the logging itself may throw.
        for (size_t i = 0; i < tags.size(); ++i) MainChart->Series(static_cast<int>(i))->Tag = tags[i];
        try {
            WriteLogLine("SaveDisplaySettings " + name + ": " + e.what(), 1);
        } catch (...) {
        }
    }
    if (written)
        for (size_t i = 0; i < tags.size(); ++i) MainChart->Series(static_cast<int>(i))->Tag = tags[i];
    // Runs even when the write failed; only a snapshot leaves the document's settings untouched.
    if (!snapshot) TakeChartSettingsIntoDocument();
    return written;
}

void TSba_ChartForm::LoadDisplaySettings(const std::string& fileName, bool fromOpen) {
    TSba_Chart* chart = GetChart();
    if (IsTile(chart) || !FileExists(fileName)) return;
    LoadChartSettingsFile(*MainChart, fileName);
    // The document's 3D and legend settings win over the file's, so they are applied after
    // loading.
    if (chart) {
        MainChart->View3D = chart->View3D;
        MainChart->Chart3DPercent = std::max<int32_t>(chart->Chart3dPercent, 1);
        MainChart->Legend.Visible = chart->IntLegendVisible;
    }
    MainChart->Align = alClient;
    Screen().SetCursor(crDefault);
    // When opening, the loaded appearance goes into the series objects; otherwise the series
    // objects overwrite what the file brought.
    SyncSeriesAppearance(fromOpen, false);
}

void TSba_ChartForm::LoadChartSettingsFile(TChart& chart, const std::string& fileName) {
    // Read whole first: a damaged or foreign file leaves the chart and its selection line as they are.
    TChart loaded;
    if (LoadChartFromFile(loaded, fileName)) LogChartTextsCut(fileName);

    // The name of the series each tag record designates; by title, a later record overwrites.
    TSba_ChartData* data = GetChart() ? GetChart()->GetChartData() : nullptr;
    auto recordName = [&](size_t i, std::string& name) {
        const TChartSeriesTag& tag = *SeriesTags[i];
        TSba_SeriesInfo* info = data ? data->GetSeriesInfo(tag.SeriesInfoIndex) : nullptr;
        if (!info || tag.SeriesIndex < 0 || tag.SeriesIndex >= info->SeriesCount()) return false;
        name = info->GetSeriesName(*info->GetSeries(tag.SeriesIndex), tag.SubIndex);
        return true;
    };
    bool mapped = false;
    std::map<std::string, int32_t> byName;
    auto resolve = [&](intptr_t stored, const std::string& title) -> int32_t {
        std::string name;
        // The stored index counts only if its record still bears the title. If index 2 now names
        // another series, the title is looked up instead, in a map built on the first such miss.
        if (stored >= 0 && stored < static_cast<intptr_t>(SeriesTags.size()) &&
            recordName(static_cast<size_t>(stored), name) && name == title)
            return static_cast<int32_t>(stored);
        if (!mapped) {
            mapped = true;
            for (size_t i = 0; i < SeriesTags.size(); ++i)
                if (recordName(i, name)) byName[name] = static_cast<int32_t>(i);
        }
        const auto it = byName.find(title);
        return it == byName.end() ? -1 : it->second;
    };
    // Runs backwards because removing a series shifts those after it.
    for (int i = loaded.SeriesCount() - 1; i >= 0; --i) {
        TChartSeries* s = loaded.Series(i);
        const intptr_t stored = s->Tag;
        // Stored values from -9 to -1 keep their series with Tag 0 and skip the matching.
        if (stored > -10 && stored < 0) {
            s->Tag = 0;
            continue;
        }
        const int32_t index = resolve(stored, s->Title);
        if (index >= 0)
            s->Tag = reinterpret_cast<intptr_t>(SeriesTags[static_cast<size_t>(index)].get());
        else
            loaded.RemoveSeries(s);
    }

    chart.Assign(loaded);
    chart.PopupMenu = ChartPopupMenu;
    // Assign may have replaced the tools, so the pointer is fetched again. The selection line has
    // to be tool 0; if another tool or none is there, a new line is moved to that place.
    XSelectLineColor = chart.ToolCount() > 0 ? dynamic_cast<TColorLineTool*>(chart.Tool(0)) : nullptr;
    if (!XSelectLineColor) {
        XSelectLineColor = chart.AddTool<TColorLineTool>();
        XSelectLineColor->Name = "XSelectLineColor";
        chart.MoveTool(XSelectLineColor, 0);
    }
    XSelectLineColor->Active = BreakdownCommandAvailable() && TimeBasedXAxis;
    XSelectLineColor->Axis = aidBottom;
    if (SavedSelectionLine) {
        XSelectLineColor->Pen = SavedSelectionLine->Pen;
        XSelectLineColor->Brush = SavedSelectionLine->Brush;
        // The file carries no events, so the drag handler has to be attached again.
        XSelectLineColor->OnEndDragLine = SavedSelectionLine->OnEndDragLine.Handler();
    }
    chart.Visible = true;
    if (&chart == MainChart) ConnectArrowTools();
}

}  // namespace sba
