#pragma once
// Forms as headless state objects: showing a form changes its state and ShowModal asks the
// modal-answer hook (Dialogs.h). Forms belong to the apartment thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "StdCtrls.h"

namespace sba {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TMainMenu;

// Window style bits of the creation parameters (the platform's numbering).
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_POPUP = 0x80000000;

// What a form's window is made with: the owner (parent) window handle, style bits and caption.
struct TCreateParams {
    uintptr_t WndParent = 0;
    uint32_t Style = 0;
    std::string Caption;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner = nullptr);
    ~TForm() override;

    // The form class's name, as the modal-answer hook sees it.
    std::string ClassName() const override { return "TForm"; }

    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;
    bool Scaled = true;
    bool KeyPreview = false;
    TModalResult ModalResult = mrNone;
    TMainMenu* Menu = nullptr;
    TWinControl* ActiveControl = nullptr;
    // How often ShowModal asks the hook again while neither the answer nor ModalResult ends it;
    // then the answer is Cancel.
    static constexpr int MaxModalAsks = 10000;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Makes the form visible (runs DoShow whenever it turns visible) and active.
    void Show();
    void Hide();
    // OnCloseQuery may refuse (nothing happens then). Runs OnClose (the action starts as caHide); unless the action is caNone, hides the form and
    // runs DoClose; caFree then releases the form.
    void Close();
    // Frees the form at the next ProcessMessages (it must have been made with Create<T>).
    void Release();
    // Whether the form may close now (OnCloseQuery's answer; true without one).
    bool CloseQuery();
    // Shows the form and asks the modal-answer hook, passing the form in the request. An answer
    // other than mrNone is the result; after mrNone the form's own ModalResult decides, and while
    // that is mrNone too the hook is asked again. Without a hook the answer is mrCancel.
    virtual TModalResult ShowModal();
    // Makes the form the active form.
    void SetFocus() override;
    bool Active() const;

    // Placement for poDesktopCenter / poScreenCenter on the desktop.
    void CenterOnDesktop();

    // ---- The form's window. Its handle is a number of its own, never 0. The parameters are
    // those CreateParams gave when the window was last made (at the first Params or RecreateWnd).
    uintptr_t Handle() const { return handle_; }
    const TCreateParams& Params();
    // Makes the window again from CreateParams.
    void RecreateWnd();
    int RecreateCount = 0;

protected:
    virtual void DoShow() { if (OnShow) OnShow(this); }
    virtual void DoHide() { if (OnHide) OnHide(this); }
    virtual void DoClose() {}
    virtual void DoCreate() { if (OnCreate) OnCreate(this); }
    virtual void DoDestroy() { if (OnDestroy) OnDestroy(this); }
    // The form became / stopped being the active form.
    virtual void DoActivate() { if (OnActivate) OnActivate(this); }
    virtual void DoDeactivate() { if (OnDeactivate) OnDeactivate(this); }
    void AfterConstruction() override { DoCreate(); }
    // The platform's parameters: a child window (WS_CHILD) while the form has a parent, else a
    // popup; caption and system menu unless the border style is none.
    virtual void CreateParams(TCreateParams& params);
    void BeforeDestruction() override { DoDestroy(); }
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

    friend class TScreen;

private:
    uintptr_t handle_;
    TCreateParams params_;
    bool made_ = false;
};

}  // namespace sba

#include "Screen.h"
