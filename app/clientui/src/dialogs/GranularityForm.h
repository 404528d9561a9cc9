#pragma once
// The granularity dialog of a chart as the graph window's command opens it: made for the chart
// document, shown modally; result 1 (OK) when the chart data's granularity was changed. The
// dialog's own controls belong to the granularity dialog's work.
#include <string>

#include "Forms.h"

namespace sba {

class TSba_Chart;

class TGranularityForm : public TForm {
public:
    TGranularityForm(TComponent* owner, TSba_Chart* chart) : TForm(owner), Chart(chart) {}
    std::string ClassName() const override { return "TGranularityForm"; }
    TSba_Chart* Chart = nullptr;
};

}  // namespace sba
