/*
 * Hashes string keys into a flat slot array with linear probing and can keep a value-to-key list
 * beside it. Add and TryFind both go through SlotOf, which ends on the key's slot or on the free
 * one where it belongs. The slot count starts at 1024 and only doubles, so it stays a power of two
 * and masking a hash gives a slot index.
 */
#include "SbaKeyMap.h"

namespace sba {

uint32_t TSba_KeyMap::HashOf(const std::string& key) {
    // FNV-1a, folded to 32 bits.
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The probe loop has no other end than a match or a free slot, so it relies on Add keeping at
// least half the slots free.
size_t TSba_KeyMap::SlotOf(const std::string& key, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].Used && (slots_[i].Hash != hash || slots_[i].Key != key)) i = (i + 1) & mask;
    return i;
}

void TSba_KeyMap::Grow() {
    std::vector<TSlot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (TSlot& slot : old) {
        if (!slot.Used) continue;
        // Stored keys are distinct, so the first free slot will do, and the kept hash saves
        // hashing the text again.
        size_t i = slot.Hash & mask;
        while (slots_[i].Used) i = (i + 1) & mask;
        slots_[i] = std::move(slot);
    }
}

void TSba_KeyMap::Add(const std::string& key, int32_t value) {
    const uint32_t hash = HashOf(key);
    size_t i = SlotOf(key, hash);
    if (slots_[i].Used) return;
    // With 1024 slots the 513th key gives 1026 > 1024 and doubles the array. The slot found before
    // is then stale, because the mask has changed.
    if ((count_ + 1) * 2 > slots_.size()) {
        Grow();
        i = SlotOf(key, hash);
    }
    TSlot& slot = slots_[i];
    slot.Used = true;
    slot.Hash = hash;
    slot.Value = value;
    slot.Key = key;
    ++count_;
    if (!ReverseIndex || value < 0) return;
    const auto at = static_cast<size_t>(value);
    if (at >= reverseKeys_.size()) {
        reverseKeys_.resize(at + 10);
        reverseSet_.resize(at + 10, false);
    }
    reverseKeys_[at] = key;
    reverseSet_[at] = true;
}

bool TSba_KeyMap::TryFind(const std::string& key, int32_t& value) const {
    const TSlot& slot = slots_[SlotOf(key, HashOf(key))];
    if (!slot.Used) return false;
    value = slot.Value;
    return true;
}

int32_t TSba_KeyMap::Find(const std::string& key) const {
    int32_t value = -1;
    return TryFind(key, value) ? value : -1;
}

bool TSba_KeyMap::GetKeyOf(int32_t value, std::string& key) const {
    key.clear();
    if (value < 0 || static_cast<size_t>(value) >= reverseSet_.size() || !reverseSet_[static_cast<size_t>(value)])
        return false;
    key = reverseKeys_[static_cast<size_t>(value)];
    return true;
}

void TSba_KeyMap::Clear() {
    slots_ = std::vector<TSlot>(InitialSlots);
    count_ = 0;
    reverseKeys_.clear();
    reverseSet_.clear();
}

}  // namespace sba
