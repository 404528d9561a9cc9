#pragma once
// Forms and controls as headless state objects: captions, sizes, visibility and values are plain
// fields; showing a form changes its state and ShowModal asks the modal-answer hook (Dialogs.h).
// Forms belong to the apartment thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"

namespace sba {

using TColor = uint32_t;  // 0x00BBGGRR
constexpr TColor clBlack = 0x000000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;  // no colour

struct TFont {
    std::string Name = "MS Sans Serif";
    int Size = 8;  // points
    bool Bold = false;
};

// Width in pixels of text in font: a fixed average character width (about half the font's pixel
// height) per character; bold adds one pixel per character.
int TextWidth(const std::string& text, const TFont& font);

class TControl {
public:
    virtual ~TControl() = default;
    std::string Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Enabled = true;
    TFont Font;
    const std::string& Caption() const { return caption_; }
    virtual void SetCaption(const std::string& caption) { caption_ = caption; }

private:
    std::string caption_;
};

// A label; with AutoSize its width follows its caption.
class TLabel : public TControl {
public:
    bool AutoSize = true;
    void SetCaption(const std::string& caption) override;
    void AdjustSize();
};

class TButton : public TControl {
public:
    std::function<void()> OnClick;
    // What a press of the button does.
    void Click() { if (Enabled && Visible && OnClick) OnClick(); }
};

// A bar gauge from MinValue to MaxValue; the progress stays within them.
class TGauge : public TControl {
public:
    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    void SetMinValue(int v);
    void SetMaxValue(int v);
    void SetProgress(int v);
    TColor ForeColor = clBlack;

private:
    int min_ = 0, max_ = 100, progress_ = 0;
};

class TImage : public TControl {
public:
    bool ShowsApplicationIcon = false;
};

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

class TForm : public TControl {
public:
    TForm();
    ~TForm() override;

    // The form class's name, as the modal-answer hook sees it.
    virtual std::string ClassName() const { return "TForm"; }

    int ClientWidth = 0, ClientHeight = 0;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = TPosition::poDesigned;
    bool Scaled = true;
    TModalResult ModalResult = mrNone;
    int RepaintCount = 0;

    // Makes the form visible (runs DoShow whenever it turns visible) and active.
    void Show();
    void Hide();
    // Hides the form and runs DoClose.
    void Close();
    void Repaint() { ++RepaintCount; }
    // Asks the modal-answer hook with ClassName(); the answer becomes ModalResult.
    virtual TModalResult ShowModal();
    // Makes the form the active form.
    void SetFocus();
    bool Active() const;

    // Placement for poDesktopCenter / poScreenCenter on the desktop.
    void CenterOnDesktop();

protected:
    virtual void DoShow() {}
    virtual void DoClose() {}
    // The form stopped being the active form.
    virtual void DoDeactivate() {}

    friend class TScreen;
};

enum TCursor : int16_t { crDefault = 0, crArrow = -2, crHourGlass = -11 };

// The desktop: its size, the screen cursor, the forms that exist and the active one.
class TScreen {
public:
    static constexpr int DesktopWidth = 1024;
    static constexpr int DesktopHeight = 768;

    TCursor Cursor() const;
    void SetCursor(TCursor cursor);
    std::vector<TForm*> Forms() const;
    bool HasForm(const TForm* form) const;
    TForm* ActiveForm() const;
    // Activates form (nullptr: none); the previous active form gets DoDeactivate.
    void SetActiveForm(TForm* form);

private:
    friend class TForm;
    void Add(TForm* form);
    void Remove(TForm* form);
};

TScreen& Screen();

// The application: its title (the executable's name unless set).
class TApplication {
public:
    std::string Title() const;
    void SetTitle(const std::string& title);
};

TApplication& Application();

}  // namespace sba
