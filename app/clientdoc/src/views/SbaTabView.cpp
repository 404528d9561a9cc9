/*
 * Supplies the defaults of a view that draws nothing: null images, and a title change that has no
 * effect without a chart component.
 */
#include "SbaTabView.h"

#include "Chart.h"

namespace sba {

std::unique_ptr<TBitmap> TSba_TabView::GetGraphBitmap(TChart*, int, int) { return nullptr; }
std::unique_ptr<TGraphic> TSba_TabView::GetGraphJpeg(int, int) { return nullptr; }
std::unique_ptr<TGraphic> TSba_TabView::GetGraphPng(int, int) { return nullptr; }

void TSba_TabView::SetTeeChartTitle(const std::string& text) {
    if (TChart* chart = GetTeeChart()) chart->Title.Text.assign(1, text);
}

}  // namespace sba
