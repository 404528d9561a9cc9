/*
 * Answers the main window's questions about the attached document by casting it to the class that
 * holds the answer, and falls back to empty text, null or false without one. Attaching or
 * detaching swaps the pointer between ReleaseChart and Rebuild, so a subclass sees the old
 * document in the first call and the new one in the second.
 */
#include "SbaChartView.h"

#include "SbaChart.h"
#include "SbaChartData.h"

namespace sba {

namespace {

const TSba_ChartTemplate* AsTemplate(const TSba_Document* document) {
    return dynamic_cast<const TSba_ChartTemplate*>(document);
}

}  // namespace

bool TSba_ChartView::IsChartReady() {
    const TSba_ChartData* data = chart_ ? chart_->GetChartData() : nullptr;
    return data && !data->NotReady;
}

void TSba_ChartView::GetTitle(std::string& text) {
    const TSba_ChartTemplate* t = AsTemplate(chart_);
    text = t ? t->Title : std::string();
}

TSba_Chart* TSba_ChartView::GetChart() { return dynamic_cast<TSba_Chart*>(chart_); }

void TSba_ChartView::GetTemplateName(std::string& name) {
    const TSba_ChartTemplate* t = AsTemplate(chart_);
    name = t ? t->TemplateName : std::string();
}

void TSba_ChartView::GetDescription(std::string& text) {
    if (chart_)
        chart_->GetDescription(text);
    else
        text.clear();
}

void TSba_ChartView::GetDataAsText(TStringList& lines) {
    if (TSba_ChartData* data = chart_ ? chart_->GetChartData() : nullptr) data->GetGraphText(lines);
}

TStringList* TSba_ChartView::GetNotes() { return chart_ ? chart_->Notes() : nullptr; }

void TSba_ChartView::SetNotes(const TStringList& lines) {
    if (chart_) chart_->SetNotes(lines);
}

uint8_t TSba_ChartView::AttachChart(TSba_Document* chart) {
    if (!chart) return 2;
    // ReleaseChart has to run while chart_ still holds the old document. Attaching the same
    // document again releases and rebuilds too, and Rebuild's own answer is dropped in favour of
    // 0.
    ReleaseChart();
    chart_ = chart;
    Rebuild();
    return 0;
}

uint8_t TSba_ChartView::DetachChart() {
    ReleaseChart();
    chart_ = nullptr;
    return Rebuild();
}

uint8_t TSba_TabChartView::AttachChart(TSba_Document* chart) {
    const uint8_t result = TSba_ChartView::AttachChart(chart);
    if (result == 0)
        if (const TSba_ChartTemplate* t = AsTemplate(GetAttachedChart())) Caption = t->Title;
    return result;
}

}  // namespace sba
