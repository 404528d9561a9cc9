#pragma once
// The instruction processors by registered name: the session object registers them with the
// report generator in this order.
#include <string>
#include <vector>

#include "ComPtr.h"
#include "ReportGeneratorLib.h"

namespace sba {

// "Terminology", "Scripts", "ScenarioSummary", "TopTransactions", "RunTimeSettings",
// "MeasurementDesc", "SchedulerInfo", "ResultFiles", "ChartImage", "ChartLegend", "ChartDetails",
// "ChartNotes", "ChartDescription".
const std::vector<std::string>& InstProcessorNames();

// A new processor of that name (exact); nil for a name this library has no processor of.
TComPtr<IRG_InstructionProcessor> CreateInstProcessor(const std::string& name);

}  // namespace sba
