#pragma once
// A view bound to one document, normally a chart document: it attaches and detaches the document,
// answers the view questions from it and rebuilds itself whenever the document changes. The view
// only holds the document; whoever made the window owns it. TSba_TabChartView also shows the
// chart's title as its caption.
#include <cstdint>
#include <string>

#include "HandleRegistry.h"
#include "SbaTabView.h"

namespace sba {

class TSba_Document;

class TSba_ChartView : public TSba_TabView {
public:
    // The form with Owner and no document.
    explicit TSba_ChartView(TComponent* owner = nullptr) : TSba_TabView(owner) {}
    std::string ClassName() const override { return "TSba_ChartView"; }

    // A view of class T made with Owner, then AttachChart(Chart). Without a chart the answer is
    // nil and the form stays with Owner, which frees it (a form without owner is freed here).
    template <class T>
    static T* CreateWithChart(TComponent* owner, TSba_Document* chart) {
        T* view = Create<T>(owner);
        if (!chart) {
            if (!owner) view->Free();
            return nullptr;
        }
        view->AttachChart(chart);
        return view;
    }

    uint8_t Refresh() override { return Rebuild(); }
    // A document is attached and its chart data is built (NotReady clear).
    bool IsChartReady() override;
    void GetTitle(std::string& text) override;
    bool HasChart() override { return GetChart() != nullptr; }
    bool SupportsLegend() override { return true; }
    // The document as a chart document; nil when there is none or it is of another class.
    TSba_Chart* GetChart() override;
    bool SharesFirstBottomView() override { return true; }
    void GetTemplateName(std::string& name) override;
    void GetDescription(std::string& text) override;
    // The chart data's graph text, when a document with chart data is attached.
    void GetDataAsText(TStringList& lines) override;
    TStringList* GetNotes() override;
    void SetNotes(const TStringList& lines) override;

    // Nil: 2 and nothing changes. Else ReleaseChart, the document kept, Rebuild, 0 (the rebuild's
    // exceptions pass on).
    virtual uint8_t AttachChart(TSba_Document* chart);
    // ReleaseChart, the document forgotten, then Rebuild's answer.
    virtual uint8_t DetachChart();
    virtual void CopyToClipboard() {}
    // Runs before the document changes.
    virtual void ReleaseChart() {}
    // Rebuilds the content from the attached document, or empties it without one.
    virtual uint8_t Rebuild() = 0;

    // The held document, without a class test.
    TSba_Document* GetAttachedChart() const { return chart_; }

    // The number that names this window to automation clients and report processors while it
    // lives (THandleKind::GraphWindow, found as a TSba_ChartView).
    int32_t GetWindowHandle() const { return handle_.Value(); }

protected:
    // Holds Chart (nil: none) without releasing or rebuilding, for views that attach in steps.
    void HoldChart(TSba_Document* chart) { chart_ = chart; }

private:
    TSba_Document* chart_ = nullptr;  // not owned
    TObjectHandle handle_{THandleKind::GraphWindow, this};
};

class TSba_TabChartView : public TSba_ChartView {
public:
    explicit TSba_TabChartView(TComponent* owner = nullptr) : TSba_ChartView(owner) {}
    std::string ClassName() const override { return "TSba_TabChartView"; }

    // As the chart view; after a successful attach the caption is the chart's title (a detach
    // keeps the last caption).
    uint8_t AttachChart(TSba_Document* chart) override;
};

}  // namespace sba
