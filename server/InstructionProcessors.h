#pragma once
// The instruction processors the session object registers with the report generator, by name in
// registration order, each with the maker of its object.
#include <functional>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "RG_Facade.h"

namespace sba {

struct TInstructionProcessorEntry {
    const char* Name;
    std::function<TComPtr<IRG_InstructionProcessor>()> Make;
};

// "Terminology" first, "ChartDescription" last (thirteen entries).
const std::vector<TInstructionProcessorEntry>& InstructionProcessorTable();

}  // namespace sba
