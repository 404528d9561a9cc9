/*
 * Builds the processor table on the first call, in the order of InstProcessorNames.
 */
#include "InstructionProcessors.h"

#include "RG_InstProcessors.h"

namespace sba {

const std::vector<TInstructionProcessorEntry>& InstructionProcessorTable() {
    static const std::vector<TInstructionProcessorEntry> table = [] {
        std::vector<TInstructionProcessorEntry> entries;
        // Entries point to the names instead of copying them, so the names must outlive the table.
        for (const std::string& name : InstProcessorNames())
            entries.push_back({name.c_str(), [&name] { return CreateInstProcessor(name); }});
        return entries;
    }();
    return table;
}

}  // namespace sba
