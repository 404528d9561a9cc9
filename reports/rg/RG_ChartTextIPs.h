#pragma once
// The chart processors of a graph's texts: "ChartDescription" and "ChartNotes" set the text of
// the section's para (a later one in the same section wins); "ChartDetails" writes the graph's
// details lines as a two-column table (TabStyle "2"), each line split at its first ":" (a line
// without one gives an empty caption and the whole line as value), long values in pieces of 50.
#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_ChartDescIP, "{7D20C4A1-3B6E-4F58-9A0D-E1C5B8F27364}")
SBA_RG_CLASS_INTERFACE(IRG_ChartDetailsIP, "{8E31D5B2-4C7F-4069-AB1E-F2D6C9038475}")
SBA_RG_CLASS_INTERFACE(IRG_ChartNotesIP, "{9F42E6C3-5D80-417A-BC2F-03E7DA149586}")

class TRG_ChartDescIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "ChartDescription"; }

protected:
    HRESULT Run() override;
};

class TRG_ChartDetailsIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "ChartDetails"; }

protected:
    HRESULT Run() override;
};

class TRG_ChartNotesIP : public TRG_IPChartBase {
public:
    const char* RegisteredName() const override { return "ChartNotes"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
