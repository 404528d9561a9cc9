// A single graph's rows become its series info: one forward pass over the graph table (two for a
// cross table) gives the series of the time layout (one per measurement key and value column), of
// the one-series and value-column category layouts, or of the cross table.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AdoDataSet.h"
#include "DataSource.h"
#include "Graphics.h"
#include "MsrsTree.h"
#include "NameOrder.h"
#include "Rounding.h"
#include "SbaChartData.h"
#include "SbaData.h"
#include "SbaDiscreteDimension.h"
#include "SbaFilter.h"
#include "SbaIdsDimension.h"
#include "SbaDriverTypes.h"
#include "SbaResult.h"
#include "SbaSingleChartData.h"
#include "SbaTexts.h"
#include "SbaTimeConv.h"
#include "TextUtils.h"

namespace sba {

namespace {

constexpr uint16_t kNoDataTextId = 65314;
constexpr uint16_t kInvalidSelectOrderTextId = 65307;
constexpr uint16_t kNoSqlTextId = 65302;
constexpr uint16_t kElapsedTimeTextId = 65462;
inline constexpr char kNoMoreValuesText[] = "Bug!! No more values are available";
inline constexpr char kTreePathIdColumn[] = "[Tree Path ID]";
// The empty mark of a cross-table cell.
constexpr double kEmptyCell = -2147483647.0;

// Relies on the numeric order of the role codes: everything below rsMinValue is a value column,
// everything from there on belongs to the value column before it.
bool IsValueRole(uint8_t role) { return role < rsMinValue; }

uint8_t RoleOf(const TSba_Data& data, int32_t position) { return data.SelectString.Data.GetResultSetCode(position); }

uint8_t AggModeOf(uint8_t aggregate) {
    switch (aggregate) {
    case agNone: return aggNone;
    case agSum: return aggSum;
    case agAvg: return aggAverage;
    case agCountG: return aggCountPerGranularity;
    case agSumG: return aggSumPerGranularity;
    default: return aggOther;
    }
}

// Whatever happens while the rows are read, the record set is released and the graph table closed
// at the end.
class TGraphTableScope {
public:
    // Recordset is what BuildCategorySeries, AddRowValues and ColumnText read the current row
    // from, so they work only while a scope like this one is alive.
    TGraphTableScope(TSba_SingleChartData& chart, TAdoDataSet& table, TDataSource& recordset)
        : chart_(chart), table_(table) {
        recordset.SetDataSet(&table_);
        chart_.Recordset = &recordset;
    }
    ~TGraphTableScope() {
        // The pointer is cleared first, so it is gone even if closing fails. The exception from
        // Close must not leave the destructor, since that would end the program.
        chart_.Recordset = nullptr;
        try {
            table_.Close();
        } catch (...) {
            // A table that cannot be closed is left to the next open.
        }
    }
    // A copy would close the table and clear Recordset while the first scope is still reading.
    TGraphTableScope(const TGraphTableScope&) = delete;
    TGraphTableScope& operator=(const TGraphTableScope&) = delete;

private:
    TSba_SingleChartData& chart_;
    TAdoDataSet& table_;
};

// A build that fails frees the series of its working list that the info has not taken yet.
class TUnownedSeriesGuard {
public:
    TUnownedSeriesGuard(const TSba_SeriesList& list, const TSba_SeriesInfo& info) : list_(list), info_(info) {}
    // On a normal exit nothing is deleted, as the info has taken the series by then. After an
    // exception, series already in the info are skipped, because deleting them here too would free
    // them twice. The guard must be declared after the list and the info, so that both still exist
    // when it runs.
    ~TUnownedSeriesGuard() {
        if (std::uncaught_exceptions() == exceptions_) return;
        for (int32_t i = 0; i < list_.Count(); ++i)
            if (TSba_Series* series = list_.GetItem(i); series && info_.IndexOfSeries(series) < 0) delete series;
    }
    TUnownedSeriesGuard(const TUnownedSeriesGuard&) = delete;
    TUnownedSeriesGuard& operator=(const TUnownedSeriesGuard&) = delete;

private:
    const TSba_SeriesList& list_;
    const TSba_SeriesInfo& info_;
    // The count is remembered instead of a yes or no, so a build started while another exception
    // is already unwinding isn't mistaken for a failed one.
    const int exceptions_ = std::uncaught_exceptions();
};

// One value column's cells of a row: its y, then its aggregate columns with their roles, in the
// order AddRowValues reads them.
struct TValueColumnCells {
    int32_t Y = 0;
    std::vector<std::pair<int32_t, uint8_t>> Aggregates;
};

// An aggregate cell of a row into the series' last point, or into its running sums.
void AddAggregateValue(TSba_Series& series, uint8_t role, double v) {
    // Minimum and maximum are set, while squares and counts are added. The callers pass only roles
    // from rsMinValue to rsDescribeId, so the default branch receives the describe id, which
    // applies to the series and not to a point.
    switch (role) {
    case rsMinValue: series.SetLastMin(v); break;
    case rsMaxValue: series.SetLastMax(v); break;
    case rsSumSquaresValue: series.AddLastSumSq(v); break;
    case rsCountValue: series.AddLastCount(v); break;
    default: series.DescriptionId = static_cast<int32_t>(v); break;
    }
}

// The rows of the time layout after each key's first one, kept per key in chunks of rows until
// the series takes them: at once when the key's run ends with a chunk or more, or when the pass
// ends. So a thousand series growing side by side are written a chunk of rows at a time instead of
// a row at a time, and taken chunks are used again. Chunks are small: rows that cycle through the
// keys keep one chunk per key, all of it fresh memory, whose first touch is dear.
class TPendingTimeRows {
public:
    static constexpr size_t kRowsPerChunk = 32;

    explicit TPendingTimeRows(size_t width) : width_(width) {}

