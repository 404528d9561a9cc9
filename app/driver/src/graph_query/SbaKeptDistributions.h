#pragma once
// The kept distributions: every import writes the histograms it counted of its transaction rows into
// "TransactionDistributions", one row per result, Event_map id and filled bucket (the bucket's
// absolute index and its count), and one mark row per result (Event ID -1; Bucket the aggregation
// slot in seconds, 0 for complete rows, -1 for summary data; Count 1 when every row the loader's
// filter passes was counted, 0 past a guard or in summary mode; Filter the loader's filter).
// Histograms of several results add up bucket by bucket, so the percentiles of any set of results
// are those of their samples within a bucket. A result no longer in [Result] is left out.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SbaGroupsCount.h"
#include "SbaRangeValueCount.h"

namespace sba {

class TAdoConnection;
class TSba_DatabaseDataModule;
class TSba_TextFileTable;

inline constexpr char kKeptDistributionsTable[] = "TransactionDistributions";

// The loader's filter as a mark row keeps it: "column:value,value;..." with the values in order.
std::string LoaderFilterText(const std::vector<int32_t>& columns, const std::vector<std::vector<int32_t>>& values);

// The histogram every kept distribution and the import's percentile counting start from.
std::unique_ptr<TSba_RangeValueCount> NewTransactionHistogram();

// One result's share: its earlier rows go (the table is made when missing) as it is made; its rows
// are written in Commit.
class TSba_KeptDistributionsWriter {
public:
    TSba_KeptDistributionsWriter(TSba_DatabaseDataModule* database, int32_t resultId);
    ~TSba_KeptDistributionsWriter();
    TSba_KeptDistributionsWriter(const TSba_KeptDistributionsWriter&) = delete;
    TSba_KeptDistributionsWriter& operator=(const TSba_KeptDistributionsWriter&) = delete;

    void Mark(bool whole, int32_t aggregationSeconds, const std::string& filter);
    void AddHistogram(int32_t eventId, const TSba_RangeValueCount& histogram);
    void Commit();

private:
    TSba_DatabaseDataModule* database_;
    int32_t resultId_;
    std::unique_ptr<TSba_TextFileTable> rows_;
};

// What a percentile graph asks: the results and transaction names its filters select, and the
// loader filter its other filters amount to.
struct TSba_KeptDistributionsAsk {
    std::string Filter;
    bool AllResults = true;
    std::set<int32_t> Results;
    bool AllNames = true;
    bool NamesExcluded = false;  // Names are the ones left out
    std::set<std::string> Names;
};

struct TSba_KeptDistributionsAnswer {
    bool Exact = false;
    std::string Why;  // why not, for the log
    // The widest aggregation slot of the results asked for, in seconds: 0 complete rows, -1 not known.
    int32_t SlotSeconds = -1;
};

// Whether every result asked for has a whole distribution counted under the filter asked for;
// Answer tells why not and the widest aggregation slot. Results receives the results asked for.
bool KeptDistributionsCover(TAdoConnection& connection, const TSba_KeptDistributionsAsk& ask,
                            TSba_KeptDistributionsAnswer& answer, std::set<int32_t>& results);

// One histogram per transaction name (the group's key) over the results asked for, or nothing when
// one of them has no whole distribution (Answer says why).
std::unique_ptr<TSba_GroupsCount> ReadKeptDistributions(TAdoConnection& connection, const TSba_KeptDistributionsAsk& ask,
                                                        TSba_KeptDistributionsAnswer& answer);

}  // namespace sba
