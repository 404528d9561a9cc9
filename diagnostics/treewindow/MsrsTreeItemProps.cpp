/*
 * Hosts in a scroll box the detail frame that suits the configuration's tree kind, and passes the
 * configuration, item and view on to it. SetMsrInfosCfg decides which frame exists, so an item
 * sent before it reaches nothing, while the view is remembered and handed to a frame made later.
 * CurrentFrame_ is a plain pointer to the frame made last and must not outlive it.
 */
#include "MsrsTreeItemProps.h"

#include "MsrsTreeItemPropsJ2EE.h"
#include "MsrsTreeItemPropsSARM.h"
#include "TreeProps.h"

namespace sba {

TFrameMsrsTreeItemProps::TFrameMsrsTreeItemProps(TComponent* owner) : TFrame(owner) {
    Name = "FrameMsrsTreeItemProps";
    ScrollBoxProps = Create<TScrollBox>(this);
    ScrollBoxProps->Name = "ScrollBoxProps";
    ScrollBoxProps->SetParent(this);
    ScrollBoxProps->Align = alClient;
    ScrollBoxProps->OnResize = [this](TObject* sender) { ScrollBoxPropsResize(sender); };
}

template <class TDetail>
void TFrameMsrsTreeItemProps::Keep(TDetail*& frame, bool wanted) {
    if (!wanted) {
        // Cleared only if it points at this frame: going from kind 1 to kind 0, the J2EE frame is
        // already current when the SARM one is freed.
        if (frame && CurrentFrame_ == frame) CurrentFrame_ = nullptr;
        FreeAndNil(frame);
        return;
    }
    if (frame) return;
    frame = Create<TDetail>(this);
    frame->SetParent(ScrollBoxProps);
    frame->SetBounds(0, 0, ScrollBoxProps->Width > 0 ? static_cast<int>(ScrollBoxProps->Width) : TDetail::DesignedWidth,
                     TDetail::DesignedHeight);
    frame->Visible = true;
    frame->TransactionView = TransactionView;
    CurrentFrame_ = frame;
}

void TFrameMsrsTreeItemProps::SetMsrInfosCfg(const TComPtr<IMsrInfosCfg>& cfg) {
    Cfg = cfg;
    Infos = Cfg ? Cfg->GetMsrInfos() : nullptr;
    // 0xFF matches neither kind, so a null configuration frees both frames.
    const uint8_t kind = Cfg ? Cfg->GetTreeProps()->TreeKind : 0xFF;
    Keep(J2EEFrame, kind == 0);
    Keep(SARMFrame, kind == 1);
    if (J2EEFrame) J2EEFrame->SetMsrInfosCfg(Cfg);
    if (SARMFrame) SARMFrame->SetMsrInfosCfg(Cfg);
}

TControl* TFrameMsrsTreeItemProps::CurrentFrame() {
    if (CurrentFrame_) return CurrentFrame_;
    return this;
}

void TFrameMsrsTreeItemProps::SetItem(IMsrInfo* item) {
    if (J2EEFrame) J2EEFrame->SetItem(item);
    if (SARMFrame) SARMFrame->SetItem(item);
}

void TFrameMsrsTreeItemProps::SetTransactionView(bool value) {
    TransactionView = value;
    if (J2EEFrame) J2EEFrame->SetTransactionView(value);
    if (SARMFrame) SARMFrame->SetTransactionView(value);
}

void TFrameMsrsTreeItemProps::ScrollBoxPropsResize(TObject*) {
    if (CurrentFrame_) CurrentFrame_->Width = ScrollBoxProps->Width;
}

}  // namespace sba
