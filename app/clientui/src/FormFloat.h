#pragma once
// An empty window that hosts a panel or tree shown apart from its owner. Its window can be owned
// by any window handle and shown without caption and system menu; a closable one closes itself
// when it loses the focus, any other refuses every close request.
#include <cstdint>
#include <string>

#include "Forms.h"

namespace sba {

class TFrmFloat : public TForm {
public:
    explicit TFrmFloat(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TFrmFloat"; }

    // Stores the owner window handle and recreates the window.
    void SetParentWnd(uintptr_t handle);
    // Recreates the window only when the value changes.
    void SetShowCaption(bool value);
    uintptr_t ParentWnd() const { return parentWnd_; }
    bool ShowCaption() const { return showCaption_; }
    // ---- Handlers
    void FormCreate(TObject* sender);
    void FormDeactivate(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);

    bool Closable = false;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    uintptr_t parentWnd_ = 0;
    bool showCaption_ = false;
};

}  // namespace sba
