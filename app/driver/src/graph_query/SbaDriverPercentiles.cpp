// The graph query driver's percentile mode: a percentile table with one row per group and percent,
// by buckets counted in the database or by values counted in memory in bounded histograms.
#include <cmath>

#include "DbTypes.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDriverDataModule.h"
#include "SbaGroupsCount.h"
#include "SbaKeptDistributions.h"
#include "SbaMetadataDataModule.h"
#include "SbaSettings.h"
#include "SbaTextFileTable.h"
#include "SettingsLog.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

const char* const kBucketTable = "TempPercentile";
constexpr int kMaxCountedGroups = 1000;
constexpr int64_t kCountingMemoryLimit = 10000000;

// The key of a row: its last groupCount columns, each but the last followed by DelStr.
void RowKey(TAdoDataSet& rows, int groupCount, std::string& key) {
    key.clear();
    const int n = rows.FieldCount();
    // With no group columns the loop does not run and the key stays empty, so all rows form one
    // group.
    for (int i = n - groupCount; i < n; ++i) {
        if (i > n - groupCount) key += DelStr;
        key += rows.Fields(i).AsString();
    }
}

// The value of a bucket (ln(|v| + 100) with the sign of v, rounded down to 0.0001): its end nearest to zero.
double BucketValue(double x) {
    // The database yields 0 only for v = 0, because any other value has a logarithm of at least
    // ln(100), about 4.605.
    if (x == 0) return 0;
    // For v = 50, ln(150) = 5.01064 is rounded down to 5.0106, which gives back about 49.995. The
    // clamp is for values close to 0: their bucket 4.6051 lies just below ln(100) and would
    // otherwise come out negative.
    if (x > 0) return std::max(std::exp(x) - 100, 0.0);
    // Rounding down moves a negative x away from zero, so one bucket width is taken off first. For
    // v = -50, -5.01064 becomes -5.0107, and 5.0107 - 0.0001 gives about -49.995, the mirror of
    // the positive case.
    return std::min(-(std::exp(-x - 0.0001) - 100), 0.0);
}

}  // namespace

// Only stores the request; BuildPercentileTable acts on it later. A countExpression of "[]" means
// that each row counts once, and options containing "Divide" choose the buckets in the database
// over the histograms in memory.
void TSba_DriverDataModule::SetPercentileMode(const std::string& valueExpression, const std::string& valueAlias,
                                              const std::string& options, const std::string& countExpression) {
    PercentileMode = true;
    PercentileArgs.ValueExpression = valueExpression;
    PercentileArgs.ValueAlias = valueAlias;
    PercentileArgs.Options = options;
    PercentileArgs.CountExpression = countExpression;
}

// Replaces the graph table with an empty one. Only the select and granularity entries are cleared,
// so the group-by entries stay in force for the table and for the query that follows.
// WritePercentileRow relies on the column order: value, percent, then the groups.
void TSba_DriverDataModule::CreatePercentileTable() {
    GraphTable.Close();
    DropGraphTable();
    ClearSelect();
    ClearGranularity();
    AddSelect("[Value]", "Float", "", agNone, rsYValue);
    AddGranularity("[Percent]", "1", "[Percent]", false, 0, 0);
    GetConnection()->Execute(BuildCreateTable());
    GraphTable.Open();
}

// The table is opened just so that the writer can copy its field list, and is closed again before
// any row is written.
std::unique_ptr<TSba_TextFileTable> TSba_DriverDataModule::GraphTableWriter() {
    auto writer = std::make_unique<TSba_TextFileTable>(database_, GraphTableName());
    if (!GraphTable.Active()) GraphTable.Open();
    writer->AddFieldsFromDataSet(GraphTable);
    GraphTable.Close();
    return writer;
}

