/*
 * Owns two separate lists of dimensions, the ordinary and the single-value ones, and finds, copies
 * and hands them out. Pointers returned by the finders or put into a list by FillDimensionList
 * still belong to this object, and end with the dimension's deletion, Clear, Assign or the
 * destructor. Ordinary names are compared without regard to case, single-value names exactly.
 */
#include "SbaDimensionMetaDataInfo.h"

#include <algorithm>

#include "SbaRelatedContinuousDimension.h"
#include "SysUtils.h"

namespace sba {

// The qualified call states that only this class's Clear runs here; an override's part is already
// destroyed.
TSba_DimensionMetaDataInfo::~TSba_DimensionMetaDataInfo() { TSba_DimensionMetaDataInfo::Clear(); }

// Popping from the back fixes the order of destruction, which vector's own clear() leaves open.
void TSba_DimensionMetaDataInfo::Clear() {
    while (!dims_.empty()) dims_.pop_back();
    Functions.Clear();
    RawDataDimes.Clear();
    singleValueDims_.clear();
    DimsDontShowOneValue.Clear();
}

void TSba_DimensionMetaDataInfo::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TSba_DimensionMetaDataInfo*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Without this check, self-assignment would free the dimensions before copying them.
    if (other == this) return;
    while (!dims_.empty()) dims_.pop_back();
    for (const auto& d : other->dims_) dims_.push_back(d->CreateCopy(true));
    Functions.CopyFrom(other->Functions);
    RawDataDimes.Assign(other->RawDataDimes);
    singleValueDims_.clear();
    for (const auto& d : other->singleValueDims_) singleValueDims_.push_back(d->CreateCopy(true));
    DimsDontShowOneValue.Assign(other->DimsDontShowOneValue);
}

// The range check also serves FindDimension, which passes on the -1 of a name not found.
TSba_Dimension* TSba_DimensionMetaDataInfo::GetDimension(int32_t index) const {
    if (index < 0 || index >= DimensionCount()) return nullptr;
    return dims_[static_cast<size_t>(index)].get();
}

TSba_Dimension* TSba_DimensionMetaDataInfo::FindDimension(const std::string& name) const {
    return GetDimension(IndexOfDimension(name));
}

int32_t TSba_DimensionMetaDataInfo::IndexOfDimension(const std::string& name) const {
    for (int32_t i = 0; i < DimensionCount(); ++i)
        if (SameText(dims_[static_cast<size_t>(i)]->Dimension, name)) return i;
    return -1;
}

// A negative fromIndex searches from the start. To go through all related dimensions, pass the
// index after the last one found.
TSba_Dimension* TSba_DimensionMetaDataInfo::FindRelatedDimension(const TSba_Dimension& base,
                                                                  int32_t fromIndex) const {
    for (int32_t i = std::max(fromIndex, 0); i < DimensionCount(); ++i) {
        TSba_Dimension* d = dims_[static_cast<size_t>(i)].get();
        if (dynamic_cast<TSba_RelatedContinuousDimension*>(d) && d->GetBaseDimension() == base.Dimension) return d;
    }
    return nullptr;
}

// The limit counts only the ordinary dimensions, and names are not checked for duplicates; a
// lookup by name then finds the first. Pointers answered earlier survive growth of the list, since
// only the owning pointers move.
TSba_Dimension* TSba_DimensionMetaDataInfo::AddDimensionCopy(const TSba_Dimension& dimension) {
    if (DimensionCount() >= MaxDimensions)
        throw Exception("Too many dimensions in the metadata (at most " + IntToStr(MaxDimensions) + ")");
    dims_.push_back(dimension.CreateCopy(true));
    return dims_.back().get();
}

// Later dimensions move down by one index. With freeIt the answer is nullptr even on success, so
// it cannot be told from a bad index.
std::unique_ptr<TSba_Dimension> TSba_DimensionMetaDataInfo::DeleteDimension(int32_t index, bool freeIt) {
    if (index < 0 || index >= DimensionCount()) return nullptr;
    std::unique_ptr<TSba_Dimension> taken = std::move(dims_[static_cast<size_t>(index)]);
    dims_.erase(dims_.begin() + index);
    if (freeIt) taken.reset();
    return taken;
}

void TSba_DimensionMetaDataInfo::FillDimensionList(TDimensionList& list) const {
    list.Clear();
    for (const auto& d : dims_) list.Add(d.get());
    for (const auto& d : singleValueDims_) list.Add(d.get());
}

TSba_Dimension* TSba_DimensionMetaDataInfo::GetSingleValueDimension(int32_t index) const {
    if (index < 0 || index >= GetSingleValueCount()) return nullptr;
    return singleValueDims_[static_cast<size_t>(index)].get();
}

TSba_Dimension* TSba_DimensionMetaDataInfo::FindSingleValueDimension(const std::string& name) const {
    for (const auto& d : singleValueDims_)
        if (d->Dimension == name) return d.get();
    return nullptr;
}

// A null pointer is ignored; neither MaxDimensions nor duplicate names are checked here.
void TSba_DimensionMetaDataInfo::AddSingleValueDimension(std::unique_ptr<TSba_Dimension> dimension) {
    if (dimension) singleValueDims_.push_back(std::move(dimension));
}

// An ordinary dimension hides a single-value one of the same name.
TSba_Dimension* TSba_DimensionMetaDataInfo::FindAnyDimension(const std::string& name) const {
    if (TSba_Dimension* d = FindDimension(name)) return d;
    return FindSingleValueDimension(name);
}

}  // namespace sba
