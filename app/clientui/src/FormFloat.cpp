/*
 * Sets up a fixed-size dialog window whose Closable flag decides both whether losing the focus
 * closes it and whether a close request is granted.
 */
#include "FormFloat.h"

namespace sba {

TFrmFloat::TFrmFloat(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsDialog;
    ClientWidth = 412;
    ClientHeight = 139;
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

void TFrmFloat::FormCreate(TObject*) {
    parentWnd_ = 0;
    Closable = false;
    showCaption_ = false;
}

void TFrmFloat::SetParentWnd(uintptr_t handle) {
    parentWnd_ = handle;
    // A window takes its owner and style when it is created, so a new value needs the window made
    // again.
    RecreateWnd();
}

void TFrmFloat::SetShowCaption(bool value) {
    if (value == showCaption_) return;
    showCaption_ = value;
    RecreateWnd();
}

void TFrmFloat::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    // A child window keeps its parent; the stored handle applies to a top-level window, and zero
    // leaves the base class's choice.
    if ((params.Style & WS_CHILD) == 0 && parentWnd_ != 0) params.WndParent = parentWnd_;
    if (!showCaption_) {
        params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        params.Style &= ~(WS_CAPTION | WS_SYSMENU);
    }
}

void TFrmFloat::FormDeactivate(TObject*) {
    if (Closable) Close();
}

void TFrmFloat::FormCloseQuery(TObject*, bool& canClose) { canClose = Closable; }

}  // namespace sba
