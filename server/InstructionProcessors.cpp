#include "InstructionProcessors.h"

#include "ComObject.h"
#include "RG_InstProcessors.h"

namespace sba {

namespace {

// The stand-in for a name the processors' library has no processor of yet: it reports a failure
// for every node.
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
    static const std::vector<TInstructionProcessorEntry> table = [] {
        std::vector<TInstructionProcessorEntry> entries;
        for (const std::string& name : InstProcessorNames()) {
            if (CreateInstProcessor(name))
                entries.push_back({name.c_str(), [&name] { return CreateInstProcessor(name); }});
            else
                entries.push_back({name.c_str(), MakePending});
        }
        return entries;
    }();
    return table;
}

}  // namespace sba
