/*
 * Collects clicks, the requests and transactions behind them, occurrences and areas, and hands out
 * short URL names. A caller gets the transaction first, then the request pointing to it, then adds
 * the click with that request. Clicks and occurrences hold plain pointers, which stay valid
 * because the records sit behind unique_ptr and no method here erases them.
 */
#include "SbaSarmData.h"

#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

TSarmClickIdEvent* TSarmClickIdsHashTable::Add(int64_t clickId) {
    auto e = std::make_unique<TSarmClickIdEvent>();
    e->Key = clickId;
    TSarmClickIdEvent* raw = e.get();
    Append(GetBucketIndex(clickId), std::move(e));
    return raw;
}

TSarmData::TSarmData() { occurrences_.reserve(64); }

// The underscores keep triples apart: 1, 23, 4 gives "1_23_4", but 12, 3, 4 gives "12_3_4".
std::string TSarmData::Key(int32_t a, int32_t b, int32_t c) {
    return IntToStr(a) + "_" + IntToStr(b) + "_" + IntToStr(c);
}

TSarmTransactionInfo* TSarmData::Transaction(int32_t sarmEventId, int32_t treePathId, int32_t vuserIndex) {
    auto& slot = transactions_[Key(sarmEventId, treePathId, vuserIndex)];
    if (!slot) slot = std::make_unique<TSarmTransactionInfo>(TSarmTransactionInfo{sarmEventId, treePathId, vuserIndex});
    return slot.get();
}

TSarmRequestInfo* TSarmData::Request(int32_t urlId, int32_t treePathId, int32_t vuserIndex,
                                     TSarmTransactionInfo* transaction) {
    auto& slot = requests_[Key(urlId, treePathId, vuserIndex)];
    // The transaction is no part of the key, so a repeated triple returns the first record with
    // its first transaction.
    if (!slot) slot = std::make_unique<TSarmRequestInfo>(TSarmRequestInfo{urlId, treePathId, vuserIndex, transaction});
    return slot.get();
}

void TSarmData::AddClick(int32_t clickId, double endTime, double value, TSarmRequestInfo* request) {
    TSarmClickIdEvent* e = clicks_.Add(clickId);
    e->EndTime = endTime;
    e->Value = value;
    e->Request = request;
}

void TSarmData::AddOccurrence(double endTime, double value, TSarmTransactionInfo* transaction) {
    occurrences_.push_back({endTime, value, transaction});
}

bool TSarmData::AreaChain(int32_t index, std::vector<TSarmArea>& chain) const {
    chain.clear();
    while (index != -1) {
        const auto it = index < 0 ? areas_.end() : areas_.find(index);
        // A chain without a circle holds at most as many areas as are stored. With 1 and 2 as each
        // other's parent, the third round finds two entries in the chain and stops.
        if (it == areas_.end() || chain.size() >= areas_.size()) return false;
        chain.push_back(it->second);
        index = it->second.ParentIndex;
    }
    return true;
}

std::string TURLShortNames::GetShortName(const std::string& url) {
    const auto known = names_.find(url);
    if (known != names_.end()) return known->second;
    const std::string base = ShortenURL(url, BaseLength);
    const int32_t count = ++bases_[base];
    std::string name = count == 1 ? base : Format("%0:s (%1:d)", {base, static_cast<int64_t>(count)});
    names_.emplace(url, name);
    return name;
}

void TURLShortNames::AddExisting(const std::string& url, const std::string& shortName) {
    if (!names_.emplace(url, shortName).second) return;
    // Counting the base here makes the next new URL of the same short form get " (2)" instead of
    // the bare base.
    ++bases_[ShortenURL(url, BaseLength)];
}

void TURLShortNames::Clear() {
    names_.clear();
    bases_.clear();
}

}  // namespace sba
