#pragma once
// ISba_SessionOpenFailures: what the last OpenSession of a session object could not re-create
// (a result, a saved graph, a count of the session file out of bounds), one line each with the
// file and the reason. A plain interface beside the session object's dual one, for hosts that show
// the user what is missing; it is no part of the type library.
#include "ComTypes.h"
#include "OleAuto.h"
#include "Unknown.h"

namespace sba {

struct ISba_SessionOpenFailures : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{4B25AC23-EFA1-4731-9BD1-D308FE5AA03C}");
    using InterfaceBase = IUnknown;
    // The lines joined by "\n"; "" when everything opened.
    virtual HRESULT GetOpenFailures(BSTR* Value) = 0;
};

}  // namespace sba