    // Room for one more row of Key: Width doubles, x first.
    double* Add(size_t key) {
        // Keys are small consecutive numbers, so they index the vector directly and it grows to
        // the highest one seen.
        if (key >= keys_.size()) keys_.resize(key + 1);
        TKeyRows& rows = keys_[key];
        // The slot is the row's place within its chunk. With 32 rows per chunk and a width of 3,
        // the 33rd row has slot 0 and opens a new chunk, and the 34th has slot 1 and starts 3
        // doubles in.
        const size_t slot = rows.Count % kRowsPerChunk;
        if (slot == 0) {
            if (free_.empty()) {
                rows.Chunks.push_back(Take(kRowsPerChunk * width_));
            } else {
                rows.Chunks.push_back(free_.back());
                free_.pop_back();
            }
        }
        // Counted only after its chunk is in place, so a failed allocation leaves the count and
        // the chunks in agreement.
        ++rows.Count;
        // The room is uninitialized, so the caller must write all width doubles. The address stays
        // good until the key is released, since chunks don't move when the vectors grow.
        return rows.Chunks.back() + slot * width_;
    }
    size_t Count(size_t key) const { return key < keys_.size() ? keys_[key].Count : 0; }
    // Row R (0 .. Count - 1) of Key.
    const double* Row(size_t key, size_t r) const {
        // Row 40 with a width of 3 lies in chunk 1 at offset 8 * 3 = 24.
        return keys_[key].Chunks[r / kRowsPerChunk] + (r % kRowsPerChunk) * width_;
    }
    // Key's rows were taken: its chunks serve the next rows.
    void Release(size_t key) {
        // Only pointers change hands here; the memory stays allocated and the next key that needs
        // a chunk gets it. Rows of this key obtained earlier must not be read any more.
        if (key >= keys_.size()) return;
        TKeyRows& rows = keys_[key];
        free_.insert(free_.end(), rows.Chunks.begin(), rows.Chunks.end());
        rows.Chunks.clear();
        rows.Count = 0;
    }

private:
    struct TKeyRows {
        size_t Count = 0;
        std::vector<double*> Chunks;
    };

    // Uninitialized room of its own for one chunk.
    double* Take(size_t n) { return blocks_.emplace_back(new double[n]).get(); }

    size_t width_;
    std::vector<TKeyRows> keys_;
    std::vector<double*> free_;
    // Owns every chunk. The lists in keys_ and free_ only point into these blocks, and a chunk is
    // in one of them at a time.
    std::vector<std::unique_ptr<double[]>> blocks_;
};

// The texts joined with ":".
std::string JoinTexts(const std::vector<std::string>& texts) {
    // Empty texts keep their place: "a", "" and "b" give "a::b". No texts give an empty string.
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += ':';
        joined += texts[i];
    }
    return joined;
}

// Series by the group-by values they stand for, part by part (NameOrder.h).
bool KeyLess(const TSba_Series& a, const TSba_Series& b) {
    // The first differing part decides. If all common parts are equal, the shorter key comes
    // first, so "a" precedes "a", "b".
    const size_t n = std::min(a.NameParts.size(), b.NameParts.size());
    for (size_t i = 0; i < n; ++i)
        if (const int c = CompareNames(a.NameParts[i].AsString(), b.NameParts[i].AsString()); c != 0) return c < 0;
    return a.NameParts.size() < b.NameParts.size();
}

// The places of the list's series in the order of their keys: the order in which legends, images
// and spreadsheets list them, whatever order the database gave; the series of one key (one per
// value column) keep the columns' order.
std::vector<int32_t> NameOrderOf(const TSba_SeriesList& list) {
    // Places are sorted instead of the series themselves, so the list isn't touched. The sort has
    // to be stable: series of one key compare equal and would otherwise lose the order of their
    // value columns.
    std::vector<int32_t> order(static_cast<size_t>(list.Count()));
    for (int32_t i = 0; i < list.Count(); ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return KeyLess(*list.GetItem(a), *list.GetItem(b)); });
    return order;
}

}  // namespace

// ---- The builder

