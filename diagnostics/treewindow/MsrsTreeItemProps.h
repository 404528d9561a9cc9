#pragma once
// TFrameMsrsTreeItemProps: the "Properties" page of a measurement tree window. It keeps the
// detail frame of the tree's family (J2EE or SARM) in its scroll box and forwards the
// configuration, the selected item and the view to it.
#include <string>

#include "ComPtr.h"
#include "ExtCtrls.h"
#include "MsrInfo.h"

namespace sba {

class TFrameMsrsTreeItemPropsDetail;
class TFrameMsrsTreeItemPropsJ2EE;
class TFrameMsrsTreeItemPropsSARM;

class TFrameMsrsTreeItemProps : public TFrame {
public:
    explicit TFrameMsrsTreeItemProps(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrameMsrsTreeItemProps"; }

    // Keeps the detail frame of Cfg's tree kind (making it when missing, freeing the other) and
    // gives Cfg to it.
    void SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg);
    void SetItem(IMsrInfo* item);
    void SetTransactionView(bool value);
    // The detail frame made last; nil until then (the host itself stands for it).
    TControl* CurrentFrame();
    TFrameMsrsTreeItemPropsDetail* CurrentDetail() const { return CurrentFrame_; }

    void ScrollBoxPropsResize(TObject* sender);

    TScrollBox* ScrollBoxProps = nullptr;
    TComPtr<IMsrInfosCfg> Cfg;
    TComPtr<IMsrInfos> Infos;
    bool TransactionView = false;
    TFrameMsrsTreeItemPropsJ2EE* J2EEFrame = nullptr;  // owned
    TFrameMsrsTreeItemPropsSARM* SARMFrame = nullptr;  // owned

private:
    template <class TDetail>
    void Keep(TDetail*& frame, bool wanted);
    TFrameMsrsTreeItemPropsDetail* CurrentFrame_ = nullptr;
};

}  // namespace sba
