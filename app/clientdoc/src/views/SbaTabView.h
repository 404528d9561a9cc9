#pragma once
// A view that can sit in a tab or a bottom pane of the main window. The main window and the
// automation server reach every graph window through these operations; here each answers with a
// neutral default.
#include <cstdint>
#include <memory>
#include <string>

#include "AForm.h"
#include "GraphicImage.h"
#include "StringList.h"

namespace sba {

class TChart;
class TMainMenu;
class TSba_Chart;
class TToolBar;

class TSba_TabView : public TAForm {
public:
    explicit TSba_TabView(TComponent* owner = nullptr) : TAForm(owner) {}
    std::string ClassName() const override { return "TSba_TabView"; }

    // The outside request to redraw from the document.
    virtual uint8_t Refresh() { return 0; }
    virtual bool IsChartReady() { return false; }
    // Windows enable their commands here.
    virtual void UpdateCommands() {}
    // The main window calls it on every view for one of its notifications.
    virtual void MainWindowNotify() {}
    virtual void Redraw() {}
    virtual void GetTitle(std::string& text) { text.clear(); }
    virtual bool HasChart() { return false; }
    virtual TSba_Chart* GetChart() { return nullptr; }
    // Whether the main window's first bottom view (the legend) shows this view's chart.
    virtual bool SharesFirstBottomView() { return false; }
    // New images owned by the caller; nil where the view draws nothing.
    virtual std::unique_ptr<TBitmap> GetGraphBitmap(TChart* chart, int width, int height);
    virtual std::unique_ptr<TGraphic> GetGraphJpeg(int width, int height);
    virtual std::unique_ptr<TGraphic> GetGraphPng(int width, int height);
    virtual void GetTemplateName(std::string& name) { name.clear(); }
    virtual void GetDescription(std::string& text) { text.clear(); }
    virtual void GetDataAsText(TStringList& lines) { (void)lines; }
    // The notes list, owned by the document; nil when there are none.
    virtual TStringList* GetNotes() { return nullptr; }
    virtual TMainMenu* GetMainMenu() { return nullptr; }
    virtual TToolBar* GetToolBar() { return nullptr; }
    virtual void SetNotes(const TStringList& lines) { (void)lines; }
    virtual bool HasTeeChart() { return false; }
    virtual TChart* GetTeeChart() { return nullptr; }
    virtual bool HasNotes() { return false; }
    // Whether the view's chart has a legend of measurements (the HTML report's legend image).
    virtual bool SupportsLegend() { return false; }
    // The chart component's title lines become Text alone.
    virtual void SetTeeChartTitle(const std::string& text);
    virtual bool ReservedQuery() { return false; }
};

}  // namespace sba
