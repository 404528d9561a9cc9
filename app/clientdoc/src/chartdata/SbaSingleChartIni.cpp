// The chart-data keys of graph definition files.
#include "SbaSingleChartData.h"

namespace sba {

void TSba_SingleChartData::LoadFromIni(const std::string&) { throw ESba_ChartDataException(kNotImplementedForChild); }

void TSba_SingleChartData::SaveToIni(TCustomIniFile&, bool) { throw ESba_ChartDataException(kNotImplementedForChild); }

}  // namespace sba
