#pragma once
// The connection to "MsrBDs.mdb" of the data directory, opened while the breakdown definitions are
// read. A failure to open goes to the trace log only and leaves the connection closed.
#include "AdoConnection.h"

namespace sba {

class TDataModuleMsrBDs {
public:
    TDataModuleMsrBDs();
    bool GetConnected() const { return ADOConnection.Connected(); }
    // Opening sets the connection string anew from the data directory; a missing file (or one
    // that is no regular file) is not opened, so no empty database takes its place.
    void SetConnected(bool value);

    TAdoConnection ADOConnection;
};

}  // namespace sba
