/*
 * Stores a select list in parallel arrays and reads it through order_, which maps a select
 * position to an entry index. AddSelect fills one slot in each array and appends its index to the
 * order, so for a list built this way position and index are equal. Reads by position pass through
 * Entry, which checks the range. For the driver, expressions are unwrapped and set between "@"
 * signs.
 */
#include "SbaSelectString.h"

#include "SysUtils.h"

namespace sba {

namespace {
constexpr const char* FunctionPrefix = "Function:";
// Must equal the length of FunctionPrefix, as UnwrapFunction skips by this number.
constexpr size_t FunctionPrefixLength = 9;
}  // namespace

// The prefix may stand anywhere, and text before it is dropped. One character after the prefix and
// the last character are cut by position: "Function:(x)" has 12 characters, start is 10 and the
// length 12 - 10 - 1 = 1, which leaves "x".
std::string TSba_SelectStringData::UnwrapFunction(const std::string& expression) {
    const size_t p = expression.find(FunctionPrefix);
    if (p == std::string::npos) return expression;
    const size_t start = p + FunctionPrefixLength + 1;
    // A bare "Function:" has 9 characters and start is 10; substr would throw there, so the result
    // is empty.
    if (start + 1 > expression.size()) return "";
    return expression.substr(start, expression.size() - start - 1);
}

void TSba_SelectStringData::AddSelect(const std::string& expression, uint8_t aggregateCode, const std::string& factor,
                                      uint8_t resultSetCode, const std::string& alias, uint8_t flag) {
    // Checked before the first write, so a refused entry changes nothing.
    if (count_ >= Capacity || orderCount_ >= Capacity)
        throw Exception("The select list holds at most " + IntToStr(Capacity) + " entries");
    const auto i = static_cast<size_t>(count_);
    expressions_[i] = expression;
    aggregateCodes_[i] = aggregateCode;
    factors_[i] = factor;
    resultSetCodes_[i] = resultSetCode;
    aliases_[i] = alias;
    flags_[i] = flag;
    // Both counters move only after all fields are stored, so an exception while copying a string
    // leaves the list at its old length.
    order_[static_cast<size_t>(orderCount_++)] = count_++;
}

// The range is that of the order, not of the entries; a position has to be translated here before
// it may index the arrays.
size_t TSba_SelectStringData::Entry(int32_t position) const {
    if (position < 0 || position >= orderCount_)
        throw Exception("Select position " + IntToStr(position) + " out of range");
    return static_cast<size_t>(order_[static_cast<size_t>(position)]);
}

void TSba_SelectStringData::GetSelect(int32_t position, std::string& expression, uint8_t& aggregateCode,
                                      std::string& factor, uint8_t& resultSetCode, std::string& alias,
                                      uint8_t& flag) const {
    const size_t i = Entry(position);
    expression = expressions_[i];
    aggregateCode = aggregateCodes_[i];
    factor = factors_[i];
    resultSetCode = resultSetCodes_[i];
    alias = aliases_[i];
    flag = flags_[i];
}

void TSba_SelectStringData::GetSelectRecord(int32_t position, TSelectStringStructure& rec) const {
    const size_t i = Entry(position);
    // Cleared first, so a record used again carries nothing over from an earlier call in fields
    // not set below.
    rec = TSelectStringStructure{};
    GetFunctionMacro(expressions_[i], rec.Expression);
    rec.Alias = aliases_[i];
    rec.Factor = "@" + factors_[i] + "@";
    rec.AggregateFunction = aggregateCodes_[i];
    rec.ResultSetFunction = resultSetCodes_[i];
}

void TSba_SelectStringData::GetFunctionMacro(const std::string& text, std::string& macro) {
    macro = "@" + UnwrapFunction(text) + "@";
}

int32_t TSba_SelectStringData::CountByFlag(uint8_t flag) const {
    int32_t n = 0;
    for (int32_t p = 0; p < orderCount_; ++p)
        if (flags_[Entry(p)] == flag) ++n;
    return n;
}

std::string TSba_SelectStringData::GetAlias(int32_t position) const {
    const size_t i = Entry(position);
    return i >= 100 ? std::string() : aliases_[i];
}

void TSba_SelectStringData::Assign(const TPersistent& source) {
    const auto* s = dynamic_cast<const TSba_SelectStringData*>(&source);
    if (!s || s == this) return;
    // The arrays have a fixed size and are copied whole, so unused slots are overwritten too and
    // no old entry remains.
    expressions_ = s->expressions_;
    factors_ = s->factors_;
    aliases_ = s->aliases_;
    aggregateCodes_ = s->aggregateCodes_;
    resultSetCodes_ = s->resultSetCodes_;
    flags_ = s->flags_;
    order_ = s->order_;
    count_ = s->count_;
    orderCount_ = s->orderCount_;
}

void TSba_SelectString::Assign(const TPersistent& source) {
    if (const auto* s = dynamic_cast<const TSba_SelectString*>(&source)) Data.Assign(s->Data);
}

}  // namespace sba
