/*
 * Fills a report section from a chart in one of three forms: a rendered image, a legend table, or
 * a table of measurements and their descriptions. The processors read from FChart and write below
 * FSectionNode. The tables are left out with S_OK when the chart has no data for them, whereas a
 * missing image is an exception. The image and the legend's swatches are files in the generator's
 * image folder, and the report nodes carry their paths.
 */
#include "RG_ChartImageIPs.h"

#include <memory>

#include "GraphicConstructor.h"
#include "HashTables.h"
#include "PathNames.h"
#include "ReportProcessorRefs.h"
#include "SafeCall.h"
#include "SbaActiveSession.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaChartView.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaIdsDimension.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSeriesInfo.h"
#include "Sba_UINamesMap.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "WideString.h"

namespace sba {

namespace {

constexpr char kLegendStyle[] = "3";
constexpr char kMeasurementsStyle[] = "5";
constexpr char kMeasurementCaption[] = "Measurement";
constexpr int kSwatchWidth = 15;
constexpr int kSwatchHeight = 10;
constexpr int32_t kSeenBuckets = 128;

// The legend's long statistic names replaced by the short ones.
const char* const kShortenedCaptions[][2] = {{"rgMaximumLong", "rgMaximumShort"},
                                            {"rgMinimumLong", "rgMinimumShort"},
                                            {"rgAverageLong", "rgAverageShort"},
                                            {"rgStdDevLong", "rgStdDevShort"}};

std::string LegendCaption(std::string caption) {
    for (const auto& pair : kShortenedCaptions) {
        const std::string longForm = RGName(pair[0]);
        // An empty long name would leave nothing to search for, so such a pair is skipped.
        if (!longForm.empty()) caption = ReplaceAll(caption, longForm, RGName(pair[1]));
    }
    return caption;
}

// Carriage returns, line feeds and tabs become blanks, then each pair of blanks one (one pass each).
std::string OneLine(std::string text) {
    for (const char* from : {"\r", "\n", "\t"}) text = ReplaceAll(text, from, " ");
    // A single pass does not reduce longer runs to one blank: the three blanks made from a
    // carriage return, a line feed and a tab end as two.
    return ReplaceAll(text, "  ", " ");
}

// The ids dimension that names the info's series, from the active session's metadata; nil when
// the info has none.
TSba_IdsDimension* DescriptionDimension(const TSba_SeriesInfo& info) {
    if (info.DescriptionIndex < 0 || info.DescriptionIndex >= info.DimensionCount()) return nullptr;
    const ISba_ActiveSession* session = ActiveSession();
    const TSba_ResultMgr* data = session ? session->GetActiveResult() : nullptr;
    const TSba_GlobalMetaDataInfo* metadata = data ? data->GetGlobalMetaDataInfo() : nullptr;
    if (!metadata) return nullptr;
    // A dimension of another type also gives nil here, and the rows then take their texts from the
    // series themselves.
    return dynamic_cast<TSba_IdsDimension*>(metadata->FindDimension(info.GetDimensionName(info.DescriptionIndex)));
}

// Writes the rows of one series info in one of two ways. With an ids dimension, name and
// description come from the dimension's row, and a name already in seen is skipped. Without one
// they come from the series, and repeated names stay.
void WriteMeasurementRows(const TRG_Node& tgroup, TSba_SeriesInfo& info, TStrHashTable& seen) {
    std::string monitorType = info.MonitorTypeSet ? info.MonitorType : RGName("N/A");
    // When the type is not set and RGName has no text for "N/A", the info's own value is used,
    // even if it is empty.
    if (monitorType.empty()) monitorType = info.MonitorType;
    TSba_IdsDimension* ids = DescriptionDimension(info);
    for (int32_t i = 0; i < info.SeriesCount(); ++i) {
        const TSba_Series* series = info.GetSeries(i);
        if (!series) continue;
        std::string name, description;
        if (ids) {
            if (series->DescriptionId < 0) continue;
            ids->CheckVals();
            TSba_IdsDimension::TIdPos pos;
            ids->FindId(series->DescriptionId, pos);
            if (!ids->GetValueTexts(pos, name, description)) continue;
            if (seen.Find(name) >= 0) continue;
            // The name is recorded only after its texts were found, so an id without a row does
            // not block a later series.
            seen.Add(name, 0);
            description = OneLine(description);
        } else {
            name = info.GetMeasurementBaseName(*series);
            description = series->Describe.Text.empty() ? RGName("N/A") : series->Describe.Text;
        }
        const TRG_Node row = BodyRow(tgroup);
        AddEntry(row, name, "Left");
        AddEntry(row, monitorType);
        AddEntry(row, description, "Left");
    }
}

}  // namespace

std::string RG_ImagesFolder() {
    if (!ReportGeneratorRef) throw Exception("No report generator");
    TComPtr<IRG_AnalysisPreferences> preferences;
    SafeCallCheck(ReportGeneratorRef->GetPreferences(preferences.PutOut()));
    // A call can succeed and still hand back no object, so the pointer is checked apart from the
    // result code.
    if (!preferences) throw Exception("The report generator has no preferences");
    WideString folder;
    SafeCallCheck(preferences->Get_ImagesFolder(folder.PutOut()));
    return folder.ToUtf8();
}

HRESULT TRG_ChartImageIP::Run() {
    std::string tmpl;
    FChart->GetTemplateName(tmpl);
    // The template name becomes part of a path, so only a plain file name is accepted; separators
    // in it would put the image into another folder.
    if (!IsPlainFileName(tmpl)) throw Exception("The graph's template name is no file name: " + tmpl);
    const TRG_Node target = FSectionNode.Child("mediaobject").Child("imageobject").Child("imagedata");
    // Only a chart with notes escapes the shared size, and only while IgnSizeOnGElemnts is set; it
    // then gets -1 for both sides.
    const bool ownSize = IgnSizeOnGElemnts.load() && FChart->HasNotes();
    const int width = ownSize ? -1 : ChartWidth.load();
    const int height = ownSize ? -1 : ChartHeight.load();
    // The window number keeps graphs with the same template apart: "Load" in window 12 gives
    // "Load12.jpg". The folder is joined without a separator, so it has to end with one.
    const std::string fileName = RG_ImagesFolder() + tmpl + std::to_string(FChart->GetWindowHandle()) + ".jpg";
    const std::unique_ptr<TGraphic> image = FChart->GetGraphJpeg(width, height);
    if (!image) throw Exception("The graph gives no image");
    image->SaveToFile(fileName);
    // The reference is set only after the file was saved, so a failed save leaves no pointer to a
    // missing image.
    target.SetAttribute("fileref", fileName);
    target.SetAttribute("format", "jpg");
    return S_OK;
}

HRESULT TRG_ChartLegendIP::Run() {
    if (!FChart->SupportsLegend()) return S_OK;
    TSba_Chart* chart = FChart->GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    if (!data) return S_OK;
    const TSba_SeriesInfo* first = data->SeriesInfoCount() > 0 ? data->GetSeriesInfo(0) : nullptr;
    // The first series info stands for all of them: if it has no legend columns, the columns are
    // applied to the chart first and the legend values of each info are calculated after that.
    // Both must happen before GetMeasurementsData collects the rows.
    if (first && first->LegendColumnCount == 0) {
        chart->ApplyLegendColumns();
        for (int32_t i = 0; i < data->SeriesInfoCount(); ++i)
            if (TSba_SeriesInfo* info = data->GetSeriesInfo(i)) info->CalcLegendValues();
    }
    TTwoDimStringArray rows;
    data->GetMeasurementsData(true, rows);
    if (rows.empty()) return S_OK;
    const std::string folder = RG_ImagesFolder();
    const size_t columns = rows[0].size();
    const TRG_Node tgroup = BeginTable(FSectionNode, kLegendStyle, static_cast<int32_t>(columns));
    const TRG_Node header = HeaderRow(tgroup);
    // Starting at columns, one past the last index, means "not found": no c equals it, so without
    // a "Measurement" caption the body cells are all centred.
    size_t measurementColumn = columns;
    for (size_t c = 0; c < columns; ++c) {
        if (rows[0][c] == kMeasurementCaption) measurementColumn = c;
        AddEntry(header, LegendCaption(rows[0][c]));
    }
    const TJpegGraphicConstructor swatches;
    // Row 0 holds the captions and is already written as the header.
    for (size_t r = 1; r < rows.size(); ++r) {
        const TRG_Node row = BodyRow(tgroup);
        for (size_t c = 0; c < columns; ++c) {
            // A row shorter than the header is filled up with empty cells, so the table keeps its
            // column count.
            const std::string cell = c < rows[r].size() ? rows[r][c] : std::string();
            std::string value = cell;
            // The first cell holds the colour as a number; the table shows the path of a 15 x 10
            // swatch file instead.
            if (c == 0) {
                std::string swatch;
                GetColorImageFile(swatches, folder, swatch, kSwatchWidth, kSwatchHeight,
                                  static_cast<TColor>(StrToInt64(cell)));
                value = folder + swatch;
            }
            // Only the exact text "0" is changed; "0.00" and "10" stay as they are.
            if (value == "0") value = "0.0";
            AddEntry(row, value, c == measurementColumn ? "Left" : "Center");
        }
    }
    return S_OK;
}

HRESULT TRG_MeasurementDescIP::Run() {
    TSba_Chart* chart = FChart->GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    if (!data) return S_OK;
    const TSba_SeriesInfoArray& infos = data->GetSeriesInfos();
    // The two flags answer different questions: hasDescriptions decides whether there is a table
    // at all, needTexts whether description texts must be loaded for it.
    bool hasDescriptions = false, needTexts = false;
    for (const TSba_SeriesInfo* info : infos) {
        if (!info) continue;
        hasDescriptions = hasDescriptions || info->HasDescriptions();
        needTexts = needTexts || info->GetDescriptionCount() > 0;
    }
    if (!hasDescriptions) return S_OK;
    if (needTexts) data->LoadDescriptions(infos);
    // The texts are held in the chart's own series infos, so this guard clears them on every later
    // way out, exceptions included. It does so only if this run loaded them.
    struct TDropTexts {
        const TSba_SeriesInfoArray& infos;
        bool drop;
        ~TDropTexts() {
            if (drop)
                for (TSba_SeriesInfo* info : infos)
                    if (info) info->ClearDescriptions();
        }
    } dropTexts{infos, needTexts};
    const TRG_Node tgroup = BeginTable(FSectionNode, kMeasurementsStyle, 3);
    const TRG_Node header = HeaderRow(tgroup);
    for (const char* key : {"rgMsrName", "rgMonitorType", "rgMsrDesc"}) AddEntry(header, RGName(key));
    TStrHashTable seen(kSeenBuckets);
    for (TSba_SeriesInfo* info : infos) {
        // Names are unique within one series info only; the same name may appear again under the
        // next one.
        seen.Clear();
        if (info && info->HasDescriptions()) WriteMeasurementRows(tgroup, *info, seen);
    }
    return S_OK;
}

}  // namespace sba
