#pragma once
// The outside report generator's facade, as far as the session object uses it: it records the
// instruction processors by name. The processors are called back with the nodes of a template.
#include "Dispatch.h"
#include "Unknown.h"

namespace sba {

struct IRG_InstructionProcessor : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{5C3E0A71-9D2B-4E8F-A6C4-1B7D3F5E9A20}");
    using InterfaceBase = IUnknown;
    virtual HRESULT Execute(IUnknown* node) = 0;
    virtual HRESULT CreateInstruction(IUnknown* node, IUnknown* context) = 0;

protected:
    ~IRG_InstructionProcessor() = default;
};

#define SBA_IRG_FACADE_METHODS(M)                                                               \
    M(0x7, Method, RegisterInstructionProcessor, RegisterInstructionProcessor, "", (In, BSTR, Name), \
      (In, IRG_InstructionProcessor*, Processor))
SBA_DISP_INTERFACE(IRG_Facade, "{B8798DE8-35F1-472A-9999-8D0899405CA7}", "Report generator facade",
                   SBA_IRG_FACADE_METHODS)

// The generator's class in its own type library; not part of this server.
constexpr CLSID CLASS_RG_Facade = MakeGUID("{0D4B6F2A-3C8E-4A1D-9F57-E2B6C8A4D130}");
}  // namespace sba
