#include "SbaImportSummary.h"

#include <set>

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaKeptParts.h"
#include "SbaData.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaResultSeams.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

// The values of every "TableNum" and "TableNum" + digits key of the file (a summary's graph fields
// and tables, a session file's kept graphs). False when the file is there but cannot be read.
bool TablesNamedIn(const std::string& fileName, std::set<std::string>& tables, std::string& error) {
    TMemIniFile ini(fileName);
    error = ini.ReadError();
    if (!error.empty()) return false;
    TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        TStringList keys;
        ini.ReadSection(section, keys);
        for (const std::string& key : keys) {
            constexpr size_t kPrefix = sizeof("TableNum") - 1;
            if (key.size() < kPrefix || !SameText(key.substr(0, kPrefix), "TableNum") ||
                key.find_first_not_of("0123456789", kPrefix) != std::string::npos)
                continue;
            const std::string table = ini.ReadString(section, key, "");
            if (!table.empty()) tables.insert(table);
        }
    }
    return true;
}

}  // namespace

std::set<std::string> SummaryTablesOf(const std::string& saved) {
    std::set<std::string> tables;
    std::string error;
    if (!TablesNamedIn(saved, tables, error))
        WriteLogLine("The previous summary's tables stay: " + saved + " cannot be read: " + error, llWarning);
    return tables;
}

void DropReplacedSummaryTables(TSba_ResultMgr& session, const std::set<std::string>& previous,
                               const std::string& saved, const std::string& alsoKeptIn) {
    TSba_MetadataInfo* info = session.GetMetadataInfo();
    TSba_MetadataDataModule* md = info ? info->MetadataModule() : nullptr;
    if (!md || previous.empty() || !FileExists(saved)) return;
    std::set<std::string> kept;
    std::string error;
    for (const std::string& file : {saved, session.SessionFile, alsoKeptIn})
        if (!file.empty() && !TablesNamedIn(file, kept, error)) {
            WriteLogLine("The previous summary's tables stay: " + file + " cannot be read: " + error, llWarning);
            return;
        }
    // Table names compare without regard to case.
    std::set<std::string> keptUpper;
    for (const std::string& table : kept) keptUpper.insert(UpperCase(table));
    for (const std::string& table : previous) {
        if (!TSba_Data::IsResultTableName(table) || keptUpper.count(UpperCase(table))) continue;
        std::string why = "the statement failed";
        bool dropped = false;
        try {
            dropped = md->DropTable(table);
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (!dropped) WriteLogLine("The previous summary's table " + table + " was not dropped: " + why, llWarning);
    }
}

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
    // The results imported before keep their rows of the summary's statements.
    TSba_KeptPartsScope keptParts(session.GetDatabase());
    summary.BuildData();
    if (summary.ErrorCode == kSummaryCancelled) {
        WriteLogLine("The session summary was cancelled: " + definition, llWarning);
        return;
    }
    summary.Calculate();
    const std::string folder = ExtractFilePath(session.SessionFile);
    const std::string page = folder + kImportSummaryPage;
    // The tables the summary saved last names: the new one replaces it.
    const std::string saved = folder + kImportSummaryFile;
    const std::set<std::string> previous = SummaryTablesOf(saved);
    summary.WriteHTML(page, nullptr, "IE");
    summary.SaveToFile(page, true);
    if (definition == GetDataPath() + kShippedSummaryDefinition) session.ShippedSummaryOfResults = saved;
    // The session's own summary may have taken over the previous one's tables.
    DropReplacedSummaryTables(session, previous, saved, TSba_SummaryData::DefinitionFileName(session.SessionFile));
    // The page links its style sheets and images by bare name: they sit beside it.
    summary.CopyHtmlSupportFiles(folder);
    keptParts.Finish();
}

void InstallImportSummary() {
    SetImportSummaryWriter([](TSba_ResultMgr& session) { WriteSessionSummary(session); });
}

void UninstallImportSummary() { SetImportSummaryWriter(nullptr); }

}  // namespace sba
