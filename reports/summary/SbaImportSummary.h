#pragma once
// The summary every import ends with: the session folder's "FD1.asc" (the definition the user
// saved) or else the data directory's "AnalysisSummary.asc", evaluated for the session's first
// result, written as the page "FD.html" and saved with its values as "FD.asc" in the session
// folder. Installed into the result manager's seam by the server's start-up.
#include <set>
#include <string>

namespace sba {

class TSba_ResultMgr;
class TSba_ChartFactory;

inline constexpr char kUserSummaryDefinition[] = "FD1.asc";
inline constexpr char kShippedSummaryDefinition[] = "AnalysisSummary.asc";
inline constexpr char kImportSummaryPage[] = "FD.html";
// What SaveToFile makes of the page's name: the definition saved with its values.
inline constexpr char kImportSummaryFile[] = "FD.asc";

// The definition an import reads for the session file SessionFile.
std::string ImportSummaryDefinition(const std::string& sessionFile);
// Loads, prepares, calculates, writes the page of and saves the summary of the session's first result. A definition
// that fails to load in a line is logged and its lines before that one are still evaluated; a
// cancelled evaluation is neither calculated nor saved. Nothing without a result or session file.
// Errors of the evaluation and of the files pass on.
void WriteSessionSummary(TSba_ResultMgr& session, TSba_ChartFactory* chartFactory = nullptr);
// The result tables the summary file Saved names (its graph fields and tables), before a new
// summary replaces it; none when it is missing, and none (logged) when it cannot be read.
std::set<std::string> SummaryTablesOf(const std::string& saved);
// Drops the tables of Previous that neither the new summary Saved, nor the session file, nor
// AlsoKeptIn (when given) names. Nothing when Saved is missing or a file cannot be read (logged). A
// name read from the user's folder is dropped only in the generated form.
void DropReplacedSummaryTables(TSba_ResultMgr& session, const std::set<std::string>& previous,
                               const std::string& saved, const std::string& alsoKeptIn = std::string());
// Puts WriteSessionSummary into the result manager's import-summary seam.
void InstallImportSummary();
// Empties the seam again (the server's unloading).
void UninstallImportSummary();

}  // namespace sba
