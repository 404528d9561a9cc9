/*
 * Shows a chart's data as a table that can be copied or saved as an Excel file. Rebuild empties
 * the grid, CollectSeries gathers the series infos and their series, and one of four layouts,
 * chosen by chart type and kind of x axis, then writes a header row and the value rows. Infos,
 * SeriesList and infoOfSeries_ are shared by these steps and have to be refilled together, since
 * entry c of infoOfSeries_ gives the info of series c. The copy and save commands take their cells
 * from the grid, so they deliver what the last rebuild left there.
 */
#include "GridViewFrm.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DateTime.h"
#include "Dialogs.h"
#include "GridCopy.h"
#include "Rounding.h"
#include "SbaChart.h"
#include "SbaChartData.h"
#include "SbaFilter.h"
#include "SbaGridToExcel.h"
#include "SbaMultiDispData.h"
#include "SbaResult.h"
#include "SbaData.h"
#include "SbaSingleChartData.h"
#include "SbaTimeConv.h"
#include "Screen.h"
#include "RegionalSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Chart type numbers that Rebuild tests to pick a layout, or none for the schema chart.
// CollectSeries switches on the same numbering, partly with plain figures.
constexpr uint8_t kCorrelateChart = 1;
constexpr uint8_t kSchemaChart = 4;
constexpr uint8_t kMultiDisplayChart = 6;

// A value whole (15 significant digits), so that a spreadsheet made of the grid holds the figure the
// legend and the chart round.
std::string ValueText(double v) { return FloatToStr(v, RegionalSettings().DecimalSeparator()); }
// The text by which equal x of the pairs layout share a row.
std::string KeyText(double v) { return FormatFloatTrimmed(6, 3, v); }

