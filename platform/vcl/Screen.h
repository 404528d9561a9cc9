#pragma once
// The desktop (TScreen): its size and work area, the screen cursor and registered cursors, the
// forms that exist and the active one, and injected mouse and key input for tests; the
// application (TApplication) and the clipboard. Included by Forms.h.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"

namespace sba {

class TForm;

class TScreen {
public:
    static constexpr int DesktopWidth = 1024;
    static constexpr int DesktopHeight = 768;
    // The desktop without the task bar along its bottom.
    static constexpr int TaskBarHeight = 30;

    TRect DesktopRect() const { return TRect{0, 0, DesktopWidth, DesktopHeight}; }
    TRect WorkAreaRect() const { return TRect{0, 0, DesktopWidth, DesktopHeight - TaskBarHeight}; }
    int Width() const { return DesktopWidth; }
    int Height() const { return DesktopHeight; }

    TCursor Cursor() const;
    void SetCursor(TCursor cursor);
    // Cursors an application loads under its own numbers (such as 2020), by resource name.
    void RegisterCursor(TCursor cursor, const std::string& resource);
    bool CursorRegistered(TCursor cursor) const;

    std::vector<TForm*> Forms() const;
    bool HasForm(const TForm* form) const;
    TForm* ActiveForm() const;
    // Activates form (nullptr: none); the previous active form gets DoDeactivate.
    void SetActiveForm(TForm* form);

    // ---- Injected input. Mouse positions are in the control's client coordinates; moving onto
    // another control makes the previous one leave and the new one enter.
    void MouseDown(TControl& control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = 0);
    void MouseMove(TControl& control, int x, int y, TShiftState shift = 0);
    void MouseUp(TControl& control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = 0);
    // A left click: move, down, up, then the control's click.
    void Click(TControl& control, int x = 0, int y = 0);
    void DblClick(TControl& control, int x = 0, int y = 0);
    // The mouse leaves whatever control it is over.
    void MouseOut();
    TControl* ControlUnderMouse() const;
    void KeyDown(TControl& control, uint16_t key, TShiftState shift = 0);
    void Space(TControl& control) { KeyDown(control, VK_SPACE); }
    void Delete(TControl& control) { KeyDown(control, VK_DELETE); }
    void Backspace(TControl& control) { KeyDown(control, VK_BACK); }
    void Up(TControl& control) { KeyDown(control, VK_UP); }
    void Down(TControl& control) { KeyDown(control, VK_DOWN); }

private:
    friend class TForm;
    friend class TControl;
    void Add(TForm* form);
    void Remove(TForm* form);
    void Forget(const TControl* control);
};

TScreen& Screen();

// The application: its title (the executable's name unless set).
class TApplication {
public:
    std::string Title() const;
    void SetTitle(const std::string& title);
    // Hints are shown for controls with ShowHint; the hint of the control under the mouse.
    bool ShowHint = true;
    std::string Hint() const;
    // The help system asked for Command with Data (1: a help context); headless, it is recorded.
    void HelpCommand(int command, int data) { LastHelpCommand = command, LastHelpData = data; }
    int LastHelpCommand = 0;
    int LastHelpData = 0;
};

TApplication& Application();

// The clipboard: a text and a bitmap (either or both).
class TClipboard {
public:
    void Clear();
    void SetAsText(const std::string& text);
    std::string AsText() const;
    bool HasText() const;
    void Assign(const TBitmap& bitmap);
    bool HasBitmap() const;
    // The bitmap held (empty when none).
    TBitmap Bitmap() const;
};

TClipboard& Clipboard();

}  // namespace sba