TSba_SeriesInfo* TSba_SingleChartData::BuildSeriesInfo() {
    // Brings the graph table up to date, sets up the info's names and dimensions, then reads the
    // rows through the time layout or BuildCategorySeries. The caller owns the returned info.
    // NotReady is checked again further down because either Build can end without data.
    if (NotReady) throw ESba_NoDataException(LoadSbaText(kNoDataTextId));
    TAdoDataSet& table = DataSource().Driver().GraphTable;
    if (Modified || !table.Active()) Build();
    // A table whose columns don't fit the current select list and group-bys would be read at wrong
    // positions, so it is dropped and built once more.
    if (!ResultTableMatches()) {
        DropData();
        Build();
    }
    if (NotReady) throw ESba_NoDataException(LoadSbaText(kNoDataTextId));
    if (!table.Active()) table.Open();  // Build leaves its rows in the kept table, closed

    // Needs the open table. It is declared before the info and the working lists, so it is
    // destroyed last and the table stays open while they are cleaned up.
    const TGraphTableScope scope(*this, table, DataSource().Driver().MainResultSetDataSource);
    InitTimeZoneCache();
    const int32_t startTime = AbsoluteTime && Result ? Result->ScenarioStartTime : 0;
    // These three counts fix the column positions: select columns first, then granularity, then
    // group-bys. With s = 3, g = 1 and b = 2, x is column 3 and the group-bys are columns 4 and 5.
    const int32_t s = DataSource().GetSelectCount();
    const int32_t g = DataSource().Granularity.Data.Count();
    const std::unique_ptr<TStringList> groupBy = GetGroupByList(true);
    const int32_t b = groupBy->Count();
    const int32_t fieldCount = table.FieldCount();

    // Held by a smart pointer until the very end, so an exception anywhere in the build frees it.
    auto info = std::make_unique<TSba_SeriesInfo>();
    info->TimeBasedX = TimeBasedXAxis;
    info->StdMonitor = StdMonitor;
    info->GraphName = Title;
    info->SetMonitorType(TemplateTitle);
    if (StdMonitor) info->NamePartCount = b;

    const int32_t firstGroupColumn = s + g;
    int32_t valueColumns = 0;
    for (int32_t i = 0; i < s; ++i)
        if (IsValueRole(RoleOf(DataSource(), i))) ++valueColumns;
    const bool multiValue = valueColumns > 1;
    // These are members that outlive a build, so they are reset before the group-bys are examined.
    // A column left from an earlier list would make ValueText translate the wrong values.
    TreePathIdColumn = -1;
    SqlIdColumn = -1;
    ColumnDimensions.assign(static_cast<size_t>(std::max(fieldCount, 0)), nullptr);
    int32_t id = kNoMeasurementId;
    int32_t descriptionId = kNoDescriptionId;
    info->SingleValueDimensions.Clear();
    for (int32_t i = 0; i < b; ++i) {
        const std::string& name = (*groupBy)[i];
        info->AddDimensionName(name);
        // Recognized by the expanded column rather than by the group-by's display name.
        if (DataSource().ExpandMacros("@" + name + "@") == kTreePathIdColumn) {
            TreePathIdColumn = firstGroupColumn + i;
            info->TreePathIdIndex = i;
        }
        TSba_Dimension* d = DataSource().Metadata.FindAnyDimension(name);
        auto* ids = dynamic_cast<TSba_IdsDimension*>(d);
        const int32_t column = firstGroupColumn + i;
        // Tree dimensions are left out here, so their values don't go through the id translation
        // of ColumnDimensions in ValueText. The bound keeps the index inside the array, which has
        // one entry per table field.
        if (ids && !ids->IsTree() && column < fieldCount) {
            ColumnDimensions[static_cast<size_t>(column)] = ids;
            ids->CheckVals();
            if (ids->Dimension == "SQL ID" || ids->Dimension == "Extend ID") {
                SqlIdColumn = column;
                info->DescriptionIndex = i;
            }
        }
        if (!d) continue;
        // A dimension is single valued if the metadata knows just one value for it, or if a filter
        // picks exactly one. A negated filter with one value excludes it and leaves the others, so
        // it doesn't count. The continue prevents a name from being added twice.
        if (d->GetCount() == 1) {
            info->SingleValueDimensions.Add(name);
            continue;
        }
        const TSba_Dimension* f = DataSource().Filter.Basic.FindDimension(name);
        if (!f) f = DataSource().Filter.Additional.FindDimension(name);
        if (f && f->GetCount() == 1 && !f->Negated) info->SingleValueDimensions.Add(name);
    }

    info->SetAxisTitle(1, YAxisTitle.empty() ? Title : YAxisTitle);
    if (TimeBasedXAxis) {
        std::string format = GetTimeAxisFormat();
        // The time format writes minutes as "nn", and the axis title shows them as "mm":
        // "hh:nn:ss" becomes "hh:mm:ss".
        if (const size_t p = format.find("nn"); p != std::string::npos) format.replace(p, 2, "mm");
        XAxisTitle = LoadSbaText(kElapsedTimeTextId) + format;
    }

    const TDisplayType displayType = DefaultDisplayOptions.DisplayType;
    // Without a granularity there is no x column in the table, so the rows are categories.
    if (g < 1) {
        BuildCategorySeries(*info);
    } else {
        // The time layout: one series per measurement key and value column, in order of first
        // appearance. A row of the previous row's key costs one comparison, and so does a row of the
        // key that followed the previous key the last time (rows ordered by time cycle through the
        // keys); another key is looked up.
        TSba_SeriesList list(false);
        // Declared right after the list, so any exception from here on frees the series the info
        // hasn't received yet.
        const TUnownedSeriesGuard unowned(list, *info);
        // A key's number k is its place in keys and following and its value in keyIndex. Its
        // series lie together in the list, at k * valueColumns + v: with two value columns, key 3
        // has the series 6 and 7. New keys must extend all of these together.
        std::vector<std::string> keys;
        std::vector<int32_t> following;  // by key: the key of the row after its last row, or -1
        std::unordered_map<std::string, int32_t> keyIndex;
        TArrayOfVars parts(static_cast<size_t>(b));
        std::string key;
        int32_t previous = -1;
        std::vector<TValueColumnCells> cells;
        size_t width = 1;
        std::unique_ptr<TPendingTimeRows> pending;
        // Key's kept rows into its series, in row order after the points they have.
        auto takeRows = [&](size_t k) {
            // Zero covers keys that had only one row, as the first row goes straight into the
            // series.
            const size_t n = pending->Count(k);
            if (n == 0) return;
            for (int32_t v = 0; v < valueColumns; ++v) {
                TSba_Series& series = *list.GetItem(static_cast<int32_t>(k) * valueColumns + v);
                // Room is made once for the whole batch: one point present and 32 rows waiting ask
                // for a capacity of 33, if the start index is 0.
                const int32_t needed = series.StartIndex() + series.Count() + static_cast<int32_t>(n);
                if (needed > series.Capacity()) series.SetCapacity(needed);
            }
            for (size_t r = 0; r < n; ++r) {
                const double* row = pending->Row(k, r);
                // The row is unpacked in the order it was packed below: x, then for each value
                // column its y and its aggregates. Both loops must change together.
                const double rowX = *row++;
                for (int32_t v = 0; v < valueColumns; ++v) {
                    TSba_Series& series = *list.GetItem(static_cast<int32_t>(k) * valueColumns + v);
                    series.AddValue(rowX, *row++);
                    for (const auto& aggregate : cells[static_cast<size_t>(v)].Aggregates)
                        AddAggregateValue(series, aggregate.second, *row++);
                }
            }
            pending->Release(k);
        };
        // The table is put on its first row before the field references are taken; they are then
        // read again for each row while the cursor moves.
        table.First();
        const TAdoField& xField = table.Fields(s);
        std::vector<const TAdoField*> groupFields;
        for (int32_t c = 0; c < b; ++c) groupFields.push_back(&table.Fields(firstGroupColumn + c));
        // The range starts from the first row, because starting from the members' old contents
        // would let an earlier build widen it.
        if (!table.Eof()) MinX = MaxX = static_cast<float>(xField.AsFloat());
        for (; !table.Eof(); table.Next()) {
            double x = xField.AsFloat();
            // The range is taken before the conversion below, so MinX and MaxX stay in the table's
            // own x values even when the points get date times.
            MinX = std::min(MinX, static_cast<float>(x));
            MaxX = std::max(MaxX, static_cast<float>(x));
            if (TimeBasedXAxis) x = ScenarioSecondsToDateTimeCached(startTime, false, static_cast<float>(x));
            key.clear();
            // The key is made from the plain field texts. The costlier translation by ValueText is
            // done only once, when a key is new.
            for (int32_t c = 0; c < b; ++c) {
                if (c > 0) key += ':';
                groupFields[static_cast<size_t>(c)]->AppendString(key);
            }
            int32_t k = -1;
            // With rows A, B, C, A, B, C, following learns A to B and B to C in the first round.
            // The return from C to A needs one lookup, and from then on each row is found by
            // comparison.
            if (previous >= 0) {
                const int32_t after = following[static_cast<size_t>(previous)];
                if (keys[static_cast<size_t>(previous)] == key) {
                    k = previous;
                } else if (after >= 0 && keys[static_cast<size_t>(after)] == key) {
                    k = after;
                }
            }
            if (k < 0)
                if (const auto it = keyIndex.find(key); it != keyIndex.end()) k = it->second;
            int32_t column = 0;
            // The first row of a key creates its series and goes through AddRowValues, which also
            // checks the order of the select columns. Later rows skip that and are only set aside.
            if (k < 0) {
                const Variant xValue(x);
                // The number is taken before the key is appended, so it equals the key's place in
                // the vectors.
                k = static_cast<int32_t>(keys.size());
                keys.push_back(key);
                following.push_back(-1);
                keyIndex.emplace(key, k);
                // The untranslated values become the series' NameParts, which NameOrderOf later
                // sorts by, while the translated texts form the visible name.
                for (int32_t c = 0; c < b; ++c) parts[static_cast<size_t>(c)] = groupFields[static_cast<size_t>(c)]->Value();
                std::string baseName, text;
                for (int32_t c = 0; c < b; ++c) {
                    ValueText(parts[static_cast<size_t>(c)], firstGroupColumn + c, text);
                    if (c > 0) baseName += ':';
                    baseName += text;
                }
                if (TreePathIdColumn >= 0) id = table.Fields(TreePathIdColumn).Value().AsInt();
                if (SqlIdColumn >= 0) descriptionId = table.Fields(SqlIdColumn).Value().AsInt();
                // Happens when there is no group-by, or when a single group-by value is empty.
                if (baseName.empty()) baseName = "All";
                // AddRowValues moves column past the value column and its statistics, so each turn
                // of this loop starts at the next value column.
                for (int32_t v = 0; v < valueColumns; ++v) {
                    std::unique_ptr<TSba_Series> series = CreateSeries(displayType);
                    TSba_Series& added = *series;
                    // The list holds the series from here on; the reference remains valid because
                    // only the pointer is handed over.
                    list.Add(series.release());
                    std::string name = baseName;
                    std::string columnName;
                    if (multiValue) {
                        if (column >= s) throw Exception(kNoMoreValuesText);
                        DataSource().GetSelectColumnName(column, columnName);
                        name = JoinName(columnName, name);
                    }
                    InitSeries(added, descriptionId, id, s, column, columnName, parts, name);
                    // With a numeric x the label arguments are ignored, so neutral ones are
                    // passed. The ids were already given to the series by InitSeries.
                    AddRowValues(xValue, {}, kNoDescriptionId, kNoMeasurementId, added, s, column, true, clDefault, "");
                }
                if (!pending) {
                    // The cells AddRowValues read for the first key, which hold for every row.
                    int32_t c = 0;
                    // Select roles value, minimum, maximum, value, count give two entries: y in
                    // column 0 with aggregates 1 and 2, and y in column 3 with aggregate 4. The
                    // stop condition is the same as in AddRowValues, so later rows are read like
                    // the first.
                    for (int32_t v = 0; v < valueColumns; ++v) {
                        TValueColumnCells& value = cells.emplace_back();
                        value.Y = c++;
                        for (; c < s; ++c) {
                            const uint8_t role = RoleOf(DataSource(), c);
                            if (role < rsMinValue || role > rsDescribeId) break;
                            value.Aggregates.emplace_back(c, role);
                        }
                    }
                    // Starts at 1 for x. The example above, with two and one aggregates, needs 1 +
                    // 3 + 2 = 6 doubles per row.
                    for (const TValueColumnCells& value : cells) width += 1 + value.Aggregates.size();
                    pending = std::make_unique<TPendingTimeRows>(width);
                }
            } else {
                // Pending exists here: a known key means that an earlier row took the other branch
                // and created it.
                double* row = pending->Add(static_cast<size_t>(k));
                *row++ = x;
                for (const TValueColumnCells& value : cells) {
                    *row++ = table.Fields(value.Y).AsFloat();
                    for (const auto& [c, role] : value.Aggregates) *row++ = table.Fields(c).AsFloat();
                }
            }
            // The link to the next key is recorded at each change of key. A run that has collected
            // 32 rows or more is moved into its series at that point; shorter ones wait, so keys
            // that alternate row by row aren't written one point at a time.
            if (previous >= 0 && previous != k) {
                following[static_cast<size_t>(previous)] = k;
                if (pending->Count(static_cast<size_t>(previous)) >= TPendingTimeRows::kRowsPerChunk)
                    takeRows(static_cast<size_t>(previous));
            }
            previous = k;
        }
        // Takes what is still waiting, including the last key's run, which no change of key ended.
        // Pending is null if the table had no rows.
        for (size_t k = 0; pending && k < keys.size(); ++k) takeRows(k);
        // Set before FinishTimeSeries, which may replace both with the range it fills with zeroes.
        info->MinX = MinX;
        info->MaxX = MaxX;
        info->SetAxisTitle(0, XAxisTitle);
        FinishTimeSeries(*info, list, displayType);
        info->Layout = kTimeLayout;
    }
    // These three must be set before the division below, which copies HasTimeAxis and
    // DisplayOptions from this info.
    info->HasTimeAxis = g >= 1;
    info->DisplayOptions = DefaultDisplayOptions;
    info->AbsoluteTime = AbsoluteTime;
    // The division returns a new info; the one built here only serves as its input and is freed on
    // return.
    if (DependentGraph) return BuildCountDividedSeriesInfo(*info).release();
    return info.release();
}

