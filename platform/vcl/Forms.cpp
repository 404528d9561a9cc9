/*
 * Keeps the shared state behind forms, mouse, keyboard, title and clipboard in one process-wide
 * record, guarded by a single mutex. A form enters the record's list when constructed and leaves
 * it when destroyed, and showing, hiding or focusing it moves the active-form pointer. Simulated
 * input enters through the screen object, which updates the hovered control and cursor position
 * and then calls the control. Event methods run after the lock is released, because their handlers
 * may ask the screen for state again and the mutex is not recursive.
 */
#include "Forms.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "Apartment.h"
#include "MouseCursor.h"

namespace sba {

namespace {

// The form and control pointers are borrowed: Remove and Forget have to clear them before the
// objects go away.
struct ScreenState {
    std::mutex mutex;
    TCursor cursor = crDefault;
    std::map<TCursor, std::string> cursors;
    std::vector<TForm*> forms;
    TForm* active = nullptr;
    TControl* hovered = nullptr;
    TPoint cursorPos;
    // Tells a title set to an empty string from one that was never set.
    bool titleSet = false;
    std::string title;
    // At most one of the two clipboard values is held, since storing either resets the other.
    std::optional<std::string> clipText;
    std::optional<TBitmap> clipBitmap;
};

// Built on first use, so a form constructed during static initialization finds it ready. Callers
// take the mutex themselves.
ScreenState& State() {
    static ScreenState state;
    return state;
}

}  // namespace

// ---- TForm

namespace {
std::atomic<uintptr_t> nextHandle{0x10000};
}  // namespace

// fetch_add answers the old value, so the first form gets 0x10000 and the next 0x10004.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), handle_(nextHandle.fetch_add(4)) {
    // A form starts hidden, so the first Show counts as a change and runs DoShow.
    Visible.SetQuietly(false);
    Font.Name = "MS Sans Serif";
    Font.Height = -11;
    Screen().Add(this);
}

TForm::~TForm() {
    // The components go while the form still is a form.
    DestroyComponents();
    Screen().Remove(this);
}

// Resets the whole structure first, so an override must call this before adding its own bits. A
// captioned form without a parent gets 0x80C80000, with one 0x40C80000. A parent that is not a
// form leaves WndParent at 0.
void TForm::CreateParams(TCreateParams& params) {
    params = TCreateParams{};
    params.Caption = Caption;
    params.Style = Parent() ? WS_CHILD : WS_POPUP;
    if (BorderStyle != TFormBorderStyle::bsNone) params.Style |= WS_CAPTION | WS_SYSMENU;
    if (const auto* parentForm = dynamic_cast<const TForm*>(Parent())) params.WndParent = parentForm->Handle();
}

const TCreateParams& TForm::Params() {
    if (!made_) {
        CreateParams(params_);
        made_ = true;
    }
    return params_;
}

// Refreshes the cached parameters, which later changes to Caption or BorderStyle do not reach by
// themselves. The first call of Params is not counted as a recreation.
void TForm::RecreateWnd() {
    ++RecreateCount;
    CreateParams(params_);
    made_ = true;
}

void TForm::Show() {
    const bool wasVisible = Visible;
    Visible = true;
    if (!wasVisible) DoShow();
    SetFocus();
}

// DoHide runs before the deactivation event, and no other form is made active in place of this
// one.
void TForm::Hide() {
    const bool wasVisible = Visible;
    Visible = false;
    if (wasVisible) DoHide();
    if (Active()) Screen().SetActiveForm(nullptr);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

// The order is query, OnClose, hide, DoClose, release. Release merely queues the deletion, so the
// form is still valid when this returns to a handler of its own.
void TForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    Hide();
    DoClose();
    if (action == caFree) Release();
}

void TForm::Release() {
    // The form may be gone by the time the queue runs: look it up among the living forms.
    TForm* self = this;
    PostToApartment([self] {
        // HasForm compares addresses without dereferencing, so it can be asked about a form that
        // is already destroyed; Destroying is read only after it says yes.
        if (Screen().HasForm(self) && !self->Destroying()) self->Free();
    });
}

