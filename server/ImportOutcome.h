#pragma once
// ISba_ImportOutcome: what the last AddSba_Result of a result manager met: why it gave no result,
// and the import error log it wrote. A plain interface beside the result manager's dual one, for
// hosts that tell the user the reason of a failed import and name the log of their own import
// (logs of imports in other processes are written into the same folder); it is no part of the
// type library.
#include "ComTypes.h"
#include "OleAuto.h"
#include "Unknown.h"

namespace sba {

struct ISba_ImportOutcome : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{9C1D2E57-3A64-4F0B-8E21-6D5B7A90C3F4}");
    using InterfaceBase = IUnknown;
    // The reason the last import gave no result (the text the settings log holds after
    // "AddSba_Result "); "" when it gave one.
    virtual HRESULT GetLastImportFailure(BSTR* Value) = 0;
    // The import error log the last import wrote; "" when it wrote none.
    virtual HRESULT GetLastImportErrorLog(BSTR* Value) = 0;
};

}  // namespace sba
