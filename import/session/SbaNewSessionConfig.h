#pragma once
#include <string>

namespace sba {

class TSba_ResultMgr;

// A new session as the automation server sets it up, with complete data or with the summary data
// only, on the file kind (Server empty) or on a database server.
void SetUpNewSession(TSba_ResultMgr& mgr, const std::string& server, bool summary);

}  // namespace sba
