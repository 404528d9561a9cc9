/*
 * Counts transaction response times into one histogram per Event_map id while the loader writes
 * its rows, then turns the histograms into stored results when the load ends. Prepare reads the
 * filters and hooks a callback onto the loader, so that each row runs through OnTransactionRow.
 * Finish stores the histograms first and writes the percentile table second, because writing the
 * table renames the groups from ids to event names and the storing step parses those ids. Once a
 * group is deferred the counts are incomplete: counting stops, the result is marked as having no
 * distributions and the table is dropped.
 */
#include "SbaLoaderDataHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaDbLoader.h"
#include "SbaDbTable.h"
#include "SbaImportLoader.h"
#include "SbaKeptDistributions.h"
#include "SbaSettings.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

TSba_PercentFromLoader::TSba_PercentFromLoader() : groups_(PercentileMaxGroups) {
    groups_.SetMemoryLimit(PercentileMemoryLimit);
}

void TSba_PercentFromLoader::SetDatabase(TSba_DatabaseDataModule* database) {
    database_ = database;
    metadata_.SetDatabase(database);
    driver_.SetDatabase(database);
}

// The two lists stay parallel, so FilterValues[i] belongs to FilterFields[i]. FilterField0=5 with
// FilterValues0=1, 2 accepts rows whose column 5 holds 1 or 2; Trim removes the blank before the
// 2.
void TSba_PercentFromLoader::LoadFilters(const std::string& fileName) {
    FilterFields.clear();
    FilterValues.clear();
    if (!FileExists(fileName)) return;
    TMemIniFile ini(fileName);
    const int32_t n = std::max<int32_t>(0, ini.ReadInteger("LoaderInfo", "NumFilters", 0));
    for (int32_t i = 0; i < n; ++i) {
        const std::string suffix = std::to_string(i);
        // A missing field reads as -1, which PassesFilters takes for a column no row has, so such
        // a filter rejects every row.
        FilterFields.push_back(ini.ReadInteger("LoaderInfo", "FilterField" + suffix, -1));
        TStringList pieces;
        SplitCommaList(ini.ReadString("LoaderInfo", "FilterValues" + suffix, ""), pieces, false);
        std::vector<int32_t> values;
        if (pieces.Count() == 0) values.push_back(StrToInt(""));  // raises the conversion error
        for (int p = 0; p < pieces.Count(); ++p) values.push_back(StrToInt(Trim(pieces[p])));
        FilterValues.push_back(std::move(values));
    }
}

// A row must satisfy every filter, and one matching value satisfies a filter. Without filters
// every row passes.
bool TSba_PercentFromLoader::PassesFilters(const TSba_DbTable& table) const {
    for (size_t i = 0; i < FilterFields.size(); ++i) {
        const int32_t column = FilterFields[i];
        // A column the row does not have matches no value.
        if (column < 0 || column >= table.ColumnCount) return false;
        const int32_t value = table.GetInt(column);
        const std::vector<int32_t>& accepted = FilterValues[i];
        if (std::find(accepted.begin(), accepted.end(), value) == accepted.end()) return false;
    }
    return true;
}

void TSba_PercentFromLoader::OnTransactionRow(TSba_DbTable* table) {
    // The deferral test must stay ahead of the look-ups below: after an eviction the cached
    // counter pointers may point to freed histograms.
    if (!table || groups_.GetDeferredCount() > 0) return;
    if (!PassesFilters(*table)) return;
    const int32_t id = table->GetInt(1);
    const double value = table->GetFloat(3);
    if (!std::isfinite(value)) return;
    // The row loop's look-up: by id, without a key text. Groups leave only by eviction, which ends
    // the counting (above).
    TSba_RangeValueCount** slot = nullptr;
    // Ids 0 to 65535 index the vector, which grows to the largest id met; -1 or 70000 goes to the
    // map. New entries in both are null, meaning that the id has not been looked up yet.
    if (id >= 0 && id < kDirectIds) {
        if (static_cast<size_t>(id) >= counterOfSmallId_.size()) counterOfSmallId_.resize(static_cast<size_t>(id) + 1);
        slot = &counterOfSmallId_[static_cast<size_t>(id)];
    } else {
        slot = &counterOfId_[id];
    }
    // A reference to the cache entry itself, so that the assignment at the end fills the cache.
    // Nothing in between may add to either container, since growth could move the entry.
    TSba_RangeValueCount*& known = *slot;
    if (known) return known->AddAtIndex(BucketIndex(*known, value), 1.0f);
    const std::string key = std::to_string(id);
    TSba_RangeValueCount* counter = groups_.FindGroup(key);
    if (!counter) {
        // The first new id that finds no room ends the counting for the whole run, not just for
        // that id.
        if (!groups_.HasRoom()) {
            groups_.DeferGroup(key);
            groups_.EvictToLimit();
            return;
        }
        std::unique_ptr<TSba_RangeValueCount> made = NewTransactionHistogram();
        // The plain pointer is taken before release() hands the histogram to groups_, which owns
        // it from then on.
        counter = made.get();
        groups_.AddGroup(key, made.release(), true);
    }
    known = counter;
    counter->AddAtIndex(BucketIndex(*counter, value), 1.0f);
}