// Divides this graph's series by the counts of the graph it depends on, then gives the new info
// the descriptive fields of the undivided one. The dependent graph builds its counts with its own
// default display options, and they are not freed here.
std::unique_ptr<TSba_SeriesInfo> TSba_SingleChartData::BuildCountDividedSeriesInfo(const TSba_SeriesInfo& info) {
    TDisplayOptions countOptions;
    DependentGraph->GetDefaultDisplayOptions(countOptions);
    const TSba_SeriesInfo* counts = DependentGraph->UpdateSeriesInfo(countOptions);
    std::unique_ptr<TStringList> columns;
    // The column names are handed over only when there are several value columns. With one, a null
    // list is passed.
    if (ValueColumnCount() >= 2) {
        columns = std::make_unique<TStringList>();
        for (int32_t i = 0; i < DataSource().GetSelectCount(); ++i) {
            if (!IsValueRole(RoleOf(DataSource(), i))) continue;
            std::string name;
            DataSource().GetSelectColumnName(i, name);
            columns->Add(name);
        }
    }
    // Upper case makes the table comparison below independent of how the name is written.
    const std::string table = UpperCase(DependentGraph->DataSource().MainFactTableName);
    int32_t tableKind = -1;
    if (table == "EVENT_METER") tableKind = 0;
    else if (table == "BREAKDOWN_METER") tableKind = 1;
    else if (table == "J2EETBD_METER" || table == "J2EETBD_NET_METER") tableKind = 2;
    std::string eventType;
    const TSba_Dimension* d = DependentGraph->DataSource().Filter.Basic.FindDimension("Event Type");
    // The cast also covers a missing filter, since null stays null. Only the first value of a
    // discrete filter is used; in all other cases the event type stays empty.
    if (dynamic_cast<const TSba_DiscreteDimension*>(d) && d->GetCount() > 0) d->GetValueText(0, eventType);

    std::unique_ptr<TSba_SeriesInfo> result =
        info.DivideByCounts(*counts, columns.get(), eventType, static_cast<uint8_t>(tableKind));
    // DivideByCounts returns a separate info, so the axis flags, titles, dimension names and id
    // positions are copied here. A new field that BuildSeriesInfo sets may need to be added to
    // this list too.
    result->TimeBasedX = info.TimeBasedX;
    result->StdMonitor = info.StdMonitor;
    result->HasTimeAxis = info.HasTimeAxis;
    result->DisplayOptions = info.DisplayOptions;
    result->SetAxisTitle(1, info.GetAxisTitle(1));
    for (int32_t i = 0; i < info.DimensionCount(); ++i) result->AddDimensionName(info.GetDimensionNames()[i]);
    result->SingleValueDimensions.Assign(info.SingleValueDimensions);
    result->TreePathIdIndex = info.TreePathIdIndex;
    result->DescriptionIndex = info.DescriptionIndex;
    result->Layout = -1;
    result->AbsoluteTime = false;
    result->GraphName = Title;
    result->SetMonitorType(TemplateTitle);
    if (StdMonitor) result->NamePartCount = DataSource().GroupBy.Basic.Count() + DataSource().GroupBy.Additional.Count();
    result->SetAxisTitle(0, LoadSbaText(kElapsedTimeTextId) + ReplaceAll(GetTimeAxisFormat(), "nn", "mm"));
    return result;
}

