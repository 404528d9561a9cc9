// The SQL breakdown steps of the current-generation loader, run by the loader manager after the
// last event file: the Siebel object-manager logs, then the Oracle trace files.
#include "FileUtils.h"
#include "SbaDbLoader7.h"
#include "SbaLoader7SqlHost.h"
#include "SbaOracleSqlStep.h"
#include "SbaSiebelSqlStep.h"
#include "SettingsLog.h"

namespace sba {

void TSba_DbLoader7::LoadSiebelSql() {
    if (!FSiebelBreakdownSeen || !FBreakdownSettings.SiebelEnable) return;
    TSba_Loader7SqlHost host(*this);
    TSba_SiebelSqlStep step(host, FBreakdownSettings, GetWindowsDir(true) + ProductIniName);
    step.Run();
}

void TSba_DbLoader7::LoadOracleSql() {
    if (!FOracleBreakdownSeen || !FBreakdownSettings.OracleEnabled) return;
    TSba_Loader7SqlHost host(*this);
    TSba_OracleSqlStep step(host, *FOracleLoader, FBreakdownSettings);
    step.Run();
}

}  // namespace sba
