/*
 * Builds and fills the SARM half of the item properties. The method panel gets layer, area and
 * sub-area rows in place of method and class names, and the request panel describes a URL in a
 * short and a full form. The base decides when each override runs; the constructor starts the
 * building, and relabelling and filling rely on the controls it made.
 */
#include "MsrsTreeItemPropsSARM.h"

#include "SARMMsrData.h"

namespace sba {

TFrameMsrsTreeItemPropsSARM::TFrameMsrsTreeItemPropsSARM(TComponent* owner) : TFrameMsrsTreeItemPropsDetail(owner) {
    Name = "FrameMsrsTreeItemPropsSARM";
    // Has to run in this constructor: during the base constructor the virtual build methods would
    // not yet resolve to this class.
    BuildPanels();
}

void TFrameMsrsTreeItemPropsSARM::BuildMethodNames(TPanel* panel) {
    LabelLayerName = NewLabel(panel, "LabelLayerName", "Layer Name:");
    edtLayerName = NewEdit(panel, "edtLayerName", LabelLayerName);
    LabelAreaName = NewLabel(panel, "LabelAreaName", "Area Name:");
    edtAreaName = NewEdit(panel, "edtAreaName", LabelAreaName);
    LabelSubAreaName = NewLabel(panel, "LabelSubAreaName", "Sub-Area Name:");
    edtSubAreaName = NewEdit(panel, "edtSubAreaName", LabelSubAreaName);
}

void TFrameMsrsTreeItemPropsSARM::BuildRequestPanel() {
    PanelURLProps = NewPanel("PanelURLProps", false);
    LblURLShortName = NewLabel(PanelURLProps, "LblURLShortName", "URL (Short):");
    EdtURLShortName = NewEdit(PanelURLProps, "EdtURLShortName", LblURLShortName);
    LblURLName = NewLabel(PanelURLProps, "LblURLName", "URL:");
    // A memo instead of a plain edit holds the full URL; NewEdit gives it the same row position,
    // size and read-only state.
    memoURLName = NewEdit<TMemo>(PanelURLProps, "memoURLName", LblURLName);
    LblURLVal = NewLabel(PanelURLProps, "LblURLVal", "");
    EdtURLVal = NewEdit(PanelURLProps, "EdtURLVal", LblURLVal);
    LblURLSum = NewLabel(PanelURLProps, "LblURLSum", "");
    EdtURLSum = NewEdit(PanelURLProps, "EdtURLSum", LblURLSum);
    LblURLCount = NewLabel(PanelURLProps, "LblURLCount", "");
    EdtURLCount = NewEdit(PanelURLProps, "EdtURLCount", LblURLCount);
    Bevel3 = NewBevel(PanelURLProps, "Bevel3");
}

void TFrameMsrsTreeItemPropsSARM::RelabelRequest(bool callStack) {
    LblURLVal->Caption = callStack ? "Average time spent in root:" : "Average URL response time:";
    LblURLSum->Caption = callStack ? "Total time spent in root:" : "Total time spent:";
    LblURLCount->Caption = callStack ? "Number of calls to root:" : "Number of calls:";
}

void TFrameMsrsTreeItemPropsSARM::FillRequest(IMsrInfo& item) {
    EdtURLShortName->Text = item.GetText(0);
    // The full URL comes from text 13, while text 0 supplies the short one.
    memoURLName->Text = item.GetText(13);
    EdtURLVal->Text = WithUnit(item.GetText(2));
    EdtURLCount->Text = item.GetText(3);
    EdtURLSum->Text = WithUnit(item.GetText(9));
}

// If the data is not SARM data, the three edits keep their content.
void TFrameMsrsTreeItemPropsSARM::FillMethodNames(IMsrData& data) {
    TComPtr<ISARMMsrData> sarm = AsSARMMsrData(&data);
    if (!sarm) return;
    edtLayerName->Text = sarm->GetLayerName();
    edtAreaName->Text = sarm->GetAreaName();
    edtSubAreaName->Text = sarm->GetSubAreaName();
}

}  // namespace sba
