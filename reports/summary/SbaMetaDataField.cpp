/*
 * Turns one fact about a session into text. PrepareValue takes the result manager from the result,
 * Calculate picks the fact by RequestId and formats it into FValue, and GetHTML and GetValues hand
 * out that stored text. PrepareValue therefore has to run before Calculate, and both before the
 * text is asked for, unless FValue was loaded from an ini.
 */
#include "SbaMetaDataField.h"

#include "ChartTextCap.h"
#include "DateTime.h"
#include "HtmlText.h"
#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaFilteredDuration.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaTimeConv.h"

namespace sba {

namespace {

// The words of a duration without their final ".".
std::string Words(int32_t seconds) {
    std::string text = DurationToText(seconds);
    if (!text.empty()) text.pop_back();
    return text;
}

std::string FormatUnixSeconds(int64_t seconds, const std::string& format) {
    const TDateTime t = ScenarioSecondsToDateTime(static_cast<int32_t>(seconds), false, 0);
    const TRegionalSettings& regional = RegionalSettings();
    return FormatDateTime(format, t, regional.DateSeparator(), regional.TimeSeparator());
}

}  // namespace

TSba_MetaDataField::TSba_MetaDataField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) { FieldType = sftMetaData; }

TSba_MetaDataField::~TSba_MetaDataField() { ResultMgr = nullptr; }

void TSba_MetaDataField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TableName = ini.ReadString(s, "TableName", "");
    TimeBased = ini.ReadBool(s, "TimeBased", false);
    RequestId = ini.ReadInteger(s, "RequestId", -1);
    FValue = TChartTextCap(ini.FileName()).Read(ini, s, "FValue", "");
}

void TSba_MetaDataField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteString(s, "TableName", TableName);
    ini.WriteBool(s, "TimeBased", TimeBased);
    ini.WriteInteger(s, "RequestId", RequestId);
    // A definition carries no value of a particular session; loading it back gives the empty
    // default.
    if (!DefinitionOnly) ini.WriteString(s, "FValue", FValue);
}

void TSba_MetaDataField::PrepareValue(TSba_Result* result, TSba_ChartFactory*) {
    ResultMgr = result ? result->Owner() : nullptr;
}

// With a shown duration of 3600, a startCut of 60 and an endTime of 3000, the text is the duration
// followed by " ( first <60 s> and last <600 s> excluded )". The last part is the duration less
// endTime, because endTime counts from the session start; an endTime at or past the duration adds
// no last part.
std::string TSba_MetaDataField::DurationText(int32_t sessionEndTime, bool filterEdge, int32_t startCut,
                                             int32_t endTime) {
    const int32_t d = ShownDuration(sessionEndTime);
    const std::string all = DurationToText(d);
    if (!filterEdge) return all;
    const std::string base = all.empty() ? all : all.substr(0, all.size() - 1);
    std::string head = " (";
    if (startCut > 0) head += " first " + Words(startCut);
    // Widened to 64 bits before subtracting, so that an extreme endTime cannot overflow.
    const int64_t e = static_cast<int64_t>(d) - endTime;
    std::string tail;
    if (e > 0) tail = (startCut > 0 ? " and last " : " last ") + Words(static_cast<int32_t>(e));
    if (tail.empty() && head == " (") return base;
    return base + head + tail + " excluded )";
}

bool TSba_MetaDataField::Calculate() {
    FValue.clear();
    if (!ResultMgr) return false;
    const std::string date = ResultMgr->TimeFormat == 0 ? "dd/mm/yyyy" : "mm/dd/yyyy";
    const int64_t start = ResultMgr->SessionStartAbs;
    // The end shown is the second before SessionEndAbs: a session from 1000 to 1060 reads as 1000
    // to 1059.
    const int64_t end = static_cast<int64_t>(ResultMgr->SessionEndAbs) - 1;
    switch (RequestId) {
    // In these formats "nn" is the minutes, since "mm" already stands for the month in the date
    // part.
    case 0: FValue = FormatUnixSeconds(start, date + "     hh:nn:ss"); break;
    case 1: FValue = FormatUnixSeconds(end, date + "     hh:nn:ss"); break;
    case 2: {
        TStringList paths;
        ResultMgr->GetResultPathList(paths);
        // The comma goes before each path but the first, so an empty list gives an empty text.
        for (int32_t i = 0; i < paths.Count(); ++i) FValue += (i ? "," : "") + paths[i];
        break;
    }
    case 3: {
        const DataCollectionCfgRec& filter = ResultMgr->DataConfig;
        FValue = DurationText(ResultMgr->SessionEndTime, filter.FilterEdge, filter.FSartTime, filter.FEndTime);
        break;
    }
    case 4:
        FValue = "Period: " + FormatUnixSeconds(start, date + "   hh:nn:ss") + " - " +
                 FormatUnixSeconds(end, date + "   hh:nn:ss");
        break;
    default: break;
    }
    return false;
}

std::string TSba_MetaDataField::GetHTML(bool, const std::string&) { return ValueCellHTML(HtmlEscape(FValue), false); }

bool TSba_MetaDataField::GetValues(TStringList& values) {
    values.Clear();
    values.Add(FieldName);
    values.Add(FValue);
    return true;
}

}  // namespace sba
