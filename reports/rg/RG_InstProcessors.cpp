/*
 * Maps a processor's registered name to a function that creates it, and keeps the list of names
 * apart from that map. A caller walks InstProcessorNames and hands each name to
 * CreateInstProcessor, so a new processor needs an entry in both tables, spelled the same.
 */
#include "RG_InstProcessors.h"

#include <functional>
#include <map>

#include "RG_ChartImageIPs.h"
#include "RG_ChartTextIPs.h"
#include "RG_RunTimeSettingsIP.h"
#include "RG_ScriptsIP.h"
#include "RG_SessionIPs.h"
#include "RG_TerminologyIP.h"
#include "RG_TopTransactionsIP.h"

namespace sba {

namespace {

// Wraps the processor in its class interface and returns it as IRG_InstructionProcessor; the
// returned pointer is made while p still holds the object.
template <class Processor, class ClassInterface>
TComPtr<IRG_InstructionProcessor> Make() {
    TComPtr<TRG_IPClass<Processor, ClassInterface>> p = NewComObject<TRG_IPClass<Processor, ClassInterface>>();
    return TComPtr<IRG_InstructionProcessor>(static_cast<IRG_InstructionProcessor*>(p.Get()));
}

// Built on the first call and kept from then on. A std::map sorts by key, so its order is not the
// registration order.
const std::map<std::string, std::function<TComPtr<IRG_InstructionProcessor>()>>& Makers() {
    static const std::map<std::string, std::function<TComPtr<IRG_InstructionProcessor>()>> makers = {
        {"Terminology", Make<TRG_TerminologyIP, IRG_TerminologyIP>},
        {"Scripts", Make<TRG_ScriptsIP, IRG_ScriptsIP>},
        {"TopTransactions", Make<TRG_TopTransactionsIP, IRG_TopTransactionsIP>},
        {"ScenarioSummary", Make<TRG_ScenarioSummaryIP, IRG_ScenarioSummaryIP>},
        {"RunTimeSettings", Make<TRG_RunTimeSettingsIP, IRG_RunTimeSettingsIP>},
        {"MeasurementDesc", Make<TRG_MeasurementDescIP, IRG_MeasurementDescIP>},
        {"SchedulerInfo", Make<TRG_SchedulerInfoIP, IRG_SchedulerInfoIP>},
        {"ResultFiles", Make<TRG_ResultFilesIP, IRG_ResultFilesIP>},
        {"ChartImage", Make<TRG_ChartImageIP, IRG_ChartImageIP>},
        {"ChartLegend", Make<TRG_ChartLegendIP, IRG_ChartLegendIP>},
        {"ChartDetails", Make<TRG_ChartDetailsIP, IRG_ChartDetailsIP>},
        {"ChartNotes", Make<TRG_ChartNotesIP, IRG_ChartNotesIP>},
        {"ChartDescription", Make<TRG_ChartDescIP, IRG_ChartDescIP>}};
    return makers;
}

}  // namespace

// The order here is what callers see, and it is kept by hand.
const std::vector<std::string>& InstProcessorNames() {
    static const std::vector<std::string> names = {
        "Terminology",   "Scripts",     "ScenarioSummary", "TopTransactions", "RunTimeSettings",
        "MeasurementDesc", "SchedulerInfo", "ResultFiles", "ChartImage",      "ChartLegend",
        "ChartDetails",  "ChartNotes",  "ChartDescription"};
    return names;
}

TComPtr<IRG_InstructionProcessor> CreateInstProcessor(const std::string& name) {
    const auto found = Makers().find(name);
    // The stored function runs on each request, so two calls with one name give two separate
    // objects.
    return found == Makers().end() ? TComPtr<IRG_InstructionProcessor>() : found->second();
}

}  // namespace sba
