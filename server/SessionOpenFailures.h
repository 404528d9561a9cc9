#pragma once
// ISba_SessionOpenFailures: what the last OpenSession of a session object could not re-create
// (a result, a saved graph, a count of the session file out of bounds), one line each with the
// file and the reason, and what it did or left alone beside the session. A plain interface beside
// the session object's dual one, for hosts that show the user what is missing; it is no part of
// the type library.
#include "ComTypes.h"
#include "OleAuto.h"
#include "Unknown.h"

namespace sba {

struct ISba_SessionOpenFailures : IUnknown {
    static constexpr IID InterfaceID = MakeGUID("{4B25AC23-EFA1-4731-9BD1-D308FE5AA03C}");
    using InterfaceBase = IUnknown;
    // The lines joined by "\n"; "" when everything opened.
    virtual HRESULT GetOpenFailures(BSTR* Value) = 0;
    // What the last OpenSession did or left alone beside the session (an interrupted upgrade
    // finished or taken back, a staging folder that is no copy of an upgrade of this session, a file
    // edited by hand kept aside), one line each joined by "\n"; "" for nothing. They fail nothing.
    virtual HRESULT GetOpenNotices(BSTR* Value) = 0;
};

}  // namespace sba
