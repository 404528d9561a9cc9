#pragma once
// A virtual user's transaction instances in time order: which transaction ran at a given time (with
// tolerance for clocks that differ by fractions of a second), which transactions a statement text
// was matched to before, named intervals and synchronised transaction events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HashTables.h"
#include "StringList.h"

namespace sba {

// Transaction and path ids are 32 bits wide: 16 bits wrap above 32767.
struct TVUserTransRec {
    double Start = 0.0;
    double End = 0.0;
    int32_t TransId = 0;
    int32_t PathId = 0;
    uint32_t Flags = 0;
    int64_t Key = 0;
};

struct TTransEventRec {
    std::string Name;
    double Start = 0.0;
    double End = 0.0;
};
using TTransEventArray = std::vector<TTransEventRec>;

class TVUserTransMap {
public:
    TVUserTransMap();
    virtual ~TVUserTransMap();
    TVUserTransMap(const TVUserTransMap&) = delete;
    TVUserTransMap& operator=(const TVUserTransMap&) = delete;

    // Inserts in order of ascending Start, equal Starts by descending End (equal records after the
    // existing ones); the index of the new record.
    int32_t AddTransaction(int32_t transId, int32_t pathId, double unused, double start, double end,
                           const std::string& name, int64_t key);
    // The record containing Time (the one whose start is nearest, then whose end is nearest), or -1.
    int32_t FindAt(double time) const;
    // The record matching a statement with text id Key at Time, starting from Hint (-1 for none).
    // No match: Index -1, Rec.TransId the new id, Rec.PathId -1, Rec.End Time.
    void FindTransaction(int32_t hint, int32_t key, double time, int32_t& index, TVUserTransRec& rec);
    void GetRecord(int32_t index, TVUserTransRec& rec) const;
    void SetFlags(int32_t index, uint32_t bits);

    int32_t SetProperty(const std::string& name, const std::string& value);
    void GetProperty(const std::string& name, std::string& value) const;

    void AddInterval(const std::string& name, double start, double end);
    double GetIntervalMidpoint(const std::string& name, double time) const;

    void AddSyncTrans(int64_t key, double time1, double time2);
    double GetSyncTransMidpoint(int64_t key) const;

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    double MaxEnd() const { return maxEnd_; }
    double MinStart() const { return minStart_; }

    // Answers a new transaction id for lookups that match nothing; set by the owning loader.
    std::function<int32_t()> NewIdSource;

private:
    void Neighbours(int32_t hint, double t, int32_t& prev, bool& samePrev, int32_t& next, bool& sameNext) const;
    int32_t LastStartAtOrBefore(double t) const;
    int32_t Match(int32_t hint, int32_t key, double t) const;
    int32_t TransIdAt(int32_t index) const;
    int32_t NewId();

    int32_t count_ = 0;
    int32_t capacity_ = 300;
    std::unique_ptr<TNumbersHashTable> idsByKey_;
    std::vector<TVUserTransRec> recs_;
    int32_t lastIndex_ = -1;
    double lastTime_ = -1.0;
    int32_t newIdCache_ = -1;
    double maxEnd_ = -1.0;
    double minStart_ = 2147483647.0;
    TTransEventArray intervals_;
    std::unique_ptr<TSyncTransHashTable> syncTrans_;
    TStringList properties_;
};

}  // namespace sba
