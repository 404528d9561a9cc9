/*
 * Builds and runs a dialog that edits one minimum and maximum per metadata record. Setup fills the
 * grid from the metadata, then lays the current records over the rows of the same name. BtnOKClick
 * reads the grid back, refuses bad rows and fills result_ with the rows that differ from the
 * metadata. Display and checks share RoundToFourDecimals, so text that comes back unedited
 * compares as unchanged. The metadata pointer is kept between the two steps, so its object must
 * outlive them.
 */
#include "RelatedDimGridForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Screen.h"
#include "SilentMessages.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr int kRelatedDimHelpContext = 545;
constexpr int kNameMargin = 45;
constexpr int kMaxNameWidth = 280;

}  // namespace

// Cuts toward zero at the fourth decimal, then steps one further from zero when the scaled value
// lies within 1e-10 of the next whole number. A product of 2899.9999999999995 thus gives 2900
// instead of 2899, while 1234.5 stays 1234.
int64_t RoundToFourDecimals(double value) {
    const double x = value * 10000;
    int64_t n = static_cast<int64_t>(std::trunc(x));
    if (x >= 0) {
        if (1 - (x - static_cast<double>(n)) <= 1e-10) ++n;
    } else if ((x - static_cast<double>(n)) + 1 <= 1e-10) {
        --n;
    }
    return n;
}

std::string FourDecimalsText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(RoundToFourDecimals(value)) / 10000);
    return buffer;
}

TRelatedDimForm::TRelatedDimForm(TComponent* owner) : TForm(owner) {
    Caption = "Set Dimension Information";
    BorderStyle = TFormBorderStyle::bsDialog;
    HelpContext = kRelatedDimHelpContext;
    DimensionGrid = Create<TStringGrid>(this);
    DimensionGrid->SetParent(this);
    DimensionGrid->SetColCount(3);
    DimensionGrid->SetRowCount(2);
    DimensionGrid->SetFixedCols(1);
    DimensionGrid->SetFixedRows(1);
    DimensionGrid->DefaultRowHeight = 15;
    DimensionGrid->Options |= goEditing;
    DimensionGrid->SetColWidth(0, 2 * DimensionGrid->DefaultColWidth);
    DimensionGrid->SetColWidth(1, 81);
    DimensionGrid->SetColWidth(2, 81);
    DimensionGrid->SetCell(1, 0, "Minimum");
    DimensionGrid->SetCell(2, 0, "Maximum");
    BtnOK = Create<TButton>(this);
    BtnOK->Caption = "OK";
    BtnOK->Default = true;
    // The click handler sets the modal result: a refused OK keeps the dialog open.
    BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
    BtnOK->SetParent(this);
    BtnCancel = Create<TButton>(this);
    BtnCancel->Caption = "Cancel";
    BtnCancel->Cancel = true;
    BtnCancel->ModalResult = mrCancel;
    BtnCancel->SetParent(this);
}

void TRelatedDimForm::Setup(const TSba_RelatedContinuousDimension* metaDimension,
                            const TSba_RelatedContinuousDimension* current) {
    meta_ = metaDimension;
    if (!meta_) return;
    result_ = std::make_unique<TSba_RelatedContinuousDimension>(meta_->Dimension, meta_->DimensionTableName,
                                                                meta_->MetadataModule());
    if (current) result_->Assign(*current);
    result_->SetBaseDimension(meta_->GetBaseDimension());
    // A metadata dimension without values still gets two rows, the header and one blank row.
    DimensionGrid->SetRowCount(std::max(2, meta_->NumValues + 1));
    int nameWidth = DimensionGrid->ColWidths(0);
    TRelatedContinuousDimensionValue record;
    for (int32_t i = 0; i < meta_->NumValues; ++i) {
        meta_->GetValueRecord(i, record);
        DimensionGrid->SetCell(0, i + 1, record.Name);
        DimensionGrid->SetCell(1, i + 1, FourDecimalsText(record.Min));
        DimensionGrid->SetCell(2, i + 1, FourDecimalsText(record.Max));
        // The column grows with the longest name up to the limit: a text of 100 gives 145, one of
        // 300 gives 280.
        nameWidth = std::max(nameWidth, std::min(kMaxNameWidth, TextWidth(record.Name, Font) + kNameMargin));
    }
    DimensionGrid->SetColWidth(0, nameWidth);
    // A current record whose name matches no metadata row is not shown, and it is dropped on OK
    // because the result is rebuilt from the metadata's rows.
    for (int32_t j = 0; j < result_->NumValues; ++j) {
        result_->GetValueRecord(j, record);
        for (int r = 1; r <= meta_->NumValues; ++r)
            if (DimensionGrid->Cells(0, r) == record.Name) {
                DimensionGrid->SetCell(1, r, FourDecimalsText(record.Min));
                DimensionGrid->SetCell(2, r, FourDecimalsText(record.Max));
            }
    }
}

void TRelatedDimForm::BtnOKClick(TObject*) {
    ModalResult = mrOk;
    if (!meta_ || !result_) return;
    // Rows accepted before a refused one stay in result_, so each attempt starts from an empty
    // list.
    result_->ClearValues();
    TRelatedContinuousDimensionValue record;
    for (int32_t i = 0; i < meta_->NumValues; ++i) {
        const int r = i + 1;
        meta_->GetValueRecord(i, record);
        double low = 0, high = 0;
        if (!TryStrToFloat(Trim(DimensionGrid->Cells(1, r)), low) ||
            !TryStrToFloat(Trim(DimensionGrid->Cells(2, r)), high)) {
            SilentMessageBox("You entered an invalid number", Application().Title(), MB_ICONWARNING);
            ModalResult = mrNone;
            return;
        }
        // Compared in ten-thousandths because the cells show cut values: a minimum of 1.23456 is
        // displayed as 1.2345, which is lower as a double, yet both give 12345 and the row passes.
        const int64_t lowN = RoundToFourDecimals(low), highN = RoundToFourDecimals(high);
        const int64_t metaLow = RoundToFourDecimals(record.Min), metaHigh = RoundToFourDecimals(record.Max);
        if (lowN < metaLow || highN > metaHigh || low > high) {
            SilentMessageBox("The Maximum or Minimum values for The dimension \"" + record.Name + "\" are out of bounds.",
                             Application().Title(), MB_ICONWARNING);
            DimensionGrid->SetCell(1, r, FourDecimalsText(record.Min));
            DimensionGrid->SetCell(2, r, FourDecimalsText(record.Max));
            ModalResult = mrNone;
            return;
        }
        // With metadata 0 to 10, an entry of 2 to 10 is recorded, while 0 to 10 leaves no record.
        // The numbers are stored as typed, not cut to four decimals.
        if (lowN != metaLow || highN != metaHigh) result_->AddRecord(record.Name, low, high);
    }
}

}  // namespace sba
