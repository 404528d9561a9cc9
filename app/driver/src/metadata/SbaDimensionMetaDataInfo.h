#pragma once
// TSba_DimensionMetaDataInfo: what a graph or the whole session can filter by: its dimensions with
// their values, its dimension functions, the dimensions shown as raw-data columns and the
// dimensions that hold no value or a single one (kept apart from the others).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "SbaDimeFunc.h"
#include "SbaDimension.h"
#include "StringList.h"

namespace sba {

class TSba_DimensionMetaDataInfo : public TPersistent {
public:
    static constexpr int32_t MaxDimensions = 100;

    TSba_DimensionMetaDataInfo() = default;
    ~TSba_DimensionMetaDataInfo() override;

    // Frees the dimensions (last first) and the single-value dimensions; empties the lists.
    virtual void Clear();
    // Frees the own content and takes full copies of Source's; EConvertError for another class.
    void Assign(const TPersistent& source) override;

    int32_t DimensionCount() const { return static_cast<int32_t>(dims_.size()); }
    // nullptr outside the dimensions.
    TSba_Dimension* GetDimension(int32_t index) const;
    // The first dimension whose name equals Name without regard to case; nullptr / -1 when none.
    TSba_Dimension* FindDimension(const std::string& name) const;
    int32_t IndexOfDimension(const std::string& name) const;
    // The first related dimension at or after FromIndex whose base dimension is Base's name (exact).
    TSba_Dimension* FindRelatedDimension(const TSba_Dimension& base, int32_t fromIndex) const;
    // Appends a full copy made by the dimension's own kind and answers it; Exception when
    // MaxDimensions are held (nothing is added).
    TSba_Dimension* AddDimensionCopy(const TSba_Dimension& dimension);
    // Takes the dimension out of the list; it is freed with FreeIt, else handed to the caller.
    // An index outside the dimensions changes nothing and answers nullptr.
    std::unique_ptr<TSba_Dimension> DeleteDimension(int32_t index, bool freeIt);
    // Clears List, then adds the dimensions and the single-value dimensions.
    void FillDimensionList(TDimensionList& list) const;

    int32_t GetSingleValueCount() const { return static_cast<int32_t>(singleValueDims_.size()); }
    // nullptr outside the single-value dimensions.
    TSba_Dimension* GetSingleValueDimension(int32_t index) const;
    // Exact name.
    TSba_Dimension* FindSingleValueDimension(const std::string& name) const;
    void AddSingleValueDimension(std::unique_ptr<TSba_Dimension> dimension);
    // FindDimension, then FindSingleValueDimension.
    TSba_Dimension* FindAnyDimension(const std::string& name) const;

    TSba_DimeFuncList Functions;
    // Dimension names shown as columns of raw data.
    TStringList RawDataDimes;
    // Internal dimension names not shown as raw-data columns when they hold one value.
    TStringList DimsDontShowOneValue;

private:
    std::vector<std::unique_ptr<TSba_Dimension>> dims_;
    std::vector<std::unique_ptr<TSba_Dimension>> singleValueDims_;
};

}  // namespace sba
