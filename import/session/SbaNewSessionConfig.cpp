/*
 * Replaces a result manager's data and database configurations wholesale, so nothing set in either
 * record before the call survives.
 */
#include "SbaNewSessionConfig.h"

#include "SbaResultMgr.h"
#include "SystemDirs.h"

namespace sba {

void SetUpNewSession(TSba_ResultMgr& mgr, const std::string& server, bool summary) {
    mgr.IsSummaryData = summary;
    DataCollectionCfgRec& c = mgr.DataConfig;
    c = DataCollectionCfgRec{};
    // Mode 1 is summary data, 2 complete data; TSba_Result::CreateAndImport sets 3 when an import
    // reports aggregation.
    c.CollectionMode = summary ? 1 : 2;
    c.IngnoreFlds = "Vuser ID";
    c.IngnoreUIFlds = "VuserID";
    c.AggSecGran = 1;
    c.TransAgg = c.DataPointAgg = c.WebAgg = true;
    c.FEndTime = 84600;
    c.WebGranularityValue = 1;
    c.FixedWebGranularity = true;
    DBConfigRec& db = mgr.DBConfig;
    db = DBConfigRec{};
    db.DBType = server.empty() ? 1 : 2;
    db.CurrServer = server;
    db.CurrUser = "sa";
    // Credentials come from libpq's own means, never from the session file.
    db.WinIntSec = true;
    db.StorageLoc = GetTempDir();
    db.PhStorageLoc = GetTempDir();
}

}  // namespace sba
