#pragma once
// A graph's select list: up to 101 entries of expression, aggregate code, factor, result-set code,
// alias and flag, read through an order of select positions.
#include <array>
#include <cstdint>
#include <string>

#include "Persistent.h"
#include "SbaDriverTypes.h"

namespace sba {

class TSba_SelectStringData : public TPersistent {
public:
    static constexpr int32_t Capacity = 101;

    // Stores the entry at index Count and appends it to the order. A 102nd entry is refused with
    // Exception, nothing written.
    void AddSelect(const std::string& expression, uint8_t aggregateCode, const std::string& factor,
                   uint8_t resultSetCode, const std::string& alias, uint8_t flag);
    // The entry at select position Position; Exception outside 0 .. OrderCount - 1.
    void GetSelect(int32_t position, std::string& expression, uint8_t& aggregateCode, std::string& factor,
                   uint8_t& resultSetCode, std::string& alias, uint8_t& flag) const;
    // The driver's record: "@" + unwrapped expression + "@", the alias, "@" + factor + "@" and the codes.
    void GetSelectRecord(int32_t position, TSelectStringStructure& rec) const;
    // "@" + the unwrapped Text + "@".
    static void GetFunctionMacro(const std::string& text, std::string& macro);
    // The text inside a "Function:" entry ("Function:(x)" gives "x"); other texts unchanged.
    static std::string UnwrapFunction(const std::string& expression);
    int32_t CountByFlag(uint8_t flag) const;

    // Empty for an entry index of 100 or more.
    std::string GetAlias(int32_t position) const;
    uint8_t GetResultSetCode(int32_t position) const { return resultSetCodes_[Entry(position)]; }
    uint8_t GetAggregateCode(int32_t position) const { return aggregateCodes_[Entry(position)]; }
    uint8_t GetFlag(int32_t position) const { return flags_[Entry(position)]; }
    const std::string& GetExpression(int32_t position) const { return expressions_[Entry(position)]; }
    const std::string& GetFactor(int32_t position) const { return factors_[Entry(position)]; }

    int32_t Count() const { return count_; }
    int32_t OrderCount() const { return orderCount_; }
    // The entry index of a select position.
    int32_t EntryIndex(int32_t position) const { return static_cast<int32_t>(Entry(position)); }

    // From another select list: every entry, the counts and the order; another class is ignored.
    void Assign(const TPersistent& source) override;

private:
    size_t Entry(int32_t position) const;

    std::array<std::string, Capacity> expressions_, factors_, aliases_;
    std::array<uint8_t, Capacity> aggregateCodes_{}, resultSetCodes_{}, flags_{};
    std::array<int32_t, Capacity> order_{};
    int32_t count_ = 0;
    int32_t orderCount_ = 0;
};

class TSba_SelectString : public TPersistent {
public:
    void Assign(const TPersistent& source) override;
    TSba_SelectStringData Data;
};

}  // namespace sba
