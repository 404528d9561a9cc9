#include "Forms.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace sba {

namespace {

struct ScreenState {
    std::mutex mutex;
    TCursor cursor = crDefault;
    std::vector<TForm*> forms;
    TForm* active = nullptr;
    bool titleSet = false;
    std::string title;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

int CodePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

int TextWidth(const std::string& text, const TFont& font) {
    const int pixelHeight = (font.Size * 96 + 36) / 72;
    const int perChar = (pixelHeight + 1) / 2 + (font.Bold ? 1 : 0);
    return CodePoints(text) * perChar;
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    if (AutoSize) AdjustSize();
}

void TLabel::AdjustSize() {
    Width = TextWidth(Caption(), Font);
    Height = (Font.Size * 96 + 36) / 72 + 3;
}

void TGauge::SetMinValue(int v) {
    min_ = v;
    if (max_ < min_) max_ = min_;
    SetProgress(progress_);
}

void TGauge::SetMaxValue(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetProgress(progress_);
}

void TGauge::SetProgress(int v) { progress_ = std::clamp(v, min_, max_); }

TForm::TForm() {
    Visible = false;
    Screen().Add(this);
}

TForm::~TForm() { Screen().Remove(this); }

void TForm::Show() {
    const bool wasVisible = Visible;
    Visible = true;
    if (!wasVisible) DoShow();
    SetFocus();
}

void TForm::Hide() {
    Visible = false;
    if (Active()) Screen().SetActiveForm(nullptr);
}

void TForm::Close() {
    Hide();
    DoClose();
}

TModalResult TForm::ShowModal() {
    ModalResult = AskModalForm(ClassName());
    return ModalResult;
}

void TForm::SetFocus() { Screen().SetActiveForm(this); }

bool TForm::Active() const { return Screen().ActiveForm() == this; }

void TForm::CenterOnDesktop() {
    Left = (TScreen::DesktopWidth - ClientWidth) / 2;
    Top = (TScreen::DesktopHeight - ClientHeight) / 2;
}

TCursor TScreen::Cursor() const {
    std::lock_guard lock(State().mutex);
    return State().cursor;
}

void TScreen::SetCursor(TCursor cursor) {
    std::lock_guard lock(State().mutex);
    State().cursor = cursor;
}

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

void TScreen::SetActiveForm(TForm* form) {
    TForm* previous;
    {
        std::lock_guard lock(State().mutex);
        previous = State().active;
        if (previous == form) return;
        State().active = form;
    }
    if (previous) previous->DoDeactivate();
}

void TScreen::Add(TForm* form) {
    std::lock_guard lock(State().mutex);
    State().forms.push_back(form);
}

void TScreen::Remove(TForm* form) {
    std::lock_guard lock(State().mutex);
    auto& f = State().forms;
    f.erase(std::remove(f.begin(), f.end(), form), f.end());
    if (State().active == form) State().active = nullptr;
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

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

TApplication& Application() {
    static TApplication app;
    return app;
}

}  // namespace sba
