#include "InstructionProcessors.h"

#include "ComObject.h"

namespace sba {

namespace {

// A processor whose routine is not part of this server yet: it reports a failure for every node.
class TRG_PendingIP : public TComImplements<TComObject, IRG_InstructionProcessor> {
public:
    HRESULT Execute(IUnknown*) override { return E_UNEXPECTED; }
    HRESULT CreateInstruction(IUnknown*, IUnknown*) override { return E_UNEXPECTED; }
};

TComPtr<IRG_InstructionProcessor> MakePending() {
    TComPtr<TRG_PendingIP> p = NewComObject<TRG_PendingIP>();
    return TComPtr<IRG_InstructionProcessor>(p.Get());
}

}  // namespace

const std::vector<TInstructionProcessorEntry>& InstructionProcessorTable() {
    static const std::vector<TInstructionProcessorEntry> table = {
        {"Terminology", MakePending},  {"Scripts", MakePending},        {"ScenarioSummary", MakePending},
        {"TopTransactions", MakePending}, {"RunTimeSettings", MakePending}, {"MeasurementDesc", MakePending},
        {"SchedulerInfo", MakePending}, {"ResultFiles", MakePending},   {"ChartImage", MakePending},
        {"ChartLegend", MakePending},  {"ChartDetails", MakePending},   {"ChartNotes", MakePending},
        {"ChartDescription", MakePending}};
    return table;
}

}  // namespace sba
