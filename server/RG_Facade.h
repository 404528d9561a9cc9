#pragma once
// The outside report generator's facade, as far as the session object hands it around.
#include "Dispatch.h"

#define SBA_IRG_FACADE_METHODS(M)
SBA_DISP_INTERFACE(IRG_Facade, "{B8798DE8-35F1-472A-9999-8D0899405CA7}", "Report generator facade",
                   SBA_IRG_FACADE_METHODS)