// The first index from Cursor on (below Limit) where Beyond is false; Limit when there is none.
// Beyond holds for a leading run of indices.
template <class Beyond>
int64_t NextRow(int64_t cursor, int64_t limit, const Beyond& beyond) {
    // A cursor that already fits is returned after a single test, the usual case when neighbouring
    // points fall on the same row.
    if (cursor >= limit || !beyond(cursor)) return cursor;
    // Gallop, then halve: Beyond(lo) holds, Beyond(hi) does not (or hi is the limit).
    int64_t lo = cursor, step = 1, hi = cursor + 1;
    // With cursor 0 and the answer 5, the probes at 1 and 3 still hold and the one at 7 fails,
    // leaving lo 3 and hi 7. The halving then tries 5 and 4 and ends with hi 5. The cost grows
    // with the logarithm of the distance, not with the number of empty rows skipped.
    while (hi < limit && beyond(hi)) {
        lo = hi;
        step *= 2;
        hi = std::min(limit, lo + step);
    }
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (beyond(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

}  // namespace

// Builds the popup menu and the grid in code. The menu must exist before the grid, which takes it
// as its PopupMenu.
TGridViewForm::TGridViewForm(TComponent* owner) : TSba_ChartView(owner) {
    Name = "GridViewForm";
    BorderStyle = TFormBorderStyle::bsNone;
    HelpContext = 530;

    GridPopupMenu = Create<TPopupMenu>(this);
    GridPopupMenu->Name = "GridPopupMenu";
    // The three commands are enabled or disabled each time the menu opens, so they follow the
    // chart present at that moment.
    GridPopupMenu->OnPopup = [this](TObject* sender) { CheckIfHasDoc(sender); };
    const auto item = [this](const char* name, const char* caption, TNotifyEvent onClick) {
        auto* made = Create<TMenuItem>(this);
        made->Name = name;
        made->Caption = caption;
        made->OnClick = std::move(onClick);
        GridPopupMenu->Items.Add(made);
        return made;
    };
    pmnuCopy = item("pmnuCopy", "&Copy", [this](TObject* sender) { pmnuCopyClick(sender); });
    pmnuCopy->ShortCut = scCtrl | 'C';
    CopyMenu = item("CopyMenu", "Copy &All", [this](TObject* sender) { CopyMenuClick(sender); });
    mnuSaveAs = item("mnuSaveAs", "&Save As...", [this](TObject* sender) { mnuSaveAsClick(sender); });

    StringGridView = Create<TStringGrid>(this);
    StringGridView->Name = "StringGridView";
    StringGridView->Align = alClient;
    StringGridView->DefaultColWidth = 100;
    StringGridView->DefaultRowHeight = 16;
    StringGridView->Options =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing;
    StringGridView->PopupMenu = GridPopupMenu;
    StringGridView->SetParent(this);
    // FormCreate
    StringGridView->SetFixedCols(0);
    // Row 0 carries the column headers in every layout. No column is fixed, so the x or name
    // column scrolls with the rest.
    StringGridView->SetFixedRows(1);
}

TGridViewForm::~TGridViewForm() {
    Infos.clear();
    SeriesList.Clear();
}

void TGridViewForm::CopyToClipboard() { Clipboard().SetAsText(GridAllText(*StringGridView)); }

// Copies just the selected block; CopyToClipboard takes the whole grid, header row included.
void TGridViewForm::pmnuCopyClick(TObject*) {
    const TGridRect s = StringGridView->Selection();
    Clipboard().SetAsText(GridCellsText(*StringGridView, s.Left, s.Top, s.Bottom, s.Right));
}

void TGridViewForm::CopyMenuClick(TObject*) { CopyToClipboard(); }

void TGridViewForm::CheckIfHasDoc(TObject*) {
    const bool has = HasChart();
    pmnuCopy->Enabled = has;
    CopyMenu->Enabled = has;
    mnuSaveAs->Enabled = has;
}

// Saves the grid's cells as they stand; the chart serves only for the proposed file name and, when
// its data has a result, for the session folder as the starting place. Without a chart, or when
// the dialog is cancelled, nothing is written.
void TGridViewForm::mnuSaveAsClick(TObject*) {
    TSba_Chart* chart = GetChart();
    if (!chart) return;
    TSaveDialog dialog;
    dialog.DefaultExt = "xls";
    dialog.FileName = ReplaceSpecialChars(chart->Title);
    dialog.Filter = "Excel files|*.xls";
    TSba_ChartData* data = chart->GetChartData();
    if (data && data->GetResult()) dialog.InitialDir = data->GetResult()->GetSessionDir();
    dialog.Title = "Select Report Filename and path";
    if (!dialog.Execute()) return;
    TSba_GridToExcel writer(StringGridView, false);
    writer.ExportGrid(dialog.FileNameWithDefaultExt(), true);
}

// Everything is emptied before the first check, so each early return leaves blank cells in a grid
// of the old size instead of the previous chart's values. The result is 0 on every path.
uint8_t TGridViewForm::Rebuild() {
    Infos.clear();
    SeriesList.Clear();
    infoOfSeries_.clear();
    ClearGridCells(*StringGridView);

    TSba_Chart* chart = GetChart();
    TSba_ChartData* data = chart ? chart->GetChartData() : nullptr;
    if (!data || data->NotReady) return 0;
    const uint8_t type = chart->GetChartType();
    if (type == kSchemaChart) return 0;
    CollectSeries(*data, type);
    // The layouts read Infos[0] without a test, so a missing first info ends the rebuild here with
    // the shared lists empty again.
    if (Infos.empty() || !Infos[0]) {
        Infos.clear();
        SeriesList.Clear();
        infoOfSeries_.clear();
        return 0;
    }
    if (type == kCorrelateChart)
        PairsLayout(*data);
    else if (type == kMultiDisplayChart)
        MeasurementTableLayout(*data);
    else if (Infos[0]->HasTimeAxis)
        ContinuousLayout(*data);
    else
        CategoryLayout(*data);
    return 0;
}

// Picks the infos the chart type uses and flattens their series into one list. Types 0, 1, 5 and 7
// use the first info, the multi-display type the second, and other types use them all.
void TGridViewForm::CollectSeries(TSba_ChartData& data, uint8_t chartType) {
    if (data.SeriesInfoCount() == 0) return;
    switch (chartType) {
    case 0:
    case 1:
    case 5:
    case 7:
        Infos.push_back(data.GetSeriesInfo(0));
        break;
    case kMultiDisplayChart:
        Infos.push_back(data.GetSeriesInfo(1));
        break;
    default:
        Infos = data.GetSeriesInfos();
        break;
    }
    if (Infos.empty() || !Infos[0]) return;
    for (size_t i = 0; i < Infos.size(); ++i) {
        // A missing info is skipped but keeps its place in Infos, so the indices stored in
        // infoOfSeries_ stay right.
        if (!Infos[i]) continue;
        for (int32_t s = 0; s < Infos[i]->SeriesCount(); ++s) {
            SeriesList.Add(Infos[i]->GetSeries(s));
            infoOfSeries_.push_back(static_cast<int32_t>(i));
        }
    }
}

// Needs c below SeriesList.Count(); there is no range check. The info is never null, because only
// infos that are present add series.
const TSba_SeriesInfo& TGridViewForm::InfoOf(int32_t c) const {
    return *Infos[static_cast<size_t>(infoOfSeries_[static_cast<size_t>(c)])];
}

// The index -1 asks for the name of the series itself; CategoryLayout passes a point index to get
// that point's name. With the graph name, a series "Hits" of graph "Web" becomes "Web:Hits", and
// standardized data adds its suffix.
std::string TGridViewForm::SeriesHeader(TSba_ChartData& data, int32_t c, bool withGraphName) const {
    const TSba_SeriesInfo& info = InfoOf(c);
    std::string header = info.GetSeriesName(*SeriesList.GetItem(c), -1);
    if (withGraphName) header = info.GraphName + ":" + header;
    if (data.IsStandardized()) header += " (standardized values)";
    return header;
}

// Merges all series onto one ascending x column. Each point first gets a row key, then the keys in
// use are sorted and made unique, and finally each value is written to the row of its key.
void TGridViewForm::ContinuousLayout(TSba_ChartData& data) {
    const int32_t seriesCount = SeriesList.Count();
    const int cols = seriesCount + 1;
    // The range starts inverted, so it stays inverted, and the table gets only its header, when no
    // info supplies a usable minimum and maximum.
    double minX = HUGE_VAL, maxX = -HUGE_VAL;
    for (const TSba_SeriesInfo* info : Infos) {
        if (!info) continue;
        minX = std::min(minX, static_cast<double>(info->MinX));
        maxX = std::max(maxX, static_cast<double>(info->MaxX));
    }
    const double g = data.GetGranularityValue();
    const bool absolute = data.IsAbsoluteTime();
    const int32_t start = absolute && data.GetResult() ? data.GetResult()->ScenarioStartTime : 0;
    const std::string format = data.GetTimeAxisFormat();
    if (auto* single = dynamic_cast<TSba_SingleChartData*>(&data)) {
        const TSba_FilterData* filter = single->GetFilter();
        // Start is 0 here, because the condition excludes absolute time. The steps are therefore
        // counted from zero instead of the first x: with granularity 4 and a minimum of 6 the rows
        // can be 0, 4, 8 rather than 6, 10, 14.
        if (minX != 0 && single->CompleteMissingValuesWithZeroes && !(filter && filter->HasContinuousDimension()) &&
            !absolute)
            minX = start;
    }

    std::vector<std::string> header(static_cast<size_t>(cols));
    if (absolute)
        header[0] = "Absolute Time";
    else if (data.Percentile) {
        header[0] = "Percent of Transactions";
        // Percentiles of rows that stand for several samples say so, as the graph's image does.
        auto* single = dynamic_cast<TSba_SingleChartData*>(&data);
        if (const std::string note = single && single->Data ? single->Data->PercentileNote() : std::string();
            !note.empty())
            header[0] += " (" + note + ")";
    }
    else {
        const std::string title = data.GetXAxisTitle();
        header[0] = title.find("Elapsed scenario time ") != std::string::npos ? std::string("Relative Time") : title;
    }
    const bool withGraphName = Infos.size() > 1;
    for (int32_t c = 0; c < seriesCount; ++c) header[static_cast<size_t>(c + 1)] = SeriesHeader(data, c, withGraphName);

    const bool timeBased = Infos[0]->TimeBasedX;
    const bool steps = std::isfinite(g) && g > 0;
    // With steps, t is in seconds and is converted to a date-time before formatting; without them
    // it is a distinct x of the series and is formatted as it is. Axes not based on time show two
    // decimals when the granularity is below 1.
    const auto xText = [&](double t) {
        if (timeBased) return FormatDateTime(format, steps ? ScenarioSecondsToDateTime(start, false, static_cast<float>(t)) : t);
        if (g < 1.0) return FloatToStrF(t, TFloatFormat::ffFixed, 15, 2);
        return FloatToStr(t);
    };

    // Each point's row key: its step, or with no usable granularity its distinct x; -1 outside
    // the table. Points without x steps (no usable range) leave the header alone.
    std::vector<std::vector<int64_t>> keys(static_cast<size_t>(seriesCount));
    std::vector<int64_t> rowKeys;  // the keys that get a value, ascending
    std::vector<double> xs;        // the distinct x without usable granularity
    const auto rowTime = [&](int64_t i) { return static_cast<double>(i) * g + minX; };
    if (!(maxX >= minX)) {
        // header only
    } else if (steps) {
        // The two extra steps make up for rounding down, so the last step lies at or beyond maxX.
        // For 0 to 10 by 4 the span 2.5 rounds to 2, giving 4 steps: 0, 4, 8 and 12. A span of
        // 9e15 or more is not converted to an integer but replaced by a very high limit.
        const double span = (maxX - minX) / g;
        const int64_t stepCount = span < 9e15 ? RoundHalfEven(span) + 2 : INT64_MAX / 2;
        for (int32_t c = 0; c < seriesCount; ++c) {
            const TSba_Series& series = *SeriesList.GetItem(c);
            const double* x = series.XValues();
            if (!x || !series.YValues()) continue;
            std::vector<int64_t>& k = keys[static_cast<size_t>(c)];
            k.resize(static_cast<size_t>(series.Count()));
            // The cursor only moves forward within a series, which suits ascending x. A point
            // whose x goes back stays on the step already reached.
            int64_t cursor = 0;
            for (int32_t p = 0; p < series.Count(); ++p) {
                const double px = x[p];
                // A point belongs to the first step not before it: with steps 0, 4, 8 an x of 5
                // goes to row 8 and an x of 4 to row 4. Steps are converted to date-times just as
                // xText does, so the comparison matches the label shown.
                if (timeBased)
                    cursor = NextRow(cursor, stepCount, [&](int64_t i) {
                        return px > ScenarioSecondsToDateTime(start, false, static_cast<float>(rowTime(i)));
                    });
                else {
                    // Both sides are cut to hundredths, so a tiny excess does not push a point to
                    // the next step: 4.003 still counts as 4.00.
                    const double hundredths = std::trunc(px * 100);
                    cursor = NextRow(cursor, stepCount,
                                     [&](int64_t i) { return hundredths > std::trunc(rowTime(i) * 100); });
                }
                k[static_cast<size_t>(p)] = cursor < stepCount ? cursor : -1;
                if (cursor < stepCount) rowKeys.push_back(cursor);
            }
        }
    } else {
        for (int32_t c = 0; c < seriesCount; ++c) {
            const TSba_Series& series = *SeriesList.GetItem(c);
            if (const double* v = series.XValues(); v && series.YValues()) xs.insert(xs.end(), v, v + series.Count());
        }
        // Without a usable granularity each distinct x becomes a row, and its index in the sorted
        // list is the key. Every x searched for below was put into this list first, so lower_bound
        // finds its own entry.
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        for (int32_t c = 0; c < seriesCount; ++c) {
            const TSba_Series& series = *SeriesList.GetItem(c);
            const double* x = series.XValues();
            if (!x || !series.YValues()) continue;
            std::vector<int64_t>& k = keys[static_cast<size_t>(c)];
            k.resize(static_cast<size_t>(series.Count()));
            for (int32_t p = 0; p < series.Count(); ++p)
                k[static_cast<size_t>(p)] = std::lower_bound(xs.begin(), xs.end(), x[p]) - xs.begin();
        }
        for (size_t i = 0; i < xs.size(); ++i) rowKeys.push_back(static_cast<int64_t>(i));
    }
    // Each series added its own run of keys, so the runs have to be merged, and steps shared by
    // several points or series reduced to one row. The searches below rely on this order.
    std::sort(rowKeys.begin(), rowKeys.end());
    rowKeys.erase(std::unique(rowKeys.begin(), rowKeys.end()), rowKeys.end());

    // Only the rows that get a value are made (the rebuild emptied every cell).
    TStringGrid& grid = *StringGridView;
    grid.SetColCount(cols);
    grid.SetRowCount(static_cast<int>(rowKeys.size()) + 1);
    for (int c = 0; c < cols; ++c) grid.SetCell(c, 0, std::move(header[static_cast<size_t>(c)]));
    // Row r + 1 belongs to rowKeys[r]; the shift by one leaves row 0 to the headers.
    for (size_t r = 0; r < rowKeys.size(); ++r)
        grid.SetCell(0, static_cast<int>(r + 1), xText(steps ? rowTime(rowKeys[r]) : xs[static_cast<size_t>(rowKeys[r])]));
    for (int32_t c = 0; c < seriesCount; ++c) {
        const std::vector<int64_t>& k = keys[static_cast<size_t>(c)];
        // This may be null, but such a series received no keys above, so the loop does not run and
        // y is not read.
        const double* y = SeriesList.GetItem(c)->YValues();
        size_t r = 0;  // keys of a series ascend: the row search goes on from the last one
        for (size_t p = 0; p < k.size(); ++p) {
            if (k[p] < 0) continue;
            // If a key lies below the current row, the search starts again from the top, since
            // lower_bound looks only from r onwards.
            if (r >= rowKeys.size() || rowKeys[r] > k[p]) r = 0;
            r = static_cast<size_t>(std::lower_bound(rowKeys.begin() + static_cast<std::ptrdiff_t>(r), rowKeys.end(), k[p]) -
                                    rowKeys.begin());
            // When several points of a series share a row, the last one stays. With steps of 4,
            // the points at 5 and 7 both go to row 8, which shows the value at 7.
            grid.SetCell(c + 1, static_cast<int>(r + 1), ValueText(y[p]));
        }
    }
    if (grid.RowCount() >= 2) grid.SetFixedRows(1);
}

// Rows appear in the order their x is first met, not sorted, and x values with the same KeyText
// share a row. For x of 5, 2, 5 in one series there are two rows, 5 and 2, and the first shows the
// later value.
void TGridViewForm::PairsLayout(TSba_ChartData& data) {
    const int32_t seriesCount = SeriesList.Count();
    const int cols = seriesCount + 1;
    // Starting with two rows keeps an empty value row below the header even when there are no
    // points, so the fixed header row can be set without a test.
    TTable table(2, std::vector<std::string>(static_cast<size_t>(cols)));
    table[0][0] = Infos[0]->GetAxisTitle(0);
    for (int32_t c = 0; c < seriesCount; ++c) table[0][static_cast<size_t>(c + 1)] = SeriesHeader(data, c, false);
    std::unordered_map<std::string, size_t> rowOf;
    for (int32_t c = 0; c < seriesCount; ++c) {
        const TSba_Series& series = *SeriesList.GetItem(c);
        const double* xs = series.XValues();
        const double* ys = series.YValues();
        if (!xs || !ys) continue;
        for (int32_t p = 0; p < series.Count(); ++p) {
            std::string x = KeyText(xs[p]);
            auto it = rowOf.find(x);
            if (it == rowOf.end()) {
                // Row 1 waits empty for the first x.
                if (!rowOf.empty()) table.emplace_back(static_cast<size_t>(cols));
                // The new or waiting row is always the last one: index 1 for the first x, 2 for
                // the second. The map is given x before the text is moved into the table.
                it = rowOf.emplace(x, table.size() - 1).first;
                table.back()[0] = std::move(x);
            }
            table[it->second][static_cast<size_t>(c + 1)] = ValueText(ys[p]);
        }
    }
    FillGrid(*StringGridView, cols, table);
    StringGridView->SetFixedRows(1);
}

// One row per category, with the number of rows taken from the first series. Longer series are cut
// to it, and shorter ones leave their remaining cells empty.
void TGridViewForm::CategoryLayout(TSba_ChartData& data) {
    const int32_t seriesCount = SeriesList.Count();
    const int cols = seriesCount + 1;
    const int32_t points = seriesCount > 0 ? SeriesList.GetItem(0)->Count() : 0;
    TTable table(static_cast<size_t>(points) + 1, std::vector<std::string>(static_cast<size_t>(cols)));
    table[0][0] = data.GetDataColumnTitle();
    for (int32_t c = 0; c < seriesCount; ++c) {
        const TSba_SeriesInfo& info = InfoOf(c);
        const TSba_Series& series = *SeriesList.GetItem(c);
        std::string header = info.GetSeriesName(series, -1);
        // A lone series takes the title of axis 1 as its header when there is one, in place of its
        // own name.
        if (seriesCount == 1 && !info.GetAxisTitle(1).empty()) header = info.GetAxisTitle(1);
        table[0][static_cast<size_t>(c + 1)] = header;
        const double* ys = series.YValues();
        const int32_t n = ys ? std::min(series.Count(), points) : 0;
        for (int32_t j = 0; j < n; ++j) {
            // Each series writes the name column for its own points, so where series overlap the
            // name from the last one stays.
            table[static_cast<size_t>(j + 1)][0] = info.GetSeriesName(series, j);
            table[static_cast<size_t>(j + 1)][static_cast<size_t>(c + 1)] = ValueText(ys[j]);
        }
    }
    FillGrid(*StringGridView, cols, table);
    if (StringGridView->RowCount() >= 2) StringGridView->SetFixedRows(1);
}

// Splits each measurement label into dimension columns, followed by one value column per series.
// When the data does not suit this layout, it returns and leaves the grid as Rebuild emptied it.
void TGridViewForm::MeasurementTableLayout(TSba_ChartData& data) {
    auto* multi = dynamic_cast<TSba_MultiDispData*>(&data);
    if (!multi || multi->GetGraphCount() < 2 || SeriesList.Count() == 0) return;
    const TSba_Series& first = *SeriesList.GetItem(0);
    const int32_t labels = first.Labels.Count();
    if (labels == 0) return;

    std::vector<std::vector<std::string>> values(static_cast<size_t>(labels));
    std::vector<std::string> dimensions;
    for (int32_t j = 0; j < labels; ++j) {
        TStringList pairs;
        multi->SplitMeasurementName(first.Labels[j], pairs, false, false);
        for (int32_t k = 0; k < pairs.Count(); ++k) {
            const std::string& pair = pairs[k];
            const size_t eq = pair.find('=');
            // Column titles come from the first label alone; later labels are matched by position,
            // not by name. A pair "Host=a" gives the title "Host" and the value "a", while text
            // without an equals sign becomes a title with an empty value.
            if (j == 0) dimensions.push_back(pair.substr(0, eq));
            values[static_cast<size_t>(j)].push_back(eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        }
    }
    const int32_t seriesCount = SeriesList.Count();
    const size_t dims = dimensions.size();
    const int cols = static_cast<int>(dims) + seriesCount;
    TTable table(static_cast<size_t>(labels) + 1, std::vector<std::string>(static_cast<size_t>(cols)));
    for (size_t d = 0; d < dims; ++d) table[0][d] = dimensions[d];
    for (int32_t c = 0; c < seriesCount; ++c) {
        const TSba_Series& series = *SeriesList.GetItem(c);
        table[0][dims + static_cast<size_t>(c)] = InfoOf(c).GetSeriesName(series, -1);
        const double* ys = series.YValues();
        const int32_t n = ys ? std::min(series.Count(), labels) : 0;
        for (int32_t j = 0; j < n; ++j) table[static_cast<size_t>(j + 1)][dims + static_cast<size_t>(c)] = ValueText(ys[j]);
    }
    for (int32_t j = 0; j < labels; ++j) {
        const auto& v = values[static_cast<size_t>(j)];
        // A label with more parts than the first loses the surplus, and one with fewer leaves its
        // last dimension cells empty.
        for (size_t d = 0; d < std::min(dims, v.size()); ++d) table[static_cast<size_t>(j + 1)][d] = v[d];
    }
    FillGrid(*StringGridView, cols, table);
    // At least one label is certain here, so the table has a row below the fixed header.
    StringGridView->SetFixedRows(1);
}

}  // namespace sba