TModalResult TForm::ShowModal() {
    const bool wasVisible = Visible;
    Visible = true;
    if (!wasVisible) DoShow();
    // Cleared after DoShow, so neither an earlier run's result nor one set in OnShow ends this
    // run.
    ModalResult = mrNone;
    TDialogRequest r;
    r.Kind = TDialogKind::ModalForm;
    r.FormClass = ClassName();
    r.Form = this;
    TModalResult result = mrNone;
    for (int asks = 0; result == mrNone; ++asks) {
        // Bounds the loop when neither the hook nor the form ever gives a result: after 10000 asks
        // the answer is mrCancel.
        if (asks == MaxModalAsks) {
            result = mrCancel;
            break;
        }
        const int32_t answer = AskDialog(r);
        if (answer != mrNone) result = answer;
        else result = ModalResult;
    }
    ModalResult = result;
    // A form that was already visible stays visible; otherwise the state from before the call is
    // restored and DoHide pairs with the DoShow above.
    if (!wasVisible) {
        Visible = false;
        DoHide();
    }
    return result;
}

void TForm::SetFocus() { Screen().SetActiveForm(this); }

bool TForm::Active() const { return Screen().ActiveForm() == this; }

void TForm::CenterOnDesktop() {
    Left = (TScreen::DesktopWidth - ClientWidth) / 2;
    Top = (TScreen::DesktopHeight - ClientHeight) / 2;
}

void TForm::DoKeyDown(uint16_t& key, TShiftState) {
    // Return and Escape work the default and cancel buttons.
    if (key != VK_RETURN && key != VK_ESCAPE) return;
    // An explicit stack replaces recursion. The direct children of a container are tested before
    // the contents of nested ones, and the container pushed last is searched first.
    std::vector<TWinControl*> todo{this};
    while (!todo.empty()) {
        TWinControl* w = todo.back();
        todo.pop_back();
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl* c = w->Controls(i);
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Visible && b->Enabled &&
                                                      ((key == VK_RETURN && b->Default) || (key == VK_ESCAPE && b->Cancel))) {
                b->Click();
                // Leaves at once, since the click handler may have destroyed controls that are
                // still on the stack.
                return;
            }
            if (auto* sub = dynamic_cast<TWinControl*>(c)) todo.push_back(sub);
        }
    }
}

// ---- TScreen

TCursor TScreen::Cursor() const {
    std::lock_guard lock(State().mutex);
    return State().cursor;
}

void TScreen::SetCursor(TCursor cursor) {
    std::lock_guard lock(State().mutex);
    State().cursor = cursor;
}

void TScreen::RegisterCursor(TCursor cursor, const std::string& resource) {
    std::lock_guard lock(State().mutex);
    State().cursors[cursor] = resource;
}

bool TScreen::CursorRegistered(TCursor cursor) const {
    std::lock_guard lock(State().mutex);
    return State().cursors.count(cursor) != 0;
}

// Answers a copy, so the caller can walk it while forms are added or removed; HasForm tells
// whether an entry still lives.
std::vector<TForm*> TScreen::Forms() const {
    std::lock_guard lock(State().mutex);
    return State().forms;
}

bool TScreen::HasForm(const TForm* form) const {
    std::lock_guard lock(State().mutex);
    auto& f = State().forms;
    return std::find(f.begin(), f.end(), form) != f.end();
}

TForm* TScreen::ActiveForm() const {
    std::lock_guard lock(State().mutex);
    return State().active;
}

// Setting the form that is already active runs no events. The new pointer is stored first, so a
// DoDeactivate handler already sees the new form as active.
void TScreen::SetActiveForm(TForm* form) {
    TForm* previous;
    {
        std::lock_guard lock(State().mutex);
        previous = State().active;
        if (previous == form) return;
        State().active = form;
    }
    if (previous) previous->DoDeactivate();
    if (form) form->DoActivate();
}

void TScreen::Add(TForm* form) {
    std::lock_guard lock(State().mutex);
    State().forms.push_back(form);
}

// A destroyed form loses its active status without DoDeactivate, as its derived parts are gone by
// then.
void TScreen::Remove(TForm* form) {
    std::lock_guard lock(State().mutex);
    auto& f = State().forms;
    f.erase(std::remove(f.begin(), f.end(), form), f.end());
    if (State().active == form) State().active = nullptr;
}

// Drops the hover pointer without running MouseLeave, so the next move does not call into this
// control.
void TScreen::Forget(const TControl* control) {
    std::lock_guard lock(State().mutex);
    if (State().hovered == control) State().hovered = nullptr;
}

TControl* TScreen::ControlUnderMouse() const {
    std::lock_guard lock(State().mutex);
    return State().hovered;
}

TPoint MouseCursorPos() {
    std::lock_guard lock(State().mutex);
    return State().cursorPos;
}