int TSba_PercentFromLoader::BucketIndex(const TSba_RangeValueCount& counter, double value) {
    // Response times repeat (whole milliseconds): a small cache of the exact value's index spares
    // the logarithm. Every counter has the same buckets.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The multiplication spreads the bits and the shift by 52 keeps the top 12, giving 0 to 4095.
    // The shift and the 4096 entries of indexOfValue_ must change together. Two values that share
    // an entry overwrite each other, which costs a new calculation but never gives a wrong index.
    TIndexOfValue& entry = indexOfValue_[static_cast<size_t>(((bits ^ (bits >> 31)) * 0x9E3779B97F4A7C15ULL) >> 52)];
    // Known tells an unused entry, whose Value is 0 as well, from a cached response time of 0.
    if (entry.Known && entry.Value == value) return entry.Index;
    entry = {value, counter.AbsoluteIndex(value), true};
    return entry.Index;
}

// The metadata lines have the form id=name and the first line with the group's id wins. An id
// without a line gets an empty name.
void TSba_PercentFromLoader::RenameGroupsToEventNames() {
    TStringList lines;
    metadata_.GetEventNameIds("Event_map", lines, true);
    for (int i = 0; i < groups_.Count(); ++i) {
        const std::string oldKey = groups_.GetGroupKey(i);
        std::string name;
        for (int l = 0; l < lines.Count(); ++l) {
            if (lines.Names(l) == oldKey) {
                name = lines.ValueFromIndex(l);
                break;
            }
        }
        groups_.RenameGroup(i, name);
    }
}

void TSba_PercentFromLoader::WritePercentileTable(const std::string& tableName) {
    if (groups_.GetDeferredCount() > 0) return DropPercentileTable(tableName);
    RenameGroupsToEventNames();
    driver_.Reset();
    driver_.AddGroupBy("[Event Name]", "[Event Name]", "");
    driver_.SetPercentileMode("[Demi]", "[Demi]", "[Demi]", "[Demi]");
    DropPercentileTable(tableName);
    driver_.SetGraphTableName(tableName);
    driver_.WriteDistribution(groups_);
}

void TSba_PercentFromLoader::KeepDistributions(int32_t resultId, int32_t aggregationSeconds, bool counted) {
    TSba_KeptDistributionsWriter writer(database_, resultId);
    const std::string filter = LoaderFilterText(FilterFields, FilterValues);
    // Without the row hook there are no groups either, which would look like a result without
    // transactions; counted keeps the two cases apart.
    const bool whole = counted && groups_.GetDeferredCount() == 0;
    writer.Mark(whole, aggregationSeconds, filter);
    if (whole)
        for (int g = 0; g < groups_.Count(); ++g)
            writer.AddHistogram(StrToInt(groups_.GetGroupKey(g)), *groups_.GetCounter(g));
    writer.Commit();
}

// The first import's own table, which it writes anew (no graph's table: the driver drops only those).
void TSba_PercentFromLoader::DropPercentileTable(const std::string& tableName) { driver_.Metadata().DropTable(tableName); }

TSba_LoaderDataHandler::TSba_LoaderDataHandler() : percentFromLoader_(std::make_unique<TSba_PercentFromLoader>()) {}

TSba_LoaderDataHandler::~TSba_LoaderDataHandler() = default;

void TSba_LoaderDataHandler::SetDatabase(TSba_DatabaseDataModule* database) {
    percentFromLoader_->SetDatabase(database);
}

void TSba_LoaderDataHandler::Prepare(TSba_ImportLoader* loader, int32_t resultCount, bool summaryMode) {
    active_ = true;
    resultCount_ = resultCount;
    summaryMode_ = summaryMode;
    if (summaryMode) return;
    percentFromLoader_->LoadFilters(GetDataPath() + PercentileDefFileName);
    // Another kind of loader gets no hook, and Finish then passes counted as false.
    if (auto* base = dynamic_cast<TSba_DbLoader*>(loader)) {
        // The callback holds a plain pointer, so the loader must not write rows after this handler
        // is destroyed.
        TSba_PercentFromLoader* percent = percentFromLoader_.get();
        base->SetTransactionRowHandler([percent](TSba_DbFactTable* table) { percent->OnTransactionRow(table); });
        hookInstalled_ = true;
    }
}

void TSba_LoaderDataHandler::Finish(const LoadInfoRec& outcome) {
    if (!active_) return;
    // An import that wrote no Result row has no share.
    const int32_t slot = summaryMode_ ? -1 : outcome.TransactionSlotSeconds;
    if (outcome.ResultID >= 0) percentFromLoader_->KeepDistributions(outcome.ResultID, slot, hookInstalled_);
    // The table covers a single result, so a load into a session that already has results removes
    // it rather than leaving figures for the first one only.
    if (resultCount_ == 0 && !summaryMode_)
        percentFromLoader_->WritePercentileTable(PercentileTableName);
    else
        percentFromLoader_->DropPercentileTable(PercentileTableName);
}

}  // namespace sba
