#pragma once
// What the current-generation loader keeps of the server-side breakdown until the end of the load:
// the SARM click events by click id, the SARM transaction contexts and requests they share, the
// SARM transaction occurrences and the SARM areas; and the short names of J2EE URL requests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "HashTables.h"

namespace sba {

// A SARM transaction as the clicks under one transaction context name it.
struct TSarmTransactionInfo {
    int32_t SarmEventId = -1;
    int32_t TreePathId = -1;
    int32_t VuserIndex = -1;
};

// A SARM request: the URL_map row of the clicked download and its tree path.
struct TSarmRequestInfo {
    int32_t UrlId = -1;
    int32_t TreePathId = -1;
    int32_t VuserIndex = -1;
    TSarmTransactionInfo* Transaction = nullptr;  // not owned
};

// A click: a web download that carried a click id.
class TSarmClickIdEvent : public THashElement {
public:
    int64_t Key = 0;  // the click id
    double EndTime = 0.0;
    double Value = 0.0;
    TSarmRequestInfo* Request = nullptr;  // not owned
};

// Click events by click id; a click id may occur several times, found in arrival order.
class TSarmClickIdsHashTable : public THashTable {
public:
    explicit TSarmClickIdsHashTable(int32_t bucketCount = 256) : THashTable(bucketCount) {}

    TSarmClickIdEvent* Add(int64_t clickId);  // always a new element
    TSarmClickIdEvent* Find(int64_t clickId) const { return FindKey<TSarmClickIdEvent>(clickId); }
    int32_t Remove(int64_t) override { return -1; }
    TSarmClickIdEvent* ItemAtPos(const TBucketPos& pos) const {
        return static_cast<TSarmClickIdEvent*>(THashTable::ItemAtPos(pos));
    }
};

// A SARM transaction occurrence: the end of a transaction whose children carried clicks.
struct TSarmServerTransEvent {
    double EndTime = 0.0;
    double Value = 0.0;
    TSarmTransactionInfo* Transaction = nullptr;  // not owned
};

// A stored SARM area: its parent's index (-1 for a root) and its SARM_Areas id.
struct TSarmArea {
    int32_t ParentIndex = -1;
    int32_t AreaId = -1;
};

// What the SARM tie-in needs of the transaction whose children are being written: its name, tree
// path, end time, value and virtual-user index (set by the caller), and the SARM transaction and
// tree path the first registered click gives it.
struct TSarmTransactionContext {
    std::string Name;
    int32_t TreePathId = -1;
    double EndTime = 0.0;
    double Value = 0.0;
    int32_t VuserIndex = -1;
    int32_t SarmEventId = -1;
    int32_t SarmTreePathId = -1;
    bool ClickRegistered = false;
};

class TSarmData {
public:
    TSarmData();

    // The shared record of the three integers, made on first use.
    TSarmTransactionInfo* Transaction(int32_t sarmEventId, int32_t treePathId, int32_t vuserIndex);
    TSarmRequestInfo* Request(int32_t urlId, int32_t treePathId, int32_t vuserIndex,
                              TSarmTransactionInfo* transaction);
    void AddClick(int32_t clickId, double endTime, double value, TSarmRequestInfo* request);
    TSarmClickIdEvent* FindClick(int32_t clickId) const { return clicks_.Find(clickId); }
    const TSarmClickIdsHashTable& Clicks() const { return clicks_; }

    void AddOccurrence(double endTime, double value, TSarmTransactionInfo* transaction);
    const std::vector<TSarmServerTransEvent>& Occurrences() const { return occurrences_; }

    // Areas by index; a later area of the same index replaces the earlier one.
    void SetArea(int32_t index, int32_t parentIndex, int32_t areaId) { areas_[index] = {parentIndex, areaId}; }
    // The chain from the area of Index up to its root, the area itself first; false when an index
    // is below 0 or not stored, or the parents run in a circle.
    bool AreaChain(int32_t index, std::vector<TSarmArea>& chain) const;

private:
    static std::string Key(int32_t a, int32_t b, int32_t c);
    TSarmClickIdsHashTable clicks_{256};
    std::unordered_map<std::string, std::unique_ptr<TSarmTransactionInfo>> transactions_;
    std::unordered_map<std::string, std::unique_ptr<TSarmRequestInfo>> requests_;
    std::vector<TSarmServerTransEvent> occurrences_;
    std::map<int32_t, TSarmArea> areas_;
};

// The short names of J2EE URL requests: a URL shortened to 40 characters, with " (n)" from the
// second URL of the same short form on.
class TURLShortNames {
public:
    static constexpr int BaseLength = 40;
    std::string GetShortName(const std::string& url);
    // A URL with its stored short name (from an earlier import); a URL already known is kept.
    void AddExisting(const std::string& url, const std::string& shortName);
    void Clear();

private:
    std::unordered_map<std::string, std::string> names_;  // URL to short name
    std::unordered_map<std::string, int32_t> bases_;      // short base to use count
};

}  // namespace sba
