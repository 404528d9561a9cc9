#pragma once
// Display settings remembered per measurement title (colour, shown or not, scale and how the scale
// was chosen), so that a rebuilt graph shows its measurements as before. A chart window holds one
// TMultiUIInfos with one TUIInfos per part of its graph.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HashTables.h"
#include "IniFiles.h"
#include "SbaUIInfo.h"

namespace sba {

// The entries of a list, hashed by title.
struct TUIInfoEntry : public THashElement {
    TUIInfo Info;
};

// Entries hashed by title (compared exactly) into a fixed number of buckets; no removal by key.
class TUIInfosByTitle : public TBaseStrHashTable {
public:
    explicit TUIInfosByTitle(int32_t bucketCount) : TBaseStrHashTable(bucketCount) {}

    TUIInfo* Find(const std::string& title) const;
    // A new zeroed entry of Title, appended to its bucket.
    TUIInfo* Add(const std::string& title);
    // Removes and frees every entry of that generation.
    void RemoveGeneration(int32_t generation);
    int32_t EntryCount() const { return entryCount_; }
    void Clear() override;
    TUIInfo* ItemAtPos(const TBucketPos& pos) const { return &static_cast<TUIInfoEntry*>(THashTable::ItemAtPos(pos))->Info; }

private:
    int32_t entryCount_ = 0;
};

// What the chart window does with an entry it looks up.
class TUIInfosRules {
public:
    virtual ~TUIInfosRules() = default;
    virtual void EntryAdded(TUIInfo& entry) = 0;
    virtual void EntryFound(TUIInfo& entry) = 0;
};

class TUIInfos {
public:
    static constexpr int32_t BucketCount = 1024;

    TUIInfos() : byTitle_(BucketCount) {}

    // Takes Rules over; the former rules object is freed.
    void SetRules(std::unique_ptr<TUIInfosRules> rules);
    TUIInfosRules* Rules() const { return rules_.get(); }

    // The entry of Title, created zeroed when missing (Added tells which); then the rules get
    // EntryAdded or EntryFound with it.
    TUIInfo* FindOrAdd(const std::string& title, bool& added);
    void RemoveGeneration(int32_t generation) { byTitle_.RemoveGeneration(generation); }
    // The smallest generation of the entries (2147483647 without entries). HasOlder: the list holds
    // entries of more than one generation, so removing the oldest keeps some.
    int32_t OldestGeneration(bool& hasOlder) const;
    // Erases Section, then writes it in one step with the entries of Generation >= MinGeneration in
    // bucket order: "Title", "Color", "Active" (-1 / 0), "Scale", "ScaleState" + their number.
    void SaveToIni(TCustomIniFile& ini, const std::string& section, int32_t minGeneration) const;

    const TUIInfosByTitle& ByTitle() const { return byTitle_; }
    TUIInfosByTitle& ByTitle() { return byTitle_; }
    int32_t EntryCount() const { return byTitle_.EntryCount(); }

private:
    TUIInfosByTitle byTitle_;
    std::unique_ptr<TUIInfosRules> rules_;
};

class TMultiUIInfos {
public:
    int32_t Limit = 1024;  // entries over all lists before Shrink trims

    // N lists; new places get empty lists, places past N are freed.
    void SetCount(int32_t n);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // List I; EListError outside 0 .. Count - 1.
    TUIInfos* GetItem(int32_t i) const;
    TUIInfo* FindOrAdd(int32_t i, const std::string& title, bool& added) { return GetItem(i)->FindOrAdd(title, added); }
    int32_t TotalEntryCount() const;
    // While the lists hold more than Limit entries: the oldest generation of the last list that
    // holds older entries is removed from every list; stops when no list holds older entries.
    void Shrink();
    // [MultiUIInfos] Count, then "UIInfo" + i per list.
    void SaveToIni(TCustomIniFile& ini, int32_t minGeneration) const;

private:
    std::vector<std::unique_ptr<TUIInfos>> items_;
};

}  // namespace sba
