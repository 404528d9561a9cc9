/*
 * Fills caption and value tables from the session: its files, its evaluated summary and its start
 * and end times. Each Run collects its values first and opens the table afterwards, then adds rows
 * through the shared row helpers. The summary and schedule rows show a placeholder for a value
 * that was not found or is empty.
 */
#include "RG_SessionIPs.h"

#include "DateTime.h"
#include "RegionalSettings.h"
#include "ReportProcessorRefs.h"
#include "SbaGraphSQLField.h"
#include "SbaMetaDataField.h"
#include "SbaMetadataDataModule.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSummaryData.h"
#include "SbaSummaryLine.h"
#include "SbaTimeConv.h"
#include "Sba_UINamesMap.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr char kCaptionValueStyle[] = "2";
constexpr char kNotAvailable[] = "N/A";
constexpr char kUnsavedSessionName[] = "Session1.sba";
constexpr char kDurationLabel[] = "Duration:";

// The exception ends the Run that called it, and Execute turns it into a failed result with this
// message.
TSba_ResultMgr& Session() {
    if (!ResultManagerRef) throw Exception("No session");
    return *ResultManagerRef;
}

TRG_Node CaptionValueTable(const TRG_Node& section) { return BeginTable(section, kCaptionValueStyle, 2); }

// A captioned row with the first value, then a row with an empty caption for each further one.
void AddValueRows(const TRG_Node& tgroup, const std::string& caption, const std::vector<std::string>& values) {
    // With two values the second row has an empty caption. A long value may add rows of its own,
    // and row then refers to the last of them.
    for (size_t i = 0; i < values.size(); ++i) {
        TRG_Node row = BodyRow(tgroup);
        AddEntry(row, i == 0 ? caption : std::string());
        AddChunkedValue(tgroup, row, values[i]);
    }
}

void AddPlainRow(const TRG_Node& tgroup, const std::string& caption, const std::string& value) {
    const TRG_Node row = BodyRow(tgroup);
    AddEntry(row, caption);
    AddEntry(row, value);
}

std::vector<std::string> Scenarios(const TSba_ResultMgr& session) {
    std::vector<std::string> scenarios;
    const TSba_MetadataInfo* info = session.GetMetadataInfo();
    // The query needs the module, and a session without one raises an exception rather than
    // showing "N/A".
    TSba_MetadataDataModule* module = info ? info->MetadataModule() : nullptr;
    if (!module) throw Exception("The session has no analysis database");
    TMatrix rows;
    module->QueryToArray("Select [Scenario Name] from result", rows);
    for (const auto& row : rows) scenarios.push_back(row.empty() ? std::string() : row[0]);
    // Gives the table its scenario row even when the query finds nothing.
    if (scenarios.empty()) scenarios.push_back(kNotAvailable);
    return scenarios;
}

// The summary value a label of the scenario summary stands for.
struct TSummaryValue {
    std::string label;
    bool fromSession;  // a session-information field, else a graph-template field
    std::string value;
};

// A field of the other kind leaves the value as it was, so the placeholder or an earlier find
// stays.
void TakeValue(const TSba_SummaryField& next, TSummaryValue& target) {
    if (target.fromSession) {
        if (const auto* field = dynamic_cast<const TSba_MetaDataField*>(&next)) target.value = field->FValue;
    } else if (const auto* field = dynamic_cast<const TSba_GraphSQLField*>(&next)) {
        target.value = field->FormatValueText(field->FValue);
    }
}

}  // namespace

HRESULT TRG_ResultFilesIP::Run() {
    const TSba_ResultMgr& session = Session();
    const std::string sessionName = session.IsSavedSession() ? session.SessionFile : kUnsavedSessionName;
    // Comes before the table is begun, as it may throw and would otherwise leave a half-written
    // table.
    const std::vector<std::string> scenarios = Scenarios(session);
    std::vector<std::string> results;
    for (int32_t i = 0; i < session.ResultPaths.Count(); ++i) results.push_back(session.ResultPaths[i]);
    if (results.empty()) results.push_back(kNotAvailable);
    const TRG_Node tgroup = CaptionValueTable(FSectionNode);
    AddValueRows(tgroup, RGName("rgScenarioName"), scenarios);
    AddValueRows(tgroup, RGName("rgResultName"), results);
    AddValueRows(tgroup, RGName("rgSessionName"), {sessionName});
    return S_OK;
}

