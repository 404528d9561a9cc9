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

class TMainMenu;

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
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Makes the form visible (runs DoShow whenever it turns visible) and active.
    void Show();
    void Hide();
    // Runs OnClose (the action starts as caHide); unless the action is caNone, hides the form and
    // runs DoClose; caFree then releases the form.
    void Close();
    // Frees the form at the next ProcessMessages (it must have been made with Create<T>).
    void Release();
    // Shows the form and asks the modal-answer hook, passing the form in the request. An answer
    // other than mrNone is the result; after mrNone the form's own ModalResult decides, and while
    // that is mrNone too the hook is asked again. Without a hook the answer is mrCancel.
    virtual TModalResult ShowModal();
    // Makes the form the active form.
    void SetFocus() override;
    bool Active() const;

    // Placement for poDesktopCenter / poScreenCenter on the desktop.
    void CenterOnDesktop();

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
    void BeforeDestruction() override { DoDestroy(); }
    void DoKeyDown(uint16_t& key, TShiftState shift) override;

    friend class TScreen;
};

}  // namespace sba

#include "Screen.h"
