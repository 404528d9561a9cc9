// What a chart data answers without a chart component: the graph's text, the measurements table
// of the legend and the measurements' long descriptions.
#include <algorithm>
#include <cmath>

#include "AdoDataSet.h"
#include "SbaChartData.h"
#include "SbaData.h"
#include "SbaTexts.h"

namespace sba {

namespace {

constexpr uint16_t TextTitle = 65159;
constexpr uint16_t TextGranularity = 65158;
constexpr uint16_t TextSeconds = 65152;
constexpr uint16_t TextMinutes = 65153;
constexpr uint16_t TextHours = 65154;
constexpr uint16_t TextSecond = 65155;
constexpr uint16_t TextMinute = 65156;
constexpr uint16_t TextHour = 65157;
constexpr uint16_t TextNotAvailable = 65414;

// Granularity units.
constexpr int32_t UnitMilliseconds = 1;
constexpr int32_t UnitSeconds = 2;
constexpr int32_t UnitMinutes = 3;
constexpr int32_t UnitHours = 4;

std::string GranularityText(double value, int32_t unit) {
    const auto whole = static_cast<int64_t>(value);
    const std::string number = std::to_string(whole);
    const auto singularOrPlural = [&](uint16_t one, uint16_t many) {
        return number + LoadSbaText(whole == 1 ? one : many);
    };
    switch (unit) {
        // Milliseconds are shown as seconds, always with the plural text: 1500 becomes 1.5. The
        // division is done in double so that the fraction survives.
        case UnitMilliseconds: return FloatToStr(static_cast<double>(whole) / 1000) + LoadSbaText(TextSeconds);
        case UnitSeconds: return singularOrPlural(TextSecond, TextSeconds);
        case UnitMinutes: return singularOrPlural(TextMinute, TextMinutes);
        case UnitHours: return singularOrPlural(TextHour, TextHours);
        // An unknown unit still yields the bare number instead of failing.
        default: return number;
    }
}

// Breakdown and multi-display data show one graph in their measurements table.
bool ShowsOneGraph(const TSba_ChartData& data) {
    // The names are compared exactly, so a subclass that returns a ClassName of its own is not
    // covered until it is added here.
    const std::string name = data.ClassName();
    return name == "TSba_BreakdownData" || name == "TSba_MultiDispData";
}

// A series contributes either its per-point records or its single own record, not both. The
// pointers lead into the series itself, so Describes must not grow or shrink while the collected
// list is in use.
void CollectDescribes(TSba_Series& s, std::vector<TSba_MeasureDescribe*>& records) {
    if (!s.Describes.empty()) {
        for (TSba_MeasureDescribe& d : s.Describes) records.push_back(&d);
    } else {
        records.push_back(&s.Describe);
    }
}

}  // namespace

void TSba_ChartData::GetGraphText(TStringList& lines) {
    lines.Clear();
    lines.Add(LoadSbaText(TextTitle) + "\t\t" + Title);
    TStringList dataLines;
    GetDataAsText(dataLines);
    lines.AddStrings(dataLines);
    lines.Add("");
    // A null result means there are no series lines to add; otherwise the list is owned here and
    // freed once its lines are copied.
    if (std::unique_ptr<TStringList> seriesLines = GetSeriesAsText()) lines.AddStrings(*seriesLines);
    if (IsTimeBased()) {
        std::string text;
        // Only the granularity entry depends on this call, so its failure is turned into the "not
        // available" text and the lines gathered so far are kept.
        try {
            double value = 0;
            int32_t unit = 0;
            GetGranularity(value, unit);
            text = GranularityText(value, unit);
        } catch (const ESba_SingleChartDataException&) {
            text = LoadSbaText(TextNotAvailable);
        }
        lines.Add(LoadSbaText(TextGranularity) + "\t" + text);
    }
}

void TSba_ChartData::GetMeasurementsData(bool withHeader, TTwoDimStringArray& rows) {
    rows.clear();
    const TSba_SeriesInfo* first = GetSeriesInfo(0);
    // The rows are already emptied here, so data that is not ready gives an empty table without
    // even a header row.
    if (NotReady || !first) return;
    // The first graph's column count is used for the rows of all graphs, which keeps every row as
    // wide as the header.
    const int32_t columns = first->LegendColumnCount;
    if (withHeader) {
        // A negative count is raised to 0 before the cast, since as size_t it would become a huge
        // size.
        std::vector<std::string> header(static_cast<size_t>(std::max(columns, 0)));
        for (int32_t c = 0; c < columns; ++c) first->GetLegendColumnName(c, header[static_cast<size_t>(c)]);
        rows.push_back(std::move(header));
    }
    const int32_t graphs = ShowsOneGraph(*this) ? 1 : SeriesInfoCount();
    for (int32_t g = 0; g < graphs; ++g) {
        const TSba_SeriesInfo* info = GetSeriesInfo(g);
        if (!info) continue;
        const auto addRow = [&](int32_t legendRow) {
            std::vector<std::string> row(static_cast<size_t>(std::max(columns, 0)));
            for (int32_t c = 0; c < columns; ++c) info->GetLegendText(legendRow, c, row[static_cast<size_t>(c)]);
            rows.push_back(std::move(row));
        };
        // Counts legend rows, including those left out, because GetLegendText expects the legend's
        // own row number. With an inactive line, a pie of three points whose second is inactive,
        // and an active line, row 0 is skipped, 1 and 3 are added, 2 is skipped and the last line
        // gets 4.
        int32_t legendRow = 0;
        for (int32_t i = 0; i < info->SeriesCount(); ++i) {
            const TSba_Series* series = info->Series.GetItem(i);
            if (!series || !series->Active()) {
                ++legendRow;
            } else if (series->DisplayKind == sbPie) {
                for (int32_t v = 0; v < series->Count(); ++v, ++legendRow)
                    if (!series->HasValueFlags || series->IsValueActive(v)) addRow(legendRow);
            } else {
                addRow(legendRow++);
            }
        }
    }
}

// Gathers the series of all graphs into one list, so that the description table is opened and
// walked once instead of once per graph.
void TSba_ChartData::LoadDescriptions(const TSba_SeriesInfoArray& infos) {
    TSba_SeriesList all(false);
    for (const TSba_SeriesInfo* info : infos) {
        if (!info) continue;
        for (int32_t i = 0; i < info->SeriesCount(); ++i)
            if (TSba_Series* s = info->Series.GetItem(i)) all.Add(s);
    }
    LoadDescriptions(all);
}

// Fills the records by a merge: they are sorted by id and then matched in one forward pass over
// the description table. This relies on the table delivering its first field in ascending order.
void TSba_ChartData::LoadDescriptions(const TSba_SeriesList& series) {
    std::vector<TSba_MeasureDescribe*> records;
    for (int32_t i = 0; i < series.Count(); ++i)
        if (TSba_Series* s = series.GetItem(i)) CollectDescribes(*s, records);
    if (records.empty()) return;
    std::stable_sort(records.begin(), records.end(),
                     [](const TSba_MeasureDescribe* a, const TSba_MeasureDescribe* b) { return a->Id < b->Id; });
    TSba_Data* data = GetData();
    TAdoDataSet* table = data ? data->OpenDescription() : nullptr;
    if (!table) return;
    // Both sides ascend by id: equal ids share the row, which stays current for the next one.
    size_t next = 0;
    // With records 3, 3, 7 and rows 3, 5, 7, row 3 fills both records, row 5 is passed over and
    // row 7 fills the last. The loop ends as soon as either side runs out.
    while (!table->Eof() && next < records.size()) {
        const int32_t rowId = table->Fields(0).AsInteger();
        TSba_MeasureDescribe& record = *records[next];
        if (rowId == record.Id) {
            record.Loaded = 1;
            record.Text = table->Fields(1).AsString();
            ++next;
        } else if (rowId < record.Id) {
            table->Next();
        } else {
            // The table is already past this id, so the record has no row; its Loaded and Text
            // stay as they were.
            ++next;
        }
    }
    table->Close();
}

}  // namespace sba
