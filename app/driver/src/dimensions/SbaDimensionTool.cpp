/*
 * Passes automation values on as text to a dimension's AddValue. For a null dimension or one of
 * another kind the cast yields nullptr, and the calls do nothing.
 */
#include "SbaDimensionTool.h"

#include "SbaDiscreteDimension.h"

namespace sba {

TSba_Dimension* TDimensionTool::Discrete() const { return dynamic_cast<TSba_DiscreteDimension*>(dimension_); }

void TDimensionTool::AddValues(const Variant& value) {
    TSba_Dimension* d = Discrete();
    if (!d || value.IsEmptyOrNull()) return;
    d->AddValue(value.AsString());
}

void TDimensionTool::AddValues(const TArrayOfVars& values) {
    TSba_Dimension* d = Discrete();
    if (!d) return;
    // No empty or null test here, unlike the single-value overload.
    for (const Variant& v : values) d->AddValue(v.AsString());
}

void TDimensionTool::AddValues(const std::vector<std::string>& values) {
    TSba_Dimension* d = Discrete();
    if (!d) return;
    for (const std::string& v : values) d->AddValue(v);
}

}  // namespace sba