// Compares only the number of columns: 5 select columns, 1 granularity and 2 group-bys expect 8
// fields. A chart without data counts as matching, as there is nothing to compare and the caller
// reports the missing data itself.
bool TSba_SingleChartData::ResultTableMatches() {
    if (NotReady) return true;
    TAdoDataSet& table = DataSource().Driver().GraphTable;
    // The table stays open afterwards, which is why BuildSeriesInfo tests Active again before it
    // opens it.
    if (!table.Active()) table.Open();
    const int32_t expected = DataSource().GetSelectCount() + DataSource().Granularity.Data.Count() +
                             DataSource().GroupBy.Basic.Count() + DataSource().GroupBy.Additional.Count();
    return table.FieldCount() == expected;
}

// Fills gaps where asked, sorts each series and hands them to the info in name order. Zeroes take
// precedence over interpolation when both are switched on.
void TSba_SingleChartData::FinishTimeSeries(TSba_SeriesInfo& info, TSba_SeriesList& list, TDisplayType displayType) {
    // This sets the member itself, so it stays on after this build.
    if (displayType == sbArea && Stacked && ForceCompleteValsOnArea) CompleteMissingValues = true;
    double from = 0, to = 0;
    ClipToResultsRange(from, to);
    const bool severalResults = Result && Result->SessionHasSeveralResults();
    for (const int32_t i : NameOrderOf(list)) {
        TSba_Series& series = *list.GetItem(i);
        if (CompleteMissingValuesWithZeroes) {
            double seriesFrom = from, seriesTo = to;
            // When the session has several results, a series is filled only where its own result
            // ran. A result from 100 to 400 inside a range of 0 to 300 gets zeroes from 100 to
            // 300, provided 100 is already aligned to the granularity.
            if (severalResults) {
                if (TSba_Result* r = GetSeriesResult(info, series)) {
                    int32_t resultFrom = 0, resultTo = 0;
                    r->GetTimeRange(resultFrom, resultTo);
                    AlignToGranularity(resultFrom);
                    seriesFrom = std::max<double>(resultFrom, from);
                    seriesTo = std::min<double>(resultTo, to);
                }
            }
            if (!AbsoluteTime) {
                info.MinX = static_cast<float>(seriesFrom);
                info.MaxX = static_cast<float>(seriesTo);
            }
            CompleteWithZeroes(series, AbsoluteTime, seriesFrom, seriesTo, from, to);
        } else if (CompleteMissingValues) {
            CompleteByInterpolation(series, AbsoluteTime, from, to);
        }
        // Filling can add points out of order, so sorting comes after it and before the info
        // receives the series.
        series.SortByX();
        info.AddSeries(&series);
    }
}

