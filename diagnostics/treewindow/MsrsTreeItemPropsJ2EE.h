/*
 * Declares the J2EE variant of the detail frame: the controls that differ from the SARM one, and
 * the overrides through which the shared base reaches them. The base never needs the names of
 * these controls, since it gets the request panel, its sum label and its sum edit from accessors.
 */
#pragma once
// TFrameMsrsTreeItemPropsJ2EE: the properties of a J2EE tree item: a method (names, layer,
// percentages, times), a transaction or a URL request.
#include "MsrsTreeItemPropsDetail.h"

namespace sba {

class TFrameMsrsTreeItemPropsJ2EE : public TFrameMsrsTreeItemPropsDetail {
public:
    explicit TFrameMsrsTreeItemPropsJ2EE(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrameMsrsTreeItemPropsJ2EE"; }

    TLabel* Label1 = nullptr;  // "Method name:"
    TEdit* edtMethodName = nullptr;
    TLabel* Label2 = nullptr;  // "Class name:"
    TEdit* edtClassName = nullptr;
    TLabel* Label3 = nullptr;  // "Package name:"
    TEdit* edtPackageName = nullptr;
    TLabel* LblLayerName = nullptr;
    TEdit* EdtLayerName = nullptr;

    TPanel* PanelRequestProps = nullptr;
    TLabel* LblReqName = nullptr;
    TEdit* EdtReqName = nullptr;
    TLabel* LblReqVal = nullptr;
    TEdit* EdtReqVal = nullptr;
    TLabel* LblReqSum = nullptr;
    TEdit* EdtReqSum = nullptr;
    TLabel* LblReqCount = nullptr;
    TEdit* EdtReqCount = nullptr;
    TBevel* Bevel3 = nullptr;

protected:
    bool IsSarm() const override { return false; }
    void BuildMethodNames(TPanel* panel) override;
    void BuildRequestPanel() override;
    // This and the next two accessors return nullptr until BuildRequestPanel has created the
    // controls, so the base may use them only after that.
    TPanel* RequestPanel() const override { return PanelRequestProps; }
    TLabel* RequestSumLabel() const override { return LblReqSum; }
    TCustomEdit* RequestSumEdit() const override { return EdtReqSum; }
    void RelabelRequest(bool callStack) override;
    void FillRequest(IMsrInfo& item) override;
    void FillMethodNames(IMsrData& data) override;
};

}  // namespace sba
