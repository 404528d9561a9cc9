/*
 * Declares the SARM variant of the detail frame: name rows for layer, area and sub-area, a URL
 * panel in the role of the request panel, and the overrides that hand both to the shared base. It
 * mirrors the J2EE frame, so a new hook in the base needs an override in both.
 */
#pragma once
// TFrameMsrsTreeItemPropsSARM: the properties of a SARM tree item: a sub-area (layer, area and
// sub-area names, percentages, times), a transaction or a URL.
#include "MsrsTreeItemPropsDetail.h"

namespace sba {

class TFrameMsrsTreeItemPropsSARM : public TFrameMsrsTreeItemPropsDetail {
public:
    explicit TFrameMsrsTreeItemPropsSARM(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrameMsrsTreeItemPropsSARM"; }

    TLabel* LabelLayerName = nullptr;
    TEdit* edtLayerName = nullptr;
    TLabel* LabelAreaName = nullptr;
    TEdit* edtAreaName = nullptr;
    TLabel* LabelSubAreaName = nullptr;
    TEdit* edtSubAreaName = nullptr;

    TPanel* PanelURLProps = nullptr;
    TLabel* LblURLShortName = nullptr;
    TEdit* EdtURLShortName = nullptr;
    TLabel* LblURLName = nullptr;
    TMemo* memoURLName = nullptr;
    TLabel* LblURLVal = nullptr;
    TEdit* EdtURLVal = nullptr;
    TLabel* LblURLSum = nullptr;
    TEdit* EdtURLSum = nullptr;
    TLabel* LblURLCount = nullptr;
    TEdit* EdtURLCount = nullptr;
    TBevel* Bevel3 = nullptr;

protected:
    bool IsSarm() const override { return true; }
    void BuildMethodNames(TPanel* panel) override;
    void BuildRequestPanel() override;
    // The URL panel plays the part of the request panel; like the sum label and sum edit below, it
    // is nullptr until BuildRequestPanel has run.
    TPanel* RequestPanel() const override { return PanelURLProps; }
    TLabel* RequestSumLabel() const override { return LblURLSum; }
    TCustomEdit* RequestSumEdit() const override { return EdtURLSum; }
    void RelabelRequest(bool callStack) override;
    void FillRequest(IMsrInfo& item) override;
    void FillMethodNames(IMsrData& data) override;
};

}  // namespace sba