void TSba_DriverDataModule::BuildPercentileTable() {
    if (!database_) throw Exception("The graph query driver has no database");
    percentileSource_ = TPercentileSource();
    // Kept distributions are tried first. If they answer, WriteDistribution creates and fills the
    // table itself and the source rows are not queried; otherwise the reason is logged and the
    // work goes on below.
    if (keptAsk_) {
        TSba_KeptDistributionsAnswer answer;
        std::unique_ptr<TSba_GroupsCount> kept;
        try {
            kept = ReadKeptDistributions(*GetConnection(), *keptAsk_, answer);
        } catch (const std::exception& e) {
            // Unreadable kept distributions: the rows still answer.
            answer.Why = std::string("the kept distributions could not be read: ") + e.what();
        }
        if (kept) return WriteDistribution(*kept);
        percentileSource_.SlotSeconds = answer.SlotSeconds;
        WriteLogLine("The percentiles of " + GraphTableName() + " come from its rows: " + answer.Why, llFlow);
    }
    CreatePercentileTable();
    const TPercentileStoreProcedureStructure args = PercentileArgs;
    const bool divide = args.Options.find("Divide") != std::string::npos;
    const bool weighted = args.CountExpression != "[]";
    // The entries still describe the value and percent columns of the graph table; they must go
    // before the source query is described with the same lists.
    ClearSelect();
    ClearGranularity();
    std::unique_ptr<TSba_TextFileTable> writer = GraphTableWriter();
    TScopedDecimalPoint decimalPoint;

    if (divide) {
        // The count is added first, so it becomes column 0 of the bucket table and the bucket
        // column 1, the positions PercentilesFromBuckets reads.
        if (weighted) AddSelect(args.CountExpression, "[CountField]", "", agSum, rsNone);
        else AddSelect("", "[CountField]", "", agCount, rsNone);
        const char* sign = Dialect() == TSba_SqlDialect::SqlServer ? "SIGN" : "SGN";
        const std::string& v = args.ValueExpression;
        // Adding 100 keeps the logarithm defined at 0 and positive everywhere, so the sign factor
        // alone separates negative from positive values. A bucket is about 0.0001 * (|v| + 100)
        // wide: roughly 0.01 near 0 and 0.1 at 900. BucketValue inverts this expression, so the
        // two must change together.
        AddGranularity("( LOG( ABS(" + v + " )+" + "100" + ")*" + sign + "(" + v + "))", "0.0001", args.ValueAlias,
                       false, 0, 0);
        std::string sql;
        BuildSql(bsNoTarget, kBucketTable, sql);
        // SELECT INTO fails if its target exists, so a table left by a run that threw before its
        // own DROP is removed first.
        if (metadata_->TableExists(kBucketTable)) GetConnection()->Execute("DROP TABLE [TempPercentile];");
        GetConnection()->Execute(sql);
        PercentilesFromBuckets(kBucketTable, *writer);
        GetConnection()->Execute("DROP TABLE [TempPercentile];");
    } else {
        // The weight, when there is one, must precede the value: CountGroupValues reads the value
        // from column 1 if weighted and from column 0 if not.
        if (weighted) AddSelect(args.CountExpression, "[CountField]", "", agNone, rsNone);
        AddSelect(args.ValueExpression, args.ValueAlias, "", agNone, rsNone);
        std::string sql;
        // The rows arrive ungrouped and unordered, so the groups may be interleaved; this is why
        // CountGroupValues looks up a counter for each row.
        BuildSql(bsNoTarget | bsNoGroupBy | bsNoOrderBy, "", sql);
        CountGroupValues(sql, weighted, *writer);
    }

    writer->Commit();
    // Both are done before OpenAndBind: the decimal point is put back and the committed writer
    // released, so that the table is reopened under the normal settings.
    decimalPoint.Restore();
    writer.reset();
    OpenAndBind();
}