// ---- Category layouts

void TSba_SingleChartData::BuildCategorySeries(TSba_SeriesInfo& info) {
    // Picks one of three layouts: one series for a pie or for one group-by with one value column,
    // one series per value column when there are several, and otherwise the cross table. It reads
    // through Recordset, so the caller's table scope must exist.
    TAdoDataSet& table = *Recordset->DataSet();
    TSba_SeriesList list(false);
    const TUnownedSeriesGuard unowned(list, info);
    const int32_t s = DataSource().GetSelectCount();
    const int32_t f = table.FieldCount();
    const std::unique_ptr<TStringList> groupBy = GetGroupByList(true);
    const int32_t b = groupBy->Count();
    int32_t id = kNoMeasurementId;
    int32_t descriptionId = kNoDescriptionId;
    // The caller has already filled this list. It is made anew, and here only filters decide, not
    // the number of values the metadata knows.
    info.SingleValueDimensions.Clear();
    for (int32_t i = 0; i < b; ++i) {
        const std::string& name = (*groupBy)[i];
        // There is no granularity column in these layouts, so the group-bys follow the select
        // columns directly: with s = 2 the first one is column 2.
        const int32_t column = s + i;
        if (DataSource().ExpandMacros("@" + name + "@") == kTreePathIdColumn) {
            TreePathIdColumn = column;
            info.TreePathIdIndex = i;
        }
        if (column < static_cast<int32_t>(ColumnDimensions.size())) ColumnDimensions[static_cast<size_t>(column)] = nullptr;
        auto* ids = dynamic_cast<TSba_IdsDimension*>(DataSource().Metadata.FindAnyDimension(name));
        if (ids && !ids->IsTree() && column < static_cast<int32_t>(ColumnDimensions.size())) {
            ColumnDimensions[static_cast<size_t>(column)] = ids;
            ids->CheckVals();
            if (ids->Dimension == "SQL ID" || ids->Dimension == "Extend ID") {
                SqlIdColumn = column;
                info.DescriptionIndex = i;
            }
        }
        const TSba_Dimension* filter = DataSource().Filter.Basic.FindDimension(name);
        if (!filter) filter = DataSource().Filter.Additional.FindDimension(name);
        if (filter && filter->GetCount() == 1 && !filter->Negated) info.SingleValueDimensions.Add(name);
    }
    int32_t valueColumns = 0;
    for (int32_t i = 0; i < s; ++i)
        if (IsValueRole(RoleOf(DataSource(), i))) ++valueColumns;
    const TDisplayType displayType = DefaultDisplayOptions.DisplayType;

    // The label, name parts and ids of the current row.
    std::vector<std::string> texts;
    TArrayOfVars parts;
    auto readRow = [&](std::string& label) {
        // Both arrays are indexed from the first group-by column, so table column c belongs to
        // place c - s. The max keeps a table with fewer columns than s from giving a negative
        // size.
        texts.assign(static_cast<size_t>(std::max(f - s, 0)), std::string());
        parts.assign(texts.size(), Variant());
        for (int32_t c = s; c < f; ++c) {
            parts[static_cast<size_t>(c - s)] = table.Fields(c).Value();
            ValueText(parts[static_cast<size_t>(c - s)], c, texts[static_cast<size_t>(c - s)]);
        }
        label = JoinTexts(texts);
        // The ids come from the raw column values, because the texts may already be translated
        // into paths or names.
        if (TreePathIdColumn >= 0) id = table.Fields(TreePathIdColumn).Value().AsInt();
        if (SqlIdColumn >= 0) descriptionId = table.Fields(SqlIdColumn).Value().AsInt();
    };

    // A pie comes here even with several value columns or group-bys. It shows only the first value
    // column, as column starts at 0 for every row, and its labels join all group-by values, for
    // example "Login:Server1".
    if ((b == 1 && valueColumns == 1) || displayType == sbPie) {
        std::unique_ptr<TSba_Series> owned = CreateSeries(displayType);
        TSba_Series& series = *owned;
        list.Add(owned.release());
        std::string first;
        if (DataSource().GroupBy.Basic.Count() > 0) DataSource().GroupBy.Basic.GetItem(0, first);
        InitSeries(series, kNoDescriptionId, kNoMeasurementId, s, 0, "", {}, first);
        info.SeriesDimensions.Assign(*groupBy);
        info.PointDimensions.Assign(*groupBy);
        std::string label;
        for (table.First(); !table.Eof(); table.Next()) {
            readRow(label);
            int32_t column = 0;
            AddRowValues(Variant(label), parts, descriptionId, id, series, s, column, false, clDefault, "");
        }
        series.HasValueFlags = true;
        info.Layout = kCategoryLayout;
    } else if (valueColumns > 1) {
        info.PointDimensions.Clear();
        info.SeriesDimensions.Assign(*groupBy);
        int32_t column = 0;
        // Finds each value column and skips the statistics between them: for the roles value,
        // minimum, value the series belong to columns 0 and 2.
        for (int32_t v = 0; v < valueColumns; ++v) {
            while (column < s && !IsValueRole(RoleOf(DataSource(), column))) ++column;
            if (column >= s) throw Exception(kNoMoreValuesText);
            std::unique_ptr<TSba_Series> owned = CreateSeries(displayType);
            InitSeries(*owned, kNoDescriptionId, kNoMeasurementId, s, column, "", {},
                       DataSource().SelectString.Data.GetAlias(column));
            list.Add(owned.release());
            ++column;
        }
        std::string label;
        for (table.First(); !table.Eof(); table.Next()) {
            readRow(label);
            // Set back once per row, not per series. Each AddRowValues call leaves it on the next
            // value column, which belongs to the next series in the list.
            column = 0;
            for (int32_t i = 0; i < list.Count(); ++i)
                AddRowValues(Variant(label), parts, descriptionId, id, *list.GetItem(i), s, column, false, clDefault, "");
        }
        info.Layout = kCategoryLayout;
    } else {
        // The cross table: the first group-by gives the categories, the others the series.
        // A single value needs a granularity or a group-by to spread it over points.
        if (b == 0) throw EIniDataMissingException("Granularity or group-by");
        info.PointDimensions.Clear();
        info.SeriesDimensions.Clear();
        if (b > 0) info.PointDimensions.Add((*groupBy)[0]);
        for (int32_t i = 1; i < b; ++i) info.SeriesDimensions.Add((*groupBy)[i]);
        // The series names are made of the other group-bys' values, so the category dimension
        // leaves the names' dimensions.
        if (info.DimensionCount() > 0) info.DeleteDimensionName(0);

        // Maps a joined key to the series' place in the list. The first pass only finds the
        // series, so that the second knows how many cells each category needs.
        std::unordered_map<std::string, int32_t> seriesOf;
        std::vector<std::string> keyTexts;
        std::string key, text;
        for (table.First(); !table.Eof(); table.Next()) {
            keyTexts.clear();
            for (int32_t c = s + 1; c < f; ++c) {
                ColumnText(c, text);
                keyTexts.push_back(text);
            }
            key = JoinTexts(keyTexts);
            // Column s holds the category, so its id belongs to the points and not to the series.
            // Only id columns after it are used here.
            id = TreePathIdColumn >= s + 1 ? table.Fields(TreePathIdColumn).Value().AsInt() : kNoMeasurementId;
            if (SqlIdColumn >= s + 1) descriptionId = table.Fields(SqlIdColumn).Value().AsInt();
            if (seriesOf.count(key)) continue;
            std::unique_ptr<TSba_Series> owned = CreateSeries(displayType);
            InitSeries(*owned, descriptionId, id, s, 0, "", {}, key);
            // The count before the addition is the place the series is about to get.
            seriesOf.emplace(key, list.Count());
            list.Add(owned.release());
        }

        // Second pass: a forward-only cursor goes back to its first row only by opening again.
        table.Close();
        table.Open();
        struct TCategory {
            std::string Text;
            Variant Value;  // the category column's own value, for its ids
            std::vector<double> Cells;
        };
        std::vector<TCategory> categories;
        // Maps a category's text to its place in categories during the pass. The sort below makes
        // these places invalid, so they must not be used after it.
        std::unordered_map<std::string, size_t> categoryOf;
        for (table.First(); !table.Eof(); table.Next()) {
            std::string category;
            ColumnText(s, category);
            auto found = categoryOf.find(category);
            // A new category starts with an empty cell for each series, so combinations that have
            // no row can be told from those with a value of 0.
            if (found == categoryOf.end()) {
                found = categoryOf.emplace(category, categories.size()).first;
                categories.push_back({category, table.Fields(s).Value(),
                                      std::vector<double>(static_cast<size_t>(list.Count()), kEmptyCell)});
            }
            keyTexts.clear();
            for (int32_t c = s + 1; c < f; ++c) {
                ColumnText(c, text);
                keyTexts.push_back(text);
            }
            const auto series = seriesOf.find(JoinTexts(keyTexts));
            if (series == seriesOf.end()) continue;  // a row that appeared after the first pass
            // Only the first select column is shown; this layout doesn't read the statistics. If
            // two rows have the same category and series, the later one replaces the earlier.
            double cell = table.Fields(0).Value().AsDouble();
            // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
            if (RoundBarValues) cell = static_cast<double>(RoundHalfEven(cell));
            categories[found->second].Cells[static_cast<size_t>(series->second)] = cell;
        }
        // The categories are names (the first group-by); the series keep the order of their values.
        std::stable_sort(categories.begin(), categories.end(),
                         [](const TCategory& a, const TCategory& b) { return NameLess(a.Text, b.Text); });
        // Each series gets an entry for each category, in the same order, so the entry at a given
        // position means the same category in all of them.
        for (int32_t i = 0; i < list.Count(); ++i) {
            TSba_Series& series = *list.GetItem(i);
            for (const TCategory& category : categories) {
                // The ids of a category come from its column's value (its text may be a path or a name).
                const int32_t pointId = TreePathIdColumn == s ? category.Value.AsInt() : kNoMeasurementId;
                const int32_t pointDescriptionId = SqlIdColumn == s ? category.Value.AsInt() : kNoMeasurementId;
                const double cell = category.Cells[static_cast<size_t>(i)];
                // An empty cell adds a label without a value, which keeps the series aligned.
                if (cell == kEmptyCell) series.AddLabel(category.Text, pointId, pointDescriptionId);
                else series.AddLabeledPoint(category.Text, clDefault, cell, pointId, pointDescriptionId);
            }
        }
        info.Layout = kCrossTableLayout;
    }
    // Once the info has a series, the guard above no longer deletes it.
    for (int32_t i = 0; i < list.Count(); ++i) info.AddSeries(list.GetItem(i));
}