void TScreen::MouseOut() {
    TControl* previous;
    {
        std::lock_guard lock(State().mutex);
        previous = State().hovered;
        State().hovered = nullptr;
    }
    if (previous) previous->MouseLeave();
}

// Changing controls gives MouseLeave on the old one, MouseEnter on the new one, then MouseMove;
// moving within the same control gives just MouseMove.
void TScreen::MouseMove(TControl& control, int x, int y, TShiftState shift) {
    TControl* previous;
    const TPoint at = control.ClientToScreen(TPoint{x, y});
    {
        std::lock_guard lock(State().mutex);
        previous = State().hovered;
        State().hovered = &control;
        State().cursorPos = at;
    }
    if (previous != &control) {
        if (previous) previous->MouseLeave();
        control.MouseEnter();
    }
    control.MouseMove(shift, x, y);
}

void TScreen::MouseDown(TControl& control, int x, int y, TMouseButton button, TShiftState shift) {
    // A press on a control the mouse is not over first moves there, so the control sees MouseEnter
    // before MouseDown.
    if (ControlUnderMouse() != &control) MouseMove(control, x, y, shift);
    const TPoint at = control.ClientToScreen(TPoint{x, y});
    {
        std::lock_guard lock(State().mutex);
        State().cursorPos = at;
    }
    // A disabled control still updates the cursor position but gets no button event.
    if (control.Enabled) control.MouseDown(button, shift, x, y);
}

void TScreen::MouseUp(TControl& control, int x, int y, TMouseButton button, TShiftState shift) {
    const TPoint at = control.ClientToScreen(TPoint{x, y});
    {
        std::lock_guard lock(State().mutex);
        State().cursorPos = at;
    }
    if (control.Enabled) control.MouseUp(button, shift, x, y);
}

void TScreen::Click(TControl& control, int x, int y) {
    MouseMove(control, x, y);
    MouseDown(control, x, y);
    MouseUp(control, x, y);
    control.Click();
}

// Plays a full single click first, then a second press marked ssDouble, the double click and the
// final release.
void TScreen::DblClick(TControl& control, int x, int y) {
    Click(control, x, y);
    MouseDown(control, x, y, mbLeft, ssDouble);
    if (control.Enabled) control.DblClick();
    MouseUp(control, x, y);
}

// With KeyPreview on, the form's handler sees the key before the control. It works on this
// method's own copy: setting it to 0 swallows the key, and another value is what the control
// receives.
void TScreen::KeyDown(TControl& control, uint16_t key, TShiftState shift) {
    TWinControl* top = TopParent(&control);
    if (auto* form = dynamic_cast<TForm*>(top); form && form->KeyPreview && form->OnKeyDown) {
        form->OnKeyDown(form, key, shift);
        if (key == 0) return;
    }
    control.KeyDown(key, shift);
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

// ---- TApplication

std::string TApplication::Title() const {
    std::lock_guard lock(State().mutex);
    if (State().titleSet) return State().title;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.stem().string();
}

void TApplication::SetTitle(const std::string& title) {
    std::lock_guard lock(State().mutex);
    State().title = title;
    State().titleSet = true;
}

// Both the application's and the hovered control's ShowHint must be on, else the hint is empty.
std::string TApplication::Hint() const {
    TControl* c = Screen().ControlUnderMouse();
    return (ShowHint && c && c->ShowHint) ? c->Hint : std::string();
}

TApplication& Application() {
    static TApplication app;
    return app;
}

// ---- TClipboard

void TClipboard::Clear() {
    std::lock_guard lock(State().mutex);
    State().clipText.reset();
    State().clipBitmap.reset();
}

void TClipboard::SetAsText(const std::string& text) {
    std::lock_guard lock(State().mutex);
    State().clipText = text;
    State().clipBitmap.reset();
}

// Empty both for no text and for stored empty text; HasText tells them apart.
std::string TClipboard::AsText() const {
    std::lock_guard lock(State().mutex);
    return State().clipText.value_or(std::string());
}

bool TClipboard::HasText() const {
    std::lock_guard lock(State().mutex);
    return State().clipText.has_value();
}

void TClipboard::Assign(const TBitmap& bitmap) {
    std::lock_guard lock(State().mutex);
    State().clipBitmap = bitmap;
    State().clipText.reset();
}

bool TClipboard::HasBitmap() const {
    std::lock_guard lock(State().mutex);
    return State().clipBitmap.has_value();
}

TBitmap TClipboard::Bitmap() const {
    std::lock_guard lock(State().mutex);
    return State().clipBitmap.value_or(TBitmap());
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace sba
