#pragma once
// TSba_KeyMap: a secondary table's keys with their ids (key text → id, and for the table that asks
// for it the key of an id). Nothing walks it, so it is an open-addressing table that grows with its
// keys: a look-up is one probe of a flat array in the common case, which keeps fact rows that
// resolve texts through tables of 10^5 keys close to the rate of rows with their ids given.
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

class TSba_KeyMap {
public:
    static constexpr size_t InitialSlots = 1024;

    // A present key keeps its value. With ReverseIndex the key is recorded as the key of its value
    // (never for a negative value); a later key of the same value replaces it.
    void Add(const std::string& key, int32_t value);
    bool TryFind(const std::string& key, int32_t& value) const;
    int32_t Find(const std::string& key) const;  // -1 when missing
    // The key recorded under value; false (and an empty key) when none was recorded.
    bool GetKeyOf(int32_t value, std::string& key) const;
    size_t Count() const { return count_; }
    void Clear();

    bool ReverseIndex = false;

private:
    struct TSlot {
        bool Used = false;
        uint32_t Hash = 0;
        int32_t Value = 0;
        std::string Key;
    };
    static uint32_t HashOf(const std::string& key);
    // The slot holding key, or the free slot where it belongs.
    size_t SlotOf(const std::string& key, uint32_t hash) const;
    void Grow();

    std::vector<TSlot> slots_ = std::vector<TSlot>(InitialSlots);
    size_t count_ = 0;
    std::vector<std::string> reverseKeys_;
    std::vector<bool> reverseSet_;
};

}  // namespace sba
