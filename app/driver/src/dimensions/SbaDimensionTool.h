#pragma once
// TDimensionTool: adds values handed in by the automation layer to a discrete dimension.
#include <string>
#include <vector>

#include "SbaDimension.h"
#include "Variant.h"

namespace sba {

class TDimensionTool {
public:
    // Dimension is not owned.
    explicit TDimensionTool(TSba_Dimension* dimension) : dimension_(dimension) {}

    // A single value as its text; an empty or null value adds nothing.
    void AddValues(const Variant& value);
    // Each element in order.
    void AddValues(const TArrayOfVars& values);
    void AddValues(const std::vector<std::string>& values);

private:
    // The dimension when it is discrete, else nullptr.
    TSba_Dimension* Discrete() const;

    TSba_Dimension* dimension_;
};

}  // namespace sba
