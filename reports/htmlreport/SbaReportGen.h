#pragma once
// TSba_ReportGen: the HTML report of a session's graphs. Written to the frameset page P, the
// report folder R is P up to its last separator followed by P's name without its extension; R
// holds "summary.html" (the summary document's page, or a welcome page), "contents.html", one
// page per ready graph ("Report" + its position + ".html", with its images and spreadsheet) and
// the support files copied from the host's "html/" folder. Every file is written whole; a link in
// place of one is replaced, and a link in place of R is replaced by a new folder. An earlier report
// in R is replaced file by file, its files that the new one does not write removed at the end, so
// that a report cut short leaves each file of the old report or of the new one.
#include <memory>
#include <string>
#include <vector>

#include "SbaReportGenObj.h"
#include "StringList.h"

namespace sba {

class TSba_SummaryData;

// The support files copied from the host's "html/" folder into every report.
extern const char* const kHtmlReportSupportFiles[15];

class TSba_ReportGen {
public:
    // GraphPrefix loaded from the data directory; ExportToExcel on.
    TSba_ReportGen();
    ~TSba_ReportGen();
    TSba_ReportGen(const TSba_ReportGen&) = delete;
    TSba_ReportGen& operator=(const TSba_ReportGen&) = delete;

    std::vector<std::unique_ptr<TSba_ReportGenObj>> Items;
    TStringList GraphNames;               // each item's graph template name
    TSba_SummaryData* SummaryData = nullptr;  // not owned
    TStringList GraphPrefix;              // the lines of "GraphPrefix.txt"
    bool ExportToExcel = true;
    // The summary page links to the graph pages; off, it is written as for a report without graphs:
    // its graph links are left out and no other link reaches a graph page.
    bool SummaryLinks = true;

    // The lines of the data directory's "GraphPrefix.txt" when it exists.
    void LoadGraphPrefix();
    // Takes Item over; it gets the writer's ExportToExcel and prefix lines.
    void AddGraph(std::unique_ptr<TSba_ReportGenObj> item);
    // Exception "Index out of Bounds" outside 0 .. count - 1.
    TSba_ReportGenObj& GetItem(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void SetSummaryData(TSba_SummaryData* summary) { SummaryData = summary; }

    // Writes the report. Exception "Cannot create a directory for HTML report" (with the folder and
    // the reason) when the folder cannot be made; errors of the summary page pass on; any later
    // failure answers false with ErrorText set: a page, image, spreadsheet or support file that
    // cannot be written ends the report. A graph page failing otherwise is logged and still listed.
    // BrowserKind ("IE" or "NC") changes nothing in the pages.
    bool WriteHtmlReport(const std::string& fileName, bool showProgress, const std::string& browserKind);
    // Why the last WriteHtmlReport answered false (the file and the reason).
    std::string ErrorText;
    // Without SummaryData: why the session's summary could not be read (the file and the reason);
    // the summary page then says so instead of welcoming.
    std::string SummaryFailure;
    void WriteWelcomePage(const std::string& fileName);
    void WriteSummaryFailurePage(const std::string& fileName);
};

// The report folder of a frameset page: its folder (up to the last "\" or "/") + its name without
// the extension.
std::string HtmlReportFolder(const std::string& fileName);

}  // namespace sba