HRESULT TRG_ScenarioSummaryIP::Run() {
    const TSba_SummaryData* summary = SummaryDataRef;
    if (!summary) return S_FALSE;
    const std::string notAvailable = RGName("N/A");
    // The rows further down pick these entries by index, so the order must stay. The first label
    // is the literal text searched for in the summary, while its row is captioned with another
    // name.
    TSummaryValue values[] = {{kDurationLabel, true, notAvailable},
                              {RGName("rgMaxVUsers"), false, notAvailable},
                              {RGName("rgThroughput"), false, notAvailable},
                              {RGName("rgHits"), false, notAvailable}};
    for (int32_t l = 0; l < summary->LineCount(); ++l) {
        const TSba_SummaryLine* line = summary->GetLine(l);
        if (!line) continue;
        bool matched = false;
        // A line yields one value at most: the search stops at its first field that equals a
        // label.
        for (int32_t f = 0; f < line->FieldCount() && !matched; ++f) {
            const TSba_SummaryField* field = line->GetField(f);
            if (!field) continue;
            for (TSummaryValue& v : values) {
                // An empty display name is no label.
                if (v.label.empty() || field->FieldName != v.label) continue;
                // The value stands in the field after its label: a label in field 2 takes field 3.
                // A label in the last field takes nothing but still ends the line. If a later line
                // has the same label, its value replaces this one.
                if (const TSba_SummaryField* next = f + 1 < line->FieldCount() ? line->GetField(f + 1) : nullptr)
                    TakeValue(*next, v);
                matched = true;
                break;
            }
        }
    }
    const TRG_Node tgroup = CaptionValueTable(FSectionNode);
    AddPlainRow(tgroup, RGName("rgScenarioDuration"), values[0].value);
    AddPlainRow(tgroup, RGName("rgMaxVUsers"), values[1].value);
    AddPlainRow(tgroup, RGName("rgThroughput"), values[2].value);
    AddPlainRow(tgroup, RGName("rgHits"), values[3].value);
    return S_OK;
}

HRESULT TRG_SchedulerInfoIP::Run() {
    TSba_ResultMgr& session = Session();
    const TSba_Result* first = session.GetFirstResult();
    // In this format nn stands for minutes, because mm is already the month. TimeFormat 0 puts the
    // day first, other values the month.
    const std::string format = std::string(session.TimeFormat == 0 ? "dd/mm/yyyy" : "mm/dd/yyyy") + "     hh:nn:ss";
    const char dateSeparator = RegionalSettings().DateSeparator();
    const char timeSeparator = RegionalSettings().TimeSeparator();
    // Start and end both go through this, so they share one format and the regional separators
    // read above.
    const auto calendar = [&](int32_t unixSeconds) {
        return FormatDateTime(format, ScenarioSecondsToDateTime(unixSeconds, false, 0), dateSeparator, timeSeparator);
    };
    const std::string notAvailable = RGName("N/A");
    const std::string& duration = first->ScenarioSummary.ScenarioDuration;
    const std::string& behaviour = first->ScenarioSummary.LoadBehavior;
    const TRG_Node tgroup = CaptionValueTable(FSectionNode);
    AddPlainRow(tgroup, RGName("rgStartedOn"), calendar(session.SessionStartAbs));
    AddPlainRow(tgroup, RGName("rgEndedOn"), calendar(session.SessionEndAbs));
    // An empty text in the result shows the placeholder, so the row is never left without a value.
    AddPlainRow(tgroup, RGName("rgSchedulerDuration"), duration.empty() ? notAvailable : duration);
    AddPlainRow(tgroup, RGName("rgLoadBehavior"), behaviour.empty() ? notAvailable : behaviour);
    return S_OK;
}

}  // namespace sba
