#pragma once
// "RunTimeSettings": the run-time settings of the session's scripts, one sub-section per script
// type titled with the type (types in order without regard to case). The run-time settings
// viewer exports each script's settings as a table; the first table of a type that exports is
// taken whole with a group column in front, and every further script of the type adds its body
// row with its group. A script whose export fails, or whose export has no "rts_vip" section with
// a table, is left out. S_OK also when the session ran no script.
#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_RunTimeSettingsIP, "{B5E3926A-0F47-4C18-A9D2-6E81C4F03B57}")

class TRG_RunTimeSettingsIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "RunTimeSettings"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
