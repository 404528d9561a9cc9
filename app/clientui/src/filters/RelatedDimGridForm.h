#pragma once
// "Set Dimension Information": the editor of a related continuous dimension, one minimum/maximum
// pair per value of its base dimension, checked against the metadata's pairs.
#include <cstdint>
#include <memory>
#include <string>

#include "Forms.h"
#include "Grids.h"
#include "SbaRelatedContinuousDimension.h"
#include "StdCtrls.h"

namespace sba {

// A value rounded to four decimals (a difference beyond the fourth decimal counts as none), as
// the number of ten-thousandths.
int64_t RoundToFourDecimals(double value);
// The rounded value printed with four decimals.
std::string FourDecimalsText(double value);

class TRelatedDimForm : public TForm {
public:
    explicit TRelatedDimForm(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TRelatedDimForm"; }

    // Before showing: one row per record of the metadata dimension, then Current's records (nil:
    // none) over the rows of the same name.
    void Setup(const TSba_RelatedContinuousDimension* metaDimension, const TSba_RelatedContinuousDimension* current);
    // After OK: the records that narrow the metadata's ranges.
    TSba_RelatedContinuousDimension* GetResult() const { return result_.get(); }

    // Keeps the dialog open (modal result none) on an invalid number or a range out of bounds.
    void BtnOKClick(TObject* sender);

    TStringGrid* DimensionGrid = nullptr;
    TButton* BtnOK = nullptr;
    TButton* BtnCancel = nullptr;

private:
    const TSba_RelatedContinuousDimension* meta_ = nullptr;
    std::unique_ptr<TSba_RelatedContinuousDimension> result_;
};

}  // namespace sba