// ---- One series, one point

void TSba_SingleChartData::InitSeries(TSba_Series& series, int32_t descriptionId, int32_t id, int32_t selectCount,
                                      int32_t column, const std::string& columnName, const TArrayOfVars& nameParts,
                                      const std::string& name) {
    // Sets what is fixed for the whole series. It should run before the first AddRowValues call,
    // so the series knows which statistics to expect when its points arrive.
    series.Name = name;
    series.NameParts = nameParts;
    series.ValueColumnName = columnName;
    series.Id = id;
    series.DescriptionId = descriptionId;
    series.DateTimeX = TimeBasedXAxis;
    series.Stairs = DisplayAsStairs;
    if (DataSource().Granularity.Data.Count() > 0) series.GranularityValue = GetGranularityValue();
    series.AggMode = AggModeOf(DataSource().SelectString.Data.GetAggregateCode(column));
    // Looks ahead to the statistics that follow this value column and stops at the next column of
    // another role. For value, minimum, maximum, value, the first series gets a minimum and a
    // maximum and the second gets neither.
    for (int32_t c = column + 1; c < selectCount; ++c) {
        const uint8_t role = RoleOf(DataSource(), c);
        if (role == rsMinValue) {
            if (KeepStatistics) series.SetHasYMin(true);
        } else if (role == rsMaxValue) {
            if (KeepStatistics) series.SetHasYMax(true);
        } else if (role == rsSumSquaresValue) {
            if (KeepStatistics) series.SetHasYSqr(true);
        } else if (role == rsCountValue) {
            // Counts can be kept on their own, without the other statistics.
            if (KeepStatistics || KeepCounts) series.SetHasYCont(true);
        } else {
            break;
        }
    }
}

