#pragma once
// The chart data's start-up and unload as explicit calls (no work in static initialisers): the
// chart-data classes registered by name in their fixed order, and the series-name formatting
// routines installed into the series infos' naming hooks. Counted: only the first
// ChartDataInitialize and the matching last ChartDataFinalize do the work.
namespace sba {

void ChartDataInitialize();
void ChartDataFinalize();

}  // namespace sba