void TSba_DriverDataModule::PercentilesFromBuckets(const std::string& bucketTable, TSba_TextFileTable& table) {
    const int groupCount = static_cast<int>(GroupByEntries().size());
    std::vector<std::string> names;
    {
        // Opened only to learn the column names, which the ORDER BY below needs.
        TAdoTable columns;
        columns.SetConnection(GetConnection());
        columns.CursorType = TCursorType::ctOpenForwardOnly;
        columns.LockType = TLockType::ltReadOnly;
        columns.SetTableName(bucketTable);
        columns.Open();
        names = columns.FieldNames();
    }
    const int columnCount = static_cast<int>(names.size());
    if (columnCount < 2 + groupCount) throw Exception("The bucket table " + bucketTable + " lacks columns");
    // Sorting by the group columns and then by the bucket is what both passes rest on: rows of a
    // group are adjacent, and its buckets rise, so a running count is cumulative.
    std::string order = "SELECT * FROM " + QuoteName(bucketTable) + " ORDER BY ";
    for (int i = columnCount - groupCount; i < columnCount; ++i) order += QuoteName(names[static_cast<size_t>(i)]) + ",";
    order += QuoteName(names[1]) + ";";

    TAdoDataSet rows;
    rows.SetConnection(GetConnection());
    rows.CursorLocation = TCursorLocation::clUseServer;
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.LockType = TLockType::ltReadOnly;
    rows.SetCommandText(order);

    // First pass: each group's total; a group starts where the key changes.
    std::vector<double> totals;
    std::string key, previous;
    rows.Open();
    // An empty bucket table writes no rows; the caller still commits and opens the empty graph
    // table.
    if (rows.Eof()) return;
    for (bool first = true; !rows.Eof(); rows.Next(), first = false) {
        RowKey(rows, groupCount, key);
        // The first row needs its own test: without group columns its key is empty and equals the
        // initial previous, so no total would be added for back() to use.
        if (first || key != previous) {
            if (totals.size() == totals.capacity()) totals.reserve(totals.size() + 1000);
            totals.push_back(0);
            previous = key;
        }
        totals.back() += rows.Fields(0).AsFloat();
    }
    rows.Close();

    // Second pass: the value of percent P is the bucket at which the group's cumulative count first
    // reaches P percent of its total. Every group gets its 101 rows; a group without weight gets 0s.
    rows.Open();
    // Indexes totals, so this pass must meet the groups in the same order as the first one.
    size_t group = 0;
    double cum = 0, last = 0;
    int percent = 0;
    std::vector<std::string> values;
    TStringList split;
    // Writes the percents the loop has not reached, using the group's last bucket. For a group
    // with no positive total that is all of 0 to 100, with value 0.
    auto finishGroup = [&] {
        const double value = totals[group] > 0 ? last : 0;
        for (; percent <= 100; ++percent) WritePercentileRow(table, value, percent, values);
    };
    for (bool first = true; !rows.Eof(); rows.Next(), first = false) {
        RowKey(rows, groupCount, key);
        if (first || key != previous) {
            if (!first) {
                // Must run before percent and values are reset, since it still writes under the
                // old group's names.
                finishGroup();
                ++group;
            }
            previous = key;
            cum = 0;
            percent = 0;
            split.Clear();
            SplitDelStrList(key, split, "", false);
            values.assign(split.begin(), split.end());
        }
        cum += rows.Fields(0).AsFloat();
        last = BucketValue(rows.Fields(1).AsFloat());
        // With bucket counts 1 and 3 the total is 4: the first bucket reaches 0.25 and takes
        // percents 0 to 25, the second reaches 1 and takes 26 to 100.
        const double total = totals[group];
        if (!(total > 0)) continue;
        while (percent <= 100 && percent / 100.0 <= cum / total) WritePercentileRow(table, last, percent++, values);
    }
    // The loop finishes a group only when the next one starts, so the last group is finished here.
    finishGroup();
    rows.Close();
}

