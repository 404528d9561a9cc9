#pragma once
// The "Draw Arrow Options" dialog: the style, width, colour (and visibility) of the arrows' pen,
// edited in place and restored when cancelled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"

namespace sba {

// The platform draws dashed styles at any width and offers the small-dots style (on here; off
// only to try the other road).
extern bool PenStylesAnyWidth;

inline constexpr char kSmallDotsStyleText[] = "Small Dots";

class TMyPenDialog : public TForm {
public:
    explicit TMyPenDialog(TComponent* owner = nullptr);
    std::string ClassName() const override { return "TMyPenDialog"; }

    // Pen is edited in place; SmallDots (nil for a plain pen without visibility and small dots)
    // is the chart pen's small-dots flag.
    void SetPen(TPen* pen, bool* smallDots);

    void FormShow(TObject* sender);
    void FormClose(TObject* sender);
    void CBVisibleClick(TObject* sender);
    void CBStyleChange(TObject* sender);
    void SEWidthChange(TObject* sender);
    void BColorClick(TObject* sender);
    void BCancelClick(TObject* sender);
    void CBStyleDrawItem(TObject* control, int index, TRect rect, uint8_t state);
    // The colour an item's sample line is drawn in over Background.
    static TColor SampleColor(TColor penColor, TColor background);

    TCheckBox* CBVisible = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* CBStyle = nullptr;
    TLabel* LWidth = nullptr;
    TEdit* SEWidth = nullptr;
    TUpDown* UDWidth = nullptr;
    TButton* BColor = nullptr;
    TButton* BOk = nullptr;
    TButton* BCancel = nullptr;

    // What the style box drew last: per item its style index and sample colour.
    struct TDrawnItem {
        int Index = -1;
        TColor Color = clBlack;
    };
    std::vector<TDrawnItem> DrawnItems;

private:
    void EnableStyleBox();
    bool ChartPen() const { return smallDots_ != nullptr; }
    bool SmallDotsOffered() const { return ChartPen() && PenStylesAnyWidth; }

    std::unique_ptr<TPen> backup_;
    bool backupSmallDots_ = false;
    TPen* pen_ = nullptr;  // not owned
    bool* smallDots_ = nullptr;
    bool shown_ = false;
};

// Shows TMyPenDialog owned by Owner for Pen; true when it closed with OK.
bool EditArrowPen(TComponent* owner, TPen& pen, bool* smallDots = nullptr);

}  // namespace sba