void TSba_SingleChartData::AddRowValues(const Variant& x, const TArrayOfVars& nameParts, int32_t descriptionId,
                                        int32_t id, TSba_Series& series, int32_t selectCount, int32_t& column,
                                        bool numericX, TColor colour, const std::string& text) {
    // On entry column must stand on a value column. On return it stands on the next one or at
    // selectCount, which lets callers run through several value columns with one variable. A wrong
    // position throws instead of reading a statistic as a y.
    if (column >= selectCount) throw Exception(kNoMoreValuesText);
    if (!IsValueRole(RoleOf(DataSource(), column)))
        throw ESba_InvalidSelectOrder(LoadSbaText(kInvalidSelectOrderTextId));
    TAdoDataSet& table = *Recordset->DataSet();
    const double y = table.Fields(column).AsFloat();
    if (numericX) {
        series.AddValue(x.AsDouble(), y);
    } else {
        series.AddLabeledPoint(x.AsString(), colour, y, id, descriptionId);
        // The point just added is the last one, so name parts and text go to that index.
        const int32_t p = series.Count() - 1;
        if (!nameParts.empty()) series.SetPointNameParts(p, nameParts);
        if (!text.empty()) series.SetPointText(p, text);
    }
    // Runs after the point was added, because the minimum, maximum, squares and counts are applied
    // to the series' last point.
    for (++column; column < selectCount; ++column) {
        const uint8_t role = RoleOf(DataSource(), column);
        if (role < rsMinValue || role > rsDescribeId) break;
        AddAggregateValue(series, role, table.Fields(column).AsFloat());
    }
}

// Turns a raw cell into the text shown. The column's position decides how: parent id, tree path,
// id dimension, or plain text. This depends on the members BuildSeriesInfo sets for the current
// table.
void TSba_SingleChartData::ValueText(const Variant& value, int32_t column, std::string& text) const {
    if (!IdsToStrs) {
        text = value.AsString();
    } else if (column == FatherIdColumn) {
        text = ParentIds.Values(value.AsString());
    } else if (column == TreePathIdColumn) {
        const int32_t id = value.AsInt();
        // A negative id, a tree that isn't loaded or an unknown id leads to an empty text, not to
        // an error.
        const TMsrTreeItem* item = id >= 0 && GlobalMsrsTree ? GlobalMsrsTree->FindById(id) : nullptr;
        text = item ? item->GetPathText(true) : std::string();
    } else if (column >= 0 && column < static_cast<int32_t>(ColumnDimensions.size()) &&
               ColumnDimensions[static_cast<size_t>(column)]) {
        // An id that the dimension can't translate gets a fixed text, so the label isn't left
        // empty.
        if (!ColumnDimensions[static_cast<size_t>(column)]->IdToValueText(value.AsInt(), text))
            text = LoadSbaText(kNoSqlTextId);
    } else {
        text = value.AsString();
    }
}

void TSba_SingleChartData::ColumnText(int32_t column, std::string& text) const {
    // Reads the row the cursor is on, so it is valid only inside a pass over the table.
    ValueText(Recordset->DataSet()->Fields(column).Value(), column, text);
}

}  // namespace sba
