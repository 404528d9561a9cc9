#pragma once
// The chart processors that turn a graph into report content. "ChartImage" renders the graph as a
// JPEG into the generator's image folder (image folder + template name + window number + ".jpg")
// and points the section's mediaobject/imageobject/imagedata at it. "ChartLegend" writes the
// legend as a table (TabStyle "3") whose first column names colour swatches in the image folder.
// "MeasurementDesc" writes the graph's measurements with monitor type and description (TabStyle
// "5"); an ids-dimension series whose id is negative or has no row writes no row.
#include <string>

#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_ChartImageIP, "{A053F7D4-6E91-428B-8D30-14F8EB25A697}")
SBA_RG_CLASS_INTERFACE(IRG_ChartLegendIP, "{B16408E5-7FA2-439C-9E41-2509FC36B7A8}")
SBA_RG_CLASS_INTERFACE(IRG_MeasurementDescIP, "{C27519F6-80B3-44AD-AF52-361A0D47C8B9}")

// The generator's image folder (IRG_AnalysisPreferences.ImagesFolder), asked on every call;
// Exception without a report generator.
std::string RG_ImagesFolder();

class TRG_ChartImageIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "ChartImage"; }

protected:
    HRESULT Run() override;
};

class TRG_ChartLegendIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "ChartLegend"; }

protected:
    HRESULT Run() override;
};

class TRG_MeasurementDescIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "MeasurementDesc"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
