#include "SbaImportSummary.h"

#include "FileSystem.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaResultSeams.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

std::string ImportSummaryDefinition(const std::string& sessionFile) {
    const std::string own = ExtractFilePath(sessionFile) + kUserSummaryDefinition;
    return FileExists(own) ? own : GetDataPath() + kShippedSummaryDefinition;
}

void WriteSessionSummary(TSba_ResultMgr& session, TSba_ChartFactory* chartFactory) {
    if (session.GetCount() == 0 || session.SessionFile.empty()) return;
    const std::string definition = ImportSummaryDefinition(session.SessionFile);
    TSba_SummaryData summary(session.GetFirstResult(), definition);
    if (summary.ErrorCode == kSummaryLoadFailed) WriteLogLine(summary.ErrorText, llError);
    summary.ChartFactory = chartFactory;
    summary.BuildData();
    if (summary.ErrorCode == kSummaryCancelled) {
        WriteLogLine("The session summary was cancelled: " + definition, llWarning);
        return;
    }
    summary.Calculate();
    const std::string folder = ExtractFilePath(session.SessionFile);
    const std::string page = folder + kImportSummaryPage;
    summary.WriteHTML(page, nullptr, "IE");
    summary.SaveToFile(page, true);
    // The page links its style sheets and images by bare name: they sit beside it.
    summary.CopyHtmlSupportFiles(folder);
}

void InstallImportSummary() {
    SetImportSummaryWriter([](TSba_ResultMgr& session) { WriteSessionSummary(session); });
}

void UninstallImportSummary() { SetImportSummaryWriter(nullptr); }

}  // namespace sba