// Runs the statement once per pass. Each pass counts the groups it can hold and writes them;
// groups put off are counted from the first row of a later pass, until none is deferred.
void TSba_DriverDataModule::CountGroupValues(const std::string& statement, bool weighted, TSba_TextFileTable& table) {
    const int groupCount = static_cast<int>(GroupByEntries().size());
    const auto& groupBy = GroupByEntries();
    TSba_GroupsCount groups(kMaxCountedGroups);
    groups.SetMemoryLimit(kCountingMemoryLimit);
    countingPasses_ = 0;

    TAdoDataSet rows;
    rows.SetConnection(GetConnection());
    rows.CursorLocation = TCursorLocation::clUseServer;
    rows.CursorType = TCursorType::ctOpenForwardOnly;
    rows.LockType = TLockType::ltReadOnly;
    rows.SetCommandText(statement);

    std::string key;
    TStringList pairs;
    do {
        ++countingPasses_;
        rows.Open();
        if (rows.Eof()) {
            rows.Close();
            break;
        }
        const int n = rows.FieldCount();
        // Groups refused in this pass: their counts would lack the rows already read.
        TStringList refused;
        refused.SetSorted(true);
        std::vector<std::string> current;
        for (; !rows.Eof(); rows.Next()) {
            RowKey(rows, groupCount, key);
            // Written by an earlier pass; counting it again would write its rows twice.
            if (groups.IsCompleted(key)) continue;
            TSba_RangeValueCount* counter = groups.FindGroup(key);
            int at;
            if (!counter && !refused.Find(key, at)) {
                if (groups.HasRoom()) {
                    // The range and precision used when there is no ranges_ to narrow them for
                    // this group.
                    double low = 0, high = 100000, precision = 0.0001;
                    if (ranges_) {
                        pairs.Clear();
                        for (int j = 0; j < groupCount; ++j)
                            pairs.Add(groupBy[static_cast<size_t>(j)].Field + "=" +
                                      rows.Fields(n - groupCount + j).AsString());
                        ranges_->NarrowRange(pairs, PercentileArgs.ValueExpression, low, high, precision);
                    }
                    auto owned = std::make_unique<TSba_RangeValueCount>(low, high, 100, precision, 100);
                    owned->Growable = true;
                    counter = owned.get();
                    // Ownership passes to groups here; counter remains as a plain pointer for
                    // adding the current row.
                    groups.AddGroup(key, owned.release(), true);
                } else {
                    groups.DeferGroup(key);
                    // Remembered for the rest of the pass, so that the group is not admitted
                    // halfway if room appears later.
                    refused.Add(key);
                }
            }
            if (counter) {
                if (weighted) {
                    const double weight = rows.Fields(0).AsFloat();
                    // A row of several samples stands at their mean.
                    if (weight > 1) percentileSource_.FromSamples = false;
                    counter->Add(rows.Fields(1).AsFloat(), static_cast<float>(weight));
                }
                else counter->Add(rows.Fields(0).AsFloat());
            } else if (groups.MemoryUsed() > groups.MemoryLimit()) {
                // The keys are copied first because evicted groups can no longer be asked for
                // theirs. Those from the new count onward are taken as evicted, which relies on
                // eviction removing groups from the end.
                current.clear();
                for (int i = 0; i < groups.Count(); ++i) current.push_back(groups.GetGroupKey(i));
                // The pass keeps its first group, so that every pass completes one at least.
                groups.EvictToLimit(1);
                for (size_t i = static_cast<size_t>(groups.Count()); i < current.size(); ++i) refused.Add(current[i]);
            }
        }
        // Must come before CompletePass, while the counters of this pass are still held.
        WritePercentiles(groups, table);
        groups.CompletePass();
        rows.Close();
    } while (groups.GetDeferredCount() > 0);
}

void TSba_DriverDataModule::WritePercentiles(const TSba_GroupsCount& groups, TSba_TextFileTable& table) {
    TStringList split;
    std::vector<std::string> values;
    std::vector<double> percentiles;
    for (int g = 0; g < groups.Count(); ++g) {
        const TSba_RangeValueCount* counter = groups.GetCounter(g);
        split.Clear();
        SplitDelStrList(counter->Key, split, "", false);
        values.assign(split.begin(), split.end());
        counter->GetPercentiles(percentiles);
        // Percent p is read from index p - 1, so GetPercentiles must deliver at least 100 values.
        for (int p = 1; p <= 100; ++p) WritePercentileRow(table, percentiles[static_cast<size_t>(p - 1)], p, values);
    }
}

// Columns 0 and 1 take the value and the percent, and the group values follow from column 2. Group
// values beyond the table's last column are dropped.
void TSba_DriverDataModule::WritePercentileRow(TSba_TextFileTable& table, double value, double percent,
                                               const std::vector<std::string>& groupValues) {
    table.Append();
    table.SetValue(0, Variant(value));
    table.SetValue(1, Variant(percent));
    const int columns = table.GetFieldCount();
    for (size_t j = 0; j < groupValues.size() && 2 + static_cast<int>(j) < columns; ++j)
        table.SetValue(2 + static_cast<int>(j), Variant(groupValues[j]));
    table.Post();
}

// Writes counts that are already complete, with the same order of commit, restore, release and
// reopen as BuildPercentileTable.
void TSba_DriverDataModule::WriteDistribution(const TSba_GroupsCount& groups) {
    if (!database_) throw Exception("The graph query driver has no database");
    CreatePercentileTable();
    std::unique_ptr<TSba_TextFileTable> writer = GraphTableWriter();
    TScopedDecimalPoint decimalPoint;
    WritePercentiles(groups, *writer);
    writer->Commit();
    decimalPoint.Restore();
    writer.reset();
    OpenAndBind();
}

}  // namespace sba
