/*
 * Builds and fills the J2EE half of the item properties. The shared base lays out the panels and
 * picks the one to show; the overrides here add the name rows and the request panel, word its
 * captions and copy an item's texts into the edits. Controls have to be built before anything can
 * relabel or fill them, which the constructor sees to.
 */
#include "MsrsTreeItemPropsJ2EE.h"

#include "J2EEMsrData.h"

namespace sba {

TFrameMsrsTreeItemPropsJ2EE::TFrameMsrsTreeItemPropsJ2EE(TComponent* owner) : TFrameMsrsTreeItemPropsDetail(owner) {
    Name = "FrameMsrsTreeItemPropsJ2EE";
    // Called here and not in the base constructor, because BuildPanels needs the overrides of this
    // class, and virtual calls reach them only once the base part is complete.
    BuildPanels();
}

void TFrameMsrsTreeItemPropsJ2EE::BuildMethodNames(TPanel* panel) {
    Label1 = NewLabel(panel, "Label1", "Method name:");
    edtMethodName = NewEdit(panel, "edtMethodName", Label1);
    Label2 = NewLabel(panel, "Label2", "Class name:");
    edtClassName = NewEdit(panel, "edtClassName", Label2);
    Label3 = NewLabel(panel, "Label3", "Package name:");
    edtPackageName = NewEdit(panel, "edtPackageName", Label3);
    LblLayerName = NewLabel(panel, "LblLayerName", "Layer name:");
    EdtLayerName = NewEdit(panel, "EdtLayerName", LblLayerName);
}

void TFrameMsrsTreeItemPropsJ2EE::BuildRequestPanel() {
    PanelRequestProps = NewPanel("PanelRequestProps", false);
    LblReqName = NewLabel(PanelRequestProps, "LblReqName", "Transaction Request:");
    EdtReqName = NewEdit(PanelRequestProps, "EdtReqName", LblReqName);
    // The caption stays blank because RelabelRequest words it according to the view.
    LblReqVal = NewLabel(PanelRequestProps, "LblReqVal", "");
    EdtReqVal = NewEdit(PanelRequestProps, "EdtReqVal", LblReqVal);
    LblReqSum = NewLabel(PanelRequestProps, "LblReqSum", "");
    EdtReqSum = NewEdit(PanelRequestProps, "EdtReqSum", LblReqSum);
    LblReqCount = NewLabel(PanelRequestProps, "LblReqCount", "");
    EdtReqCount = NewEdit(PanelRequestProps, "EdtReqCount", LblReqCount);
    Bevel3 = NewBevel(PanelRequestProps, "Bevel3");
}

void TFrameMsrsTreeItemPropsJ2EE::RelabelRequest(bool callStack) {
    LblReqVal->Caption = callStack ? "Average time spent in root:" : "Average request total time:";
    LblReqSum->Caption = callStack ? "Total time spent in root:" : "Total time spent:";
    LblReqCount->Caption = callStack ? "Number of calls to root:" : "Number of calls:";
}

// Only the two times go through WithUnit; the name and the count are shown as they come.
void TFrameMsrsTreeItemPropsJ2EE::FillRequest(IMsrInfo& item) {
    EdtReqName->Text = item.GetText(0);
    EdtReqVal->Text = WithUnit(item.GetText(2));
    EdtReqCount->Text = item.GetText(3);
    EdtReqSum->Text = WithUnit(item.GetText(9));
}

// Data that does not convert to J2EE data leaves the four edits untouched.
void TFrameMsrsTreeItemPropsJ2EE::FillMethodNames(IMsrData& data) {
    TComPtr<IJ2EEMsrData> j2ee = AsJ2EEMsrData(&data);
    if (!j2ee) return;
    edtMethodName->Text = j2ee->GetText(10);
    edtClassName->Text = j2ee->GetShortClassName();
    edtPackageName->Text = j2ee->GetClassName();
    EdtLayerName->Text = j2ee->GetLayerName();
}

}  // namespace sba
