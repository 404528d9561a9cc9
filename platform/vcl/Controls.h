#pragma once
// Controls as headless state: bounds, visibility, parent and children, alignment, hints and the
// mouse, key and paint events. Aligned children are laid out in child order (top, then bottom,
// left, right and client ones) whenever a size, an alignment or a visibility changes; hidden
// children take no room. Nothing is drawn: Paint() runs the paint events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Property.h"

namespace sba {

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return TRect{left, top, left + width, top + height}; }

// ---- Cursors: the stock ones and any number an application registers (such as 2020).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crHSplit = -14;
constexpr TCursor crHandPoint = -21;

// ---- Mouse and keys.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

using TShiftState = uint8_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_F1 = 0x70;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// Key may be set to 0 to swallow the key.
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// A private message: Msg (such as WM_USER + 1 = 1025), WParam, LParam, and the handler's Result.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};
constexpr uint32_t WM_USER = 0x0400;
using TMessageEvent = std::function<void(TObject* Sender, TMessage& Message)>;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TWinControl;
class TPopupMenu;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;
    std::string ClassName() const override { return "TControl"; }

    TProperty<int, TControl> Left{this, &TControl::BoundsChanged};
    TProperty<int, TControl> Top{this, &TControl::BoundsChanged};
    TProperty<int, TControl> Width{this, &TControl::BoundsChanged};
    TProperty<int, TControl> Height{this, &TControl::BoundsChanged};
    TProperty<bool, TControl> Visible{this, &TControl::VisibleChanged, true};
    TProperty<TAlign, TControl> Align{this, &TControl::AlignChanged, alNone};
    bool Enabled = true;
    TColor Color = clBtnFace;
    TFont Font;
    std::string Hint;
    bool ShowHint = false;
    TCursor Cursor = crDefault;
    int HelpContext = 0;
    TPopupMenu* PopupMenu = nullptr;
    // The caption (a label's or button's text, a form's title); CaptionChanged runs on a change.
    TProperty<std::string, TControl> Caption{this, &TControl::CaptionChanged};
    void SetCaption(const std::string& caption) { Caption = caption; }

    // A headless control has no frame: the client area is the whole control.
    class TClientSize {
    public:
        TClientSize(TProperty<int, TControl>& size) : size_(size) {}
        TClientSize(const TClientSize&) = delete;
        TClientSize& operator=(const TClientSize& other) { return *this = static_cast<int>(other); }
        TClientSize& operator=(int v) { size_ = v; return *this; }
        operator int() const { return size_; }
        int operator()() const { return size_; }

    private:
        TProperty<int, TControl>& size_;
    };
    TClientSize ClientWidth{Width};
    TClientSize ClientHeight{Height};
    TRect ClientRect() const { return TRect{0, 0, Width, Height}; }
    TRect BoundsRect() const { return Bounds(Left, Top, Width, Height); }
    void SetBounds(int left, int top, int width, int height);

    TWinControl* Parent() const { return parent_; }
    // Moves the control into parent's children (last); nullptr takes it out.
    virtual void SetParent(TWinControl* parent);
    // Visible with every parent visible.
    bool Showing() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TNotifyEvent OnPaint;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMessageEvent OnMessage;

    // What a person's click does: runs Click() when enabled and visible.
    void Click() { if (Enabled && Visible) DoClick(); }
    // Runs the paint event (then the children's, for parents).
    virtual void Paint();
    void Invalidate() { ++InvalidateCount; }
    void Repaint() { ++RepaintCount; Paint(); }
    int InvalidateCount = 0;
    int RepaintCount = 0;

    // Mouse and key input as the screen hands it to the control.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void DblClick();
    // Runs OnKeyDown, then (when the key is not swallowed) the control's own key handling.
    void KeyDown(uint16_t key, TShiftState shift = 0);
    void KeyPress(char key);
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // A message handed over by ProcessMessages (posted with PostMessage): runs WndProc.
    void Perform(TMessage& message) { WndProc(message); }

    // The point in the coordinates of the top parent.
    TPoint ClientToScreen(TPoint p) const;

protected:
    // The click itself: runs OnClick (buttons and check boxes add their own effect).
    virtual void DoClick() { DoClickEvent(); }
    void DoClickEvent() { if (OnClick) OnClick(this); }
    virtual void DoKeyDown(uint16_t& /*key*/, TShiftState /*shift*/) {}
    virtual void DoKeyPress(char& /*key*/) {}
    virtual void WndProc(TMessage& message) { if (OnMessage) OnMessage(this, message); }
    virtual void BoundsChanged();
    virtual void VisibleChanged();
    virtual void AlignChanged();
    virtual void CaptionChanged() {}
    // The size changed: runs OnResize.
    virtual void Resize() { if (OnResize) OnResize(this); }

private:
    friend class TWinControl;
    friend bool PostMessage(TControl*, uint32_t, uintptr_t, intptr_t);
    TWinControl* parent_ = nullptr;
    // Expires with the control: posted messages check it.
    std::shared_ptr<TControl*> alive_ = std::make_shared<TControl*>(this);
    int lastWidth_ = 0, lastHeight_ = 0;
};

// A control that holds children.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner = nullptr);
    ~TWinControl() override;
    std::string ClassName() const override { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(static_cast<size_t>(i)); }
    int IndexOfControl(const TControl* c) const;
    void InsertControl(TControl* c) { c->SetParent(this); }
    void RemoveControl(TControl* c) { if (c && c->parent_ == this) c->SetParent(nullptr); }

    // Lays out the aligned children now.
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    bool Aligning() const { return aligning_; }

    void Paint() override;
    // Where the keyboard focus is within the form.
    bool Focused() const;
    // Takes the focus; the control that held it hears OnExit.
    virtual void SetFocus();
    TNotifyEvent OnExit;
    bool TabStop = false;
    int TabOrder = 0;

protected:
    void BoundsChanged() override;
    // A child came in (inserted) or left.
    virtual void ControlChanged(TControl* /*child*/, bool /*inserted*/) {}

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    bool aligning_ = false;
    int alignDisabled_ = 0;
    bool alignPending_ = false;
};

// A control that paints itself (custom draw through OnPaint).
class TCustomControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::string ClassName() const override { return "TCustomControl"; }
};

// Queues the message on the apartment queue; the control's WndProc gets it at the next
// ProcessMessages, unless the control was freed meanwhile (then it is dropped). False for nullptr.
bool PostMessage(TControl* control, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// Hands the message to the control's WndProc now and answers its Result.
intptr_t SendMessage(TControl* control, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// The control holding the keyboard focus (nullptr: none).
TWinControl* FocusedControl();

}  // namespace sba
