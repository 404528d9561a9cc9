#pragma once
// The headless dialog host. No window is ever shown: every message box, message dialog and modal
// form asks the process-wide modal-answer hook, which tests script. Without a hook the answer is
// the one a person gives who declines: Cancel where the buttons offer it, else No, else OK.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Classes.h"

namespace sba {

class TForm;
class TCommonDialog;

// ---- Message-box flags and answers (the platform's numbering).
constexpr int32_t MB_OK = 0x00;
constexpr int32_t MB_OKCANCEL = 0x01;
constexpr int32_t MB_ABORTRETRYIGNORE = 0x02;
constexpr int32_t MB_YESNOCANCEL = 0x03;
constexpr int32_t MB_YESNO = 0x04;
constexpr int32_t MB_RETRYCANCEL = 0x05;
constexpr int32_t MB_TYPEMASK = 0x0F;
constexpr int32_t MB_ICONHAND = 0x10;
constexpr int32_t MB_ICONERROR = 0x10;
constexpr int32_t MB_ICONSTOP = 0x10;
constexpr int32_t MB_ICONQUESTION = 0x20;
constexpr int32_t MB_ICONEXCLAMATION = 0x30;
constexpr int32_t MB_ICONWARNING = 0x30;
constexpr int32_t MB_ICONASTERISK = 0x40;
constexpr int32_t MB_ICONINFORMATION = 0x40;
constexpr int32_t MB_ICONMASK = 0xF0;

constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// ---- Message dialogs.
enum TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn : uint8_t {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};

// A set of TMsgDlgBtn, one bit per button (bit n for the button numbered n).
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    TMsgDlgButtons set = 0;
    for (TMsgDlgBtn b : buttons) set = static_cast<TMsgDlgButtons>(set | (1u << b));
    return set;
}
constexpr bool HasButton(TMsgDlgButtons set, TMsgDlgBtn b) { return (set & (1u << b)) != 0; }
constexpr TMsgDlgButtons mbYesNo = MsgDlgButtons({mbYes, mbNo});
constexpr TMsgDlgButtons mbYesNoCancel = MsgDlgButtons({mbYes, mbNo, mbCancel});
constexpr TMsgDlgButtons mbOKCancel = MsgDlgButtons({mbOK, mbCancel});
constexpr TMsgDlgButtons mbAbortRetryIgnore = MsgDlgButtons({mbAbort, mbRetry, mbIgnore});

// ---- Modal results.
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// What is being asked.
enum class TDialogKind { MessageBox, MessageDlg, ShowMessage, ModalForm, ColorDialog, OpenDialog, SaveDialog, FolderDialog };

struct TDialogRequest {
    TDialogKind Kind = TDialogKind::MessageDlg;
    std::string Text;              // message text
    std::string Caption;           // message-box caption
    int32_t Flags = 0;             // message-box flags
    TMsgDlgType DlgType = mtCustom;
    TMsgDlgButtons Buttons = 0;
    int32_t HelpCtx = 0;
    std::string FormClass;         // the form's class name for ModalForm
    TForm* Form = nullptr;         // the form itself when a form's ShowModal asks
    TCommonDialog* Dialog = nullptr;  // the colour, file or folder dialog whose Execute asks
};

// The answer to a request: an ID... value for message boxes, a modal result otherwise.
using TModalAnswerHook = std::function<int32_t(const TDialogRequest&)>;

// Installs the process-wide hook (an empty function removes it) and returns the previous one.
TModalAnswerHook SetModalAnswerHook(TModalAnswerHook hook);

// The answer given when no hook is installed.
int32_t DefaultAnswer(const TDialogRequest& request);

// Asks the hook (or the default): the platform's message box, message dialog, simple message.
int32_t MessageBox(const std::string& text, const std::string& caption, int32_t flags);
TModalResult MessageDlg(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpCtx);
void ShowMessage(const std::string& msg);
// A modal form of the given class; the answer is its modal result.
TModalResult AskModalForm(const std::string& formClass);
// Asks the hook (or the default) with any request.
int32_t AskDialog(const TDialogRequest& request);

// Installs a hook for the scope, restoring the previous one afterwards.
class TScopedModalAnswer {
public:
    explicit TScopedModalAnswer(TModalAnswerHook hook) : previous_(SetModalAnswerHook(std::move(hook))) {}
    ~TScopedModalAnswer() { SetModalAnswerHook(std::move(previous_)); }
    TScopedModalAnswer(const TScopedModalAnswer&) = delete;
    TScopedModalAnswer& operator=(const TScopedModalAnswer&) = delete;

private:
    TModalAnswerHook previous_;
};

// ---- Colour, file and folder dialogs. Execute asks the hook with the dialog in the request; the
// hook may set the dialog's fields (FileName, Color, Directory) and answers mrOk to accept. Without
// a hook the dialog is cancelled and Execute answers false.
class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    std::string Title;
    int HelpContext = 0;
    bool Execute();

protected:
    virtual TDialogKind Kind() const = 0;
};

class TColorDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    std::string ClassName() const override { return "TColorDialog"; }
    uint32_t Color = 0;  // a TColor

protected:
    TDialogKind Kind() const override { return TDialogKind::ColorDialog; }
};

// Options of the file dialogs.
using TOpenOptions = uint32_t;
constexpr TOpenOptions ofOverwritePrompt = 0x0002;
constexpr TOpenOptions ofHideReadOnly = 0x0004;
constexpr TOpenOptions ofAllowMultiSelect = 0x0200;
constexpr TOpenOptions ofPathMustExist = 0x0800;
constexpr TOpenOptions ofFileMustExist = 0x1000;

class TOpenDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    std::string ClassName() const override { return "TOpenDialog"; }
    std::string DefaultExt;  // without the dot
    std::string FileName;
    // "Description|*.ext|Other|*.a;*.b"
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    TOpenOptions Options = ofHideReadOnly;
    // The chosen file names with ofAllowMultiSelect.
    std::vector<std::string> Files;
    // FileName with DefaultExt added when it has no extension.
    std::string FileNameWithDefaultExt() const;

protected:
    TDialogKind Kind() const override { return TDialogKind::OpenDialog; }
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    std::string ClassName() const override { return "TSaveDialog"; }

protected:
    TDialogKind Kind() const override { return TDialogKind::SaveDialog; }
};

// The shell's browse-for-folder dialog.
class TFolderDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    std::string ClassName() const override { return "TFolderDialog"; }
    std::string Directory;
    std::string Root;

protected:
    TDialogKind Kind() const override { return TDialogKind::FolderDialog; }
};

}  // namespace sba
