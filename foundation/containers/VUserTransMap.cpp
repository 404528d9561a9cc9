/*
 * Keeps transaction records sorted by start and answers which of them belongs to a point in time.
 * FindTransaction is the main lookup: Match starts from the caller's hint, consults the ids seen
 * before for the key, probes the surroundings of the time through FindAt, and finally picks the
 * nearest start or end. A hit is remembered in idsByKey_ and as the last time and index, so
 * earlier lookups influence later ones. Intervals, synchronised events and properties are separate
 * stores, though intervals share the overall minimum start and maximum end with the transactions.
 */
#include "VUserTransMap.h"

#include <algorithm>
#include <cmath>

#include "TextUtils.h"

namespace sba {

namespace {

// Both ends count as inside, and times that are equal at precision 3 count as touching.
bool Contains(const TVUserTransRec& r, double t) {
    return CompareAtPrecision(3, r.Start, t) <= 0 && CompareAtPrecision(3, t, r.End) <= 0;
}

}  // namespace

TVUserTransMap::TVUserTransMap()
    : idsByKey_(std::make_unique<TNumbersHashTable>(256)), syncTrans_(std::make_unique<TSyncTransHashTable>(256)) {
    // One key can belong to several transactions, so its entry has to hold a list of ids; Match
    // searches that list.
    idsByKey_->MultiValue = true;
    recs_.reserve(static_cast<size_t>(capacity_));
}

TVUserTransMap::~TVUserTransMap() = default;

int32_t TVUserTransMap::AddTransaction(int32_t transId, int32_t pathId, double, double start, double end,
                                       const std::string&, int64_t key) {
    if (count_ == capacity_) {
        capacity_ += 150;
        recs_.reserve(static_cast<size_t>(capacity_));
    }
    int32_t i = count_;
    // The search runs from the back, which is short for records arriving nearly in order. With (1,
    // 5) and (1, 3) stored, a new (1, 4) passes (1, 3), stops at (1, 5) and gets index 1. Records
    // behind the new one move up, so indexes handed out earlier may then point elsewhere.
    while (i > 0) {
        const TVUserTransRec& prev = recs_[static_cast<size_t>(i - 1)];
        if (prev.Start > start || (prev.Start == start && prev.End < end)) --i;
        else break;
    }
    recs_.insert(recs_.begin() + i, TVUserTransRec{start, end, transId, pathId, 0, key});
    ++count_;
    if (end > maxEnd_) maxEnd_ = end;
    if (start < minStart_) minStart_ = start;
    return i;
}

int32_t TVUserTransMap::FindAt(double time) const {
    if (count_ == 0) return -1;
    int32_t i = 0, first = -1;
    // The sort order allows stopping at the first record that starts after the time. Meanwhile
    // first notes the earliest one that has not ended yet.
    while (i < count_ && CompareAtPrecision(3, recs_[static_cast<size_t>(i)].Start, time) <= 0) {
        if (first == -1 && recs_[static_cast<size_t>(i)].End >= time) first = i;
        ++i;
    }
    int32_t k = 0;
    // Going backwards finds the latest started record that still reaches the time. If there is
    // none, k stays 0 and the Contains test below decides.
    for (int32_t j = i - 1; j >= 0; --j)
        if (CompareAtPrecision(3, recs_[static_cast<size_t>(j)].End, time) >= 0) {
            k = j;
            break;
        }
    if (!Contains(recs_[static_cast<size_t>(k)], time)) return -1;
    const int32_t candidate = k;

    std::vector<int32_t> kept;
    // For records (0, 10), (2, 8), (2, 6) and time 5 the start distances are 5, 3 and 3, so the
    // last two are kept. Their end distances are 3 and 1, so index 2 wins.
    for (int32_t m = std::max(first, 0); m <= candidate; ++m) {
        const TVUserTransRec& r = recs_[static_cast<size_t>(m)];
        if (!Contains(r, time)) continue;
        if (kept.empty()) {
            kept.push_back(m);
            continue;
        }
        const int c = CompareAtPrecision(3, std::fabs(r.Start - time),
                                         std::fabs(recs_[static_cast<size_t>(kept[0])].Start - time));
        if (c < 0) kept.assign(1, m);
        else if (c == 0) kept.push_back(m);
    }
    if (kept.empty()) return candidate;
    if (kept.size() == 1) return kept[0];
    int32_t best = kept[0];
    // A tie at precision 7 leaves the earlier index in place.
    for (size_t n = 1; n < kept.size(); ++n) {
        const double d = std::fabs(recs_[static_cast<size_t>(kept[n])].End - time);
        if (CompareAtPrecision(7, d, std::fabs(recs_[static_cast<size_t>(best)].End - time)) < 0) best = kept[n];
    }
    return best;
}

int32_t TVUserTransMap::TransIdAt(int32_t index) const {
    return index < 0 || index >= count_ ? -1 : recs_[static_cast<size_t>(index)].TransId;
}

void TVUserTransMap::Neighbours(int32_t hint, double t, int32_t& prev, bool& samePrev, int32_t& next,
                                bool& sameNext) const {
    const int32_t a = TransIdAt(hint);
    // Finding no record counts as the same transaction, so a gap beside the time is no sign of a
    // change.
    auto same = [&](int32_t idx) { return idx == -1 || TransIdAt(idx) == a; };
    prev = FindAt(t - 1.0);
    samePrev = same(prev);
    // The closer probe at half the distance runs only if the wider one showed no other
    // transaction, and its result then replaces the first.
    if (samePrev) {
        prev = FindAt(t - 0.5);
        samePrev = same(prev);
    }
    next = FindAt(t + 1.0);
    sameNext = same(next);
    if (sameNext) {
        next = FindAt(t + 0.5);
        sameNext = same(next);
    }
}

int32_t TVUserTransMap::LastStartAtOrBefore(double t) const {
    int32_t i = 0;
    while (i < count_ && CompareAtPrecision(3, recs_[static_cast<size_t>(i)].Start, t) <= 0) ++i;
    // Answers 0 also when no record has started yet or the map is empty, so callers must check the
    // count themselves.
    return std::max(i - 1, 0);
}

int32_t TVUserTransMap::Match(int32_t hint, int32_t key, double t) const {
    // A repeated time gets the previous answer, whatever the hint and key are.
    if (t == lastTime_ && lastIndex_ != -1) return lastIndex_;
    const int32_t a = TransIdAt(hint);
    const TNumbersVal* found = idsByKey_->Find(key);
    const TIntegerArray empty;
    const TIntegerArray& ids = found ? found->Values : empty;
    auto inIds = [&](int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };

    // The hint stands if its transaction was matched to this key before, or, further down, if both
    // sides show no other transaction.
    if (!ids.empty() && inIds(a)) return hint;
    int32_t prev = -1, next = -1;
    bool samePrev = true, sameNext = true;
    Neighbours(hint, t, prev, samePrev, next, sameNext);
    if (samePrev && sameNext) return hint;
    if (!ids.empty()) {
        if (!samePrev && inIds(prev == -1 ? a : TransIdAt(prev))) return prev;
        if (!sameNext && inIds(next == -1 ? a : TransIdAt(next))) return next;
    }
    // The rest is decided by distance, from the lowest of the three indexes up to the last record
    // started by t. With (0, 10) and (10.1, 20) at t = 10.3, the first is 0.3 away by its end and
    // the second 0.2 by its start, so the second wins.
    const int32_t lo = std::max(std::min({hint, next, prev}), 0);
    const int32_t hi = LastStartAtOrBefore(t);
    if (hi < lo || count_ == 0) return hint;
    int32_t result = hint;
    double best = 2147483647.0;
    for (int32_t r = lo; r <= hi; ++r) {
        const TVUserTransRec& rec = recs_[static_cast<size_t>(r)];
        const double ds = std::fabs(rec.Start - t);
        if (CompareAtPrecision(5, ds, best) < 0) {
            result = r;
            best = ds;
        }
        const double de = std::fabs(rec.End - t);
        if (CompareAtPrecision(5, de, best) < 0) {
            result = r;
            best = de;
        }
    }
    return result;
}

int32_t TVUserTransMap::NewId() {
    // The source is asked once and its answer kept, so unmatched lookups share one id. Without a
    // source the id stays -1.
    if (newIdCache_ == -1 && NewIdSource) newIdCache_ = NewIdSource();
    return newIdCache_;
}

void TVUserTransMap::FindTransaction(int32_t hint, int32_t key, double time, int32_t& index, TVUserTransRec& rec) {
    if (hint < -1 || hint >= count_) hint = -1;
    const int32_t found = Match(hint, key, time);
    if (found >= 0 && found < count_) {
        rec = recs_[static_cast<size_t>(found)];
        index = found;
        // Remembering the id under the key lets Match prefer this transaction for the same text
        // later.
        idsByKey_->Add(key, rec.TransId);
        lastTime_ = time;
        lastIndex_ = found;
        return;
    }
    // A miss leaves the remembered time and index alone, and Start, Flags and Key of rec as the
    // caller passed them.
    index = -1;
    rec.TransId = NewId();
    rec.PathId = -1;
    rec.End = time;
}

// An index outside the records, negative ones included, throws std::out_of_range.
void TVUserTransMap::GetRecord(int32_t index, TVUserTransRec& rec) const { rec = recs_.at(static_cast<size_t>(index)); }

// Bits are added to those already set; none is cleared.
void TVUserTransMap::SetFlags(int32_t index, uint32_t bits) { recs_.at(static_cast<size_t>(index)).Flags |= bits; }

int32_t TVUserTransMap::SetProperty(const std::string& name, const std::string& value) {
    const int32_t i = properties_.IndexOfName(name);
    if (i < 0) return properties_.Add(name + "=" + value);
    // Replacing the text in place keeps the property's index.
    properties_.SetString(i, name + "=" + value);
    return i;
}

void TVUserTransMap::GetProperty(const std::string& name, std::string& value) const {
    const int32_t i = properties_.IndexOfName(name);
    value = i < 0 ? std::string() : properties_.ValueFromIndex(i);
}

void TVUserTransMap::AddInterval(const std::string& name, double start, double end) {
    intervals_.push_back(TTransEventRec{name, start, end});
    if (start < minStart_) minStart_ = start;
    if (end > maxEnd_) maxEnd_ = end;
}

double TVUserTransMap::GetIntervalMidpoint(const std::string& name, double time) const {
    double result = -1.0;
    for (auto it = intervals_.rbegin(); it != intervals_.rend(); ++it) {
        // Stopping here relies on intervals being added by ascending start. For one name with
        // intervals 5..7, 10..12 and 15..17 and time 8, the scan sets 16, then 11, and stops at 5,
        // so the first interval starting at or after the time gives the result.
        if (CompareAtPrecision(3, it->Start, time) < 0) break;
        if (it->Name == name) result = (it->Start + it->End) / 2;
    }
    return result;
}

void TVUserTransMap::AddSyncTrans(int64_t key, double time1, double time2) { syncTrans_->Add(key, time1, time2); }

double TVUserTransMap::GetSyncTransMidpoint(int64_t key) const {
    const TSyncTransEvent* e = syncTrans_->Find(key);
    return e ? (e->Time1 + e->Time2) / 2 : -1.0;
}

}  // namespace sba
