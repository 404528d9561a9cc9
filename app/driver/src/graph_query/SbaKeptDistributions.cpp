/*
 * Stores each result's transaction histograms as table rows and rebuilds merged histograms from
 * them. The writer clears the result's old rows when it is constructed, collects a mark row and
 * bucket rows, and sends them with Commit. Reading starts with KeptDistributionsCover, which
 * compares the mark of each selected result with the filter asked for; only if all of them fit are
 * bucket rows read and added up by transaction name. Both sides rely on NewTransactionHistogram
 * for the same bucket layout, because a row holds just a bucket index and a count.
 */
#include "SbaKeptDistributions.h"

#include <algorithm>
#include <map>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "DbTypes.h"
#include "SbaDatabaseDataModule.h"
#include "SbaTextFileTable.h"
#include "SysUtils.h"
#include "Variant.h"

namespace sba {

namespace {

// Mark rows share the table with bucket rows; the reader separates them by asking for event ids of
// 0 and above.
constexpr int32_t kMarkEvent = -1;

bool DistributionsTableExists(TAdoConnection& connection, const std::string& name) {
    for (const std::string& table : connection.GetTableNames())
        if (SameText(table, name)) return true;
    return false;
}

}  // namespace

// Columns {3, 5} with values {{2, 1}, {}} give "3:1,2;5:". Values are sorted because filters are
// later compared as plain text, so the same choice in another order must read the same. The
// columns keep the order given, and a column without a value list gets an empty one.
std::string LoaderFilterText(const std::vector<int32_t>& columns, const std::vector<std::vector<int32_t>>& values) {
    std::string text;
    for (size_t i = 0; i < columns.size(); ++i) {
        text += (i ? ";" : "") + IntToStr(columns[i]) + ":";
        std::vector<int32_t> sorted = i < values.size() ? values[i] : std::vector<int32_t>();
        std::sort(sorted.begin(), sorted.end());
        for (size_t v = 0; v < sorted.size(); ++v) text += (v ? "," : "") + IntToStr(sorted[v]);
    }
    return text;
}

// Bucket indexes in the table have meaning only under these bounds and steps: changing them would
// make rows already stored stand for other values.
std::unique_ptr<TSba_RangeValueCount> NewTransactionHistogram() {
    auto histogram = std::make_unique<TSba_RangeValueCount>(0.0, 100000.0, 100.0, 0.0001, 100.0);
    histogram->Growable = true;
    return histogram;
}

TSba_KeptDistributionsWriter::TSba_KeptDistributionsWriter(TSba_DatabaseDataModule* database, int32_t resultId)
    : database_(database), resultId_(resultId) {
    if (!database_) throw Exception("The kept distributions have no database");
    rows_ = std::make_unique<TSba_TextFileTable>(database_, kKeptDistributionsTable);
    // The order of these fields fixes the positions 0 to 4 that Mark and AddHistogram pass to
    // SetValue.
    rows_->AddField("Result ID", TFieldType::ftInteger, 4);
    rows_->AddField("Event ID", TFieldType::ftInteger, 4);
    rows_->AddField("Bucket", TFieldType::ftInteger, 4);
    rows_->AddField("Count", TFieldType::ftFloat, 8);
    rows_->AddField("Filter", TFieldType::ftString, 255);
    TAdoConnection& connection = database_->Connection();
    const std::string table = QuoteName(kKeptDistributionsTable);
    if (!DistributionsTableExists(connection, kKeptDistributionsTable))
        connection.Execute("CREATE TABLE " + table +
                           " ([Result ID] Long, [Event ID] Long, [Bucket] Long, [Count] Double, [Filter] Text (255))");
    // A result id comes back after its result was deleted: its earlier rows are not this result's.
    connection.Execute("DELETE FROM " + table + " WHERE [Result ID] = " + IntToStr(resultId_));
}

TSba_KeptDistributionsWriter::~TSba_KeptDistributionsWriter() = default;

void TSba_KeptDistributionsWriter::Mark(bool whole, int32_t aggregationSeconds, const std::string& filter) {
    rows_->Append();
    rows_->SetValue(0, Variant(resultId_));
    rows_->SetValue(1, Variant(kMarkEvent));
    rows_->SetValue(2, Variant(aggregationSeconds));
    rows_->SetValue(3, Variant(whole ? 1.0 : 0.0));
    rows_->SetValue(4, Variant(filter));
    rows_->Post();
}

void TSba_KeptDistributionsWriter::AddHistogram(int32_t eventId, const TSba_RangeValueCount& histogram) {
    for (int i = histogram.GetFirstFilledBucket(); i < histogram.GetLength(); ++i) {
        const float count = histogram.GetBucketCount(i);
        // Empty buckets get no row; written this way, the test also drops a count that is not a
        // number.
        if (!(count > 0)) continue;
        rows_->Append();
        rows_->SetValue(0, Variant(resultId_));
        rows_->SetValue(1, Variant(eventId));
        // The position within this histogram becomes an absolute index, so histograms with
        // different bases can be added up: base 40 and position 2 are stored as 42.
        rows_->SetValue(2, Variant(static_cast<int32_t>(histogram.Base() + i)));
        rows_->SetValue(3, Variant(static_cast<double>(count)));
        rows_->SetValue(4, Variant(std::string()));
        rows_->Post();
    }
}

void TSba_KeptDistributionsWriter::Commit() { rows_->Commit(); }

bool KeptDistributionsCover(TAdoConnection& connection, const TSba_KeptDistributionsAsk& ask,
                            TSba_KeptDistributionsAnswer& answer, std::set<int32_t>& results) {
    answer = TSba_KeptDistributionsAnswer();
    if (!DistributionsTableExists(connection, kKeptDistributionsTable)) {
        answer.Why = "the session's results were imported before their distributions were kept";
        return false;
    }
    const std::string table = QuoteName(kKeptDistributionsTable);
    results.clear();
    {
        // Going through the Result table drops ids that were asked for but have since been
        // deleted, instead of reporting them as lacking a distribution.
        auto rows = connection.ExecuteQuery("SELECT DISTINCT [Result ID] FROM [Result] WHERE [Result ID] IS NOT NULL");
        for (; !rows->Eof(); rows->Next()) {
            const int32_t id = rows->Fields(0).AsInteger();
            if (ask.AllResults || ask.Results.count(id)) results.insert(id);
        }
    }
    struct TMark {
        int32_t Slot = 0;
        bool Whole = false;
        std::string Filter;
    };
    std::map<int32_t, TMark> marks;
    {
        auto rows = connection.ExecuteQuery("SELECT [Result ID], [Bucket], [Count], [Filter] FROM " + table +
                                            " WHERE [Event ID] = " + IntToStr(kMarkEvent));
        for (; !rows->Eof(); rows->Next()) {
            TMark& mark = marks[rows->Fields(0).AsInteger()];
            mark.Slot = rows->Fields(1).AsInteger();
            mark.Whole = rows->Fields(2).AsFloat() > 0;
            mark.Filter = rows->Fields(3).IsNull() ? std::string() : rows->Fields(3).AsString();
        }
    }
    // Starts at 0 so that the maximum can build up: slots 0, 60 and 15 give 60. Once a result
    // makes it -1 it stays -1, since the later update requires a value of at least 0.
    answer.SlotSeconds = 0;
    for (int32_t id : results) {
        const auto it = marks.find(id);
        if (it == marks.end()) {
            answer.SlotSeconds = -1;
            // Only the first reason is kept, but the loop goes on so that the slot width takes in
            // the remaining results.
            if (answer.Why.empty()) answer.Why = "result " + IntToStr(id) + " was imported before its distribution was kept";
            continue;
        }
        if (answer.SlotSeconds >= 0)
            answer.SlotSeconds = it->second.Slot < 0 ? -1 : std::max(answer.SlotSeconds, it->second.Slot);
        if (!it->second.Whole && answer.Why.empty())
            answer.Why = "result " + IntToStr(id) + " has no whole distribution (summary data, or past the import's limits)";
        else if (it->second.Filter != ask.Filter && answer.Why.empty())
            answer.Why = "result " + IntToStr(id) + " counted its transactions under another filter";
    }
    if (answer.Why.empty() && results.empty()) answer.Why = "no result is selected";
    return answer.Why.empty();
}

std::unique_ptr<TSba_GroupsCount> ReadKeptDistributions(TAdoConnection& connection, const TSba_KeptDistributionsAsk& ask,
                                                        TSba_KeptDistributionsAnswer& answer) {
    std::set<int32_t> results;
    // This call also resets the answer, so Exact stays false on each early return below.
    if (!KeptDistributionsCover(connection, ask, answer, results)) return nullptr;
    const std::string table = QuoteName(kKeptDistributionsTable);

    std::map<int32_t, std::string> names;
    {
        auto rows = connection.ExecuteQuery("SELECT [Event ID], [Event Name] FROM [Event_map]");
        for (; !rows->Eof(); rows->Next())
            names[rows->Fields(0).AsInteger()] = rows->Fields(1).IsNull() ? std::string() : rows->Fields(1).AsString();
    }
    std::map<std::string, std::unique_ptr<TSba_RangeValueCount>> histograms;
    {
        auto rows = connection.ExecuteQuery("SELECT [Result ID], [Event ID], [Bucket], [Count] FROM " + table +
                                            " WHERE [Event ID] >= 0");
        // The last event's histogram is remembered to save lookups on runs of rows with the same
        // event. The rows need no particular order, because an event that comes back finds its
        // histogram in the map again.
        int32_t lastEvent = kMarkEvent;
        TSba_RangeValueCount* last = nullptr;
        // The buckets of the values an import takes (at most 1e150 in magnitude): a row beyond them,
        // or with a count that is no count, is damaged and nothing is answered from the table.
        const std::unique_ptr<TSba_RangeValueCount> shape = NewTransactionHistogram();
        const int32_t highest = shape->AbsoluteIndex(1e150), lowest = shape->AbsoluteIndex(-1e150);
        for (; !rows->Eof(); rows->Next()) {
            // Rows of other results are passed over before the damage check, so a bad row there
            // does not spoil this answer.
            if (!results.count(rows->Fields(0).AsInteger())) continue;
            // Both are read as doubles so that the range test comes before the narrowing casts;
            // its negated form also catches values that are not numbers.
            const double bucket = rows->Fields(2).AsFloat(), count = rows->Fields(3).AsFloat();
            if (!(bucket >= lowest && bucket <= highest) || !(count >= 0 && count <= 1e15)) {
                answer.Why = "the table " + std::string(kKeptDistributionsTable) + " holds a damaged row";
                return nullptr;
            }
            const int32_t event = rows->Fields(1).AsInteger();
            if (event != lastEvent || !last) {
                lastEvent = event;
                last = nullptr;
                const auto name = names.find(event);
                const std::string key = name == names.end() ? std::string() : name->second;
                const bool listed = ask.Names.count(key) > 0;
                // With Names as the wanted ones, an unlisted name is skipped; with NamesExcluded,
                // a listed one is. The pointer stays null then, so the next row of that event is
                // looked up and skipped again.
                if (!ask.AllNames && listed == ask.NamesExcluded) continue;
                // Keyed by name, not by event id: events that share a name add into one histogram,
                // and those with no name gather under the empty key.
                std::unique_ptr<TSba_RangeValueCount>& histogram = histograms[key];
                if (!histogram) histogram = NewTransactionHistogram();
                last = histogram.get();
            }
            last->AddAtIndex(static_cast<int>(bucket), static_cast<float>(count));
        }
    }
    // There is a place for each histogram, so AddGroup cannot hit its limit after release() has
    // given up ownership. When no row matched, the caller gets an object without groups, not a
    // null pointer.
    auto groups = std::make_unique<TSba_GroupsCount>(std::max<int>(1, static_cast<int>(histograms.size())));
    for (auto& [name, histogram] : histograms) groups->AddGroup(name, histogram.release(), true);
    answer.Exact = true;
    return groups;
}

}  // namespace sba
