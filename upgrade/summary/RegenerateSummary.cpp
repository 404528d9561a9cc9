// The session's stored summary brought up to date: patched in place (mode 1) or rebuilt from the
// data directory's summary definition with the old filter and percentile (mode 2).
#include <memory>

#include "FileSystem.h"
#include "IniFiles.h"
#include "SbaChartFactory.h"
#include "SbaFilter.h"
#include "SbaGraphSQLField.h"
#include "SbaMultiGraphField.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSummaryData.h"
#include "SbaUpdateVer.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* SummarySection = "SummaryData";
// Both subqueries are correlated on the event name of the Table1 row, so Pass and Fail come from
// Table0 as separate counts, and an event without a matching row there gets NULL, not 0.
constexpr const char* FromVersion1Select =
    "SELECT [Table1].[Event Name] AS [Event Name],Minimum,Average,Maximum,(select [CountAll]  from Table0 where "
    "[Transaction End Status] = 'Pass' And [Event Name]=[Table1].[Event Name]) AS Pass,(select [CountAll]  from Table0 "
    "where [Transaction End Status] = 'Fail' And [Event Name]=[Table1].[Event Name]) AS Fail FROM Table1";

// Calls F (section, field type) for every field section of the summary file, lines and fields in order.
template <class F>
void ForEachField(const TCustomIniFile& ini, F&& f) {
    // A missing count reads as 0, so a file without the section makes no calls at all.
    const int32_t lines = ini.ReadInteger(SummarySection, "NumberOfLine", 0);
    for (int32_t i = 0; i < lines; ++i) {
        const std::string line = "Line" + IntToStr(i);
        const int32_t fields = ini.ReadInteger(line, "FieldCount", 0);
        for (int32_t j = 0; j < fields; ++j) {
            const std::string section = line + "_Field" + IntToStr(j);
            // A section without a type is passed on as -1, which neither caller matches, so it is
            // left alone.
            f(section, ini.ReadInteger(section, "FieldType", -1));
        }
    }
}

// A dot counts as an extension only when it stands after the last slash: "a/res.lrr" with ".asc"
// gives "a/res.asc", while "a.b/res" gives "a.b/res.asc" because its only dot belongs to the
// folder.
std::string WithExtension(const std::string& file, const std::string& ext) {
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + ext;
    return file.substr(0, dot) + ext;
}

}  // namespace

// ConvertByTemplate passes the template's UpdateSummaryFile as the mode. A mode other than 1 or 2
// loads the results and changes no summary, and a missing definition file ends either mode
// quietly.
void TSba_ConvertVersion::RegenerateSummary(int mode) {
    EnsureResultsLoaded();
    if (mode == 1) {
        const std::string asc = TSba_SummaryData::DefinitionFileName(SessionFile());
        if (!FileExists(asc)) return;
        TMemIniFile ini(asc);
        // The callback saves into the same ini that is being walked. Each section is loaded into a
        // fresh field object, so nothing carries over from one section to the next.
        ForEachField(ini, [&](const std::string& section, int32_t type) {
            if (type == 0) {
                TSba_GraphSQLField field(nullptr);
                field.LoadFromIni(ini, section);
                // The field name must match together with its trailing colon.
                if (field.TemplateName == "HitsperSecond" && field.FieldName == "Average:") {
                    field.SeeFraction = true;
                    field.SaveToIni(ini, section);
                }
                if (field.TemplateName == "TransactionSummary") {
                    field.FilterDimention = "Transaction End Status";
                    field.SaveToIni(ini, section);
                }
            } else if (type == 7) {
                TSba_MultiGraphField field(nullptr);
                field.LoadFromIni(ini, section);
                field.ChartFactory = ChartFactory;
                // Before the tables of the later versions exist the results may not load: the
                // field then keeps its values and only takes the new statement.
                TSba_Result* result = resultMgr_->GetCount() > 0 ? resultMgr_->GetFirstResult() : nullptr;
                if (result) field.PrepareValue(result, nullptr);
                // The test is on the version the whole conversion started from, not the one
                // reached so far. Placed here, the statement replaces whatever PrepareValue left
                // in the field and is set before Calculate runs.
                if (startVersion_ == 1) field.JoinedSelectString = FromVersion1Select;
                if (result) field.Calculate();
                field.SaveToIni(ini, section);
            }
        });
        if (ChartFactory) ChartFactory->ClearCache();
        // The edits of all sections are written together, once the walk has ended; an exception in
        // a field leaves before this call.
        ini.UpdateFile();
        return;
    }
    if (mode != 2) return;
    const std::string asc = WithExtension(SessionFile(), ".asc");
    if (!FileExists(asc)) return;
    TSba_Result* result = resultMgr_->GetCount() > 0 ? resultMgr_->GetFirstResult() : nullptr;
    if (!result) {
        WriteLogLine("TSba_ConvertVersion.RegenerateSummary - no result to build the summary of " + asc, 1);
        return;
    }
    // The old definition has to be read before the new summary is saved, since SaveToFile below
    // writes to this same path.
    TMemIniFile old(asc);
    TSba_FilterData filter;
    filter.LoadFromIni(old, old.ReadInteger(SummarySection, "NumFilters", 0), "SDFilter", "DimensionFunctions");
    // Stays 0 when the old summary has no field of type 7. With several such fields the same
    // variable is handed to each in turn, so a later one can replace an earlier value.
    int16_t percentile = 0;
    ForEachField(old, [&](const std::string& section, int32_t type) {
        if (type != 7) return;
        TSba_MultiGraphField field(nullptr);
        field.LoadFromIni(old, section);
        field.GetPercentile(percentile);
    });
    // The new summary starts from the definition in the data directory, not from the session's own
    // file; only the filter and the percentile are carried over from the old one.
    TSba_SummaryData summary(result, GetDataPath() + "AnalysisSummary.asc");
    summary.ChartFactory = ChartFactory;
    summary.BuildData();
    summary.ConvertFields(percentile);
    // The old filter is put in after the fields are built and converted, and applied before
    // Calculate, so that the calculation follows it.
    summary.SDFilter->Assign(filter);
    summary.ApplyFilters();
    summary.Calculate();
    const std::string html = WithExtension(asc, ".html");
    const size_t slash = html.find_last_of("/\\");
    // The folder keeps its trailing slash, "s/res.html" giving "s/"; a bare file name gives an
    // empty folder.
    summary.CopyHtmlSupportFiles(slash == std::string::npos ? std::string() : html.substr(0, slash + 1));
    summary.SaveToFile(asc, true);
    summary.WriteHTML(html, nullptr, "IE");
}

}  // namespace sba
