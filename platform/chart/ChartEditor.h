#pragma once
// The chart scroll bar and the chart editor of a graph window, as headless state. The editor's
// Execute asks the modal-answer hook with the form class "TChartEditor" and the editor itself
// (the request's Form), so a scripted answer may change the chart before it answers.
#include <cstdint>
#include <string>

#include "Chart.h"
#include "Forms.h"

namespace sba {

class TChartScrollBar : public TControl {
public:
    explicit TChartScrollBar(TComponent* AOwner = nullptr) : TControl(AOwner) {}
    std::string ClassName() const override { return "TChartScrollBar"; }
    TChart* Chart = nullptr;
    int LargeChange = 1;
    int SmallChange = 1;
};

// Pages of the editor that can be hidden.
enum TChartEditorTab : uint32_t {
    cetMain = 1u << 0, cetGeneral = 1u << 1, cetAxis = 1u << 2, cetTitles = 1u << 3, cetLegend = 1u << 4,
    cetPanel = 1u << 5, cetPaging = 1u << 6, cetWalls = 1u << 7, cet3D = 1u << 8, cetSeriesGeneral = 1u << 9,
    cetSeriesMarks = 1u << 10, cetAllSeries = 1u << 11, cetSeriesData = 1u << 12, cetExport = 1u << 13,
    cetTools = 1u << 14, cetPrintPreview = 1u << 15
};

class TChartEditor : public TForm {
public:
    explicit TChartEditor(TComponent* AOwner = nullptr) : TForm(AOwner) {}
    std::string ClassName() const override { return "TChartEditor"; }
    TChart* Chart = nullptr;
    uint32_t HiddenTabs = 0;  // TChartEditorTab bits
    std::string Title;
    int HelpContext = 0;
    // Shows the editor modally on its chart; true for an OK answer. Without a chart it does nothing.
    bool Execute();
};

}  // namespace sba
