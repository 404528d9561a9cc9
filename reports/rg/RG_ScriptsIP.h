#pragma once
// "Scripts": the scripts the session's load tests ran (TabStyle "1"): name, type and path, every
// entry aligned left, each path once (letter case ignored) where the walk of the scenario
// document first meets it. S_FALSE when the session ran no script.
#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_ScriptsIP, "{28DB7F5C-E619-4A03-F5B8-9C7063AD2E1F}")

class TRG_ScriptsIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "Scripts"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
