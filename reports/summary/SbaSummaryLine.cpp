/*
 * Builds a summary line and its fields from a definition section, prepares their data, and writes
 * the line as HTML or back to the definition. CreateFromIni reads the line's own keys first, then
 * makes each field through AddField before the field loads itself. BuildData passes the fields one
 * by one to PrepareFieldData, which attaches chart data to graph fields and lets the field take
 * its values; Calculate works on that prepared data and so comes after it. The header and footer
 * test the same flags, so that the tags opened around the fields are matched by those closed.
 */
#include "SbaSummaryLine.h"

#include "Apartment.h"
#include "ChartTextCap.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "SbaChartData.h"
#include "SbaChartFactory.h"
#include "SbaChartTemplate.h"
#include "SbaData.h"
#include "SbaGraphSQLField.h"
#include "SbaMetaDataField.h"
#include "SbaMultiGraphField.h"
#include "SbaMultiGraphSpanField.h"
#include "SbaSQLField.h"
#include "SbaGridField.h"
#include "SbaHeaderField.h"
#include "SbaImageField.h"
#include "SbaLinkField.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SbaSingleChartData.h"
#include "SettingsLog.h"
#include "SummaryCounts.h"
#include "UIProgress.h"

namespace sba {

namespace {


// The text attributes of a line in the order they are read and written.
struct TTextKey {
    // Serves as the definition key in one table and as the HTML attribute name in the other.
    const char* Key;
    std::string TSba_SummaryLine::*Field;
};
// CreateFromIni and SaveToIni both walk this table, so an entry added here is read and written
// without further code.
constexpr TTextKey kTextKeys[] = {
    {"bgcolor", &TSba_SummaryLine::bgcolor},
    {"cols", &TSba_SummaryLine::cols},
    {"fwidth", &TSba_SummaryLine::fwidth},
    {"height", &TSba_SummaryLine::height},
    {"Background", &TSba_SummaryLine::Background},
    {"Border", &TSba_SummaryLine::Border},
    {"borderColorDark", &TSba_SummaryLine::borderColorDark},
    {"cellPadding", &TSba_SummaryLine::cellPadding},
    {"cellSpacing", &TSba_SummaryLine::cellSpacing},
    {"borderColor", &TSba_SummaryLine::borderColor},
    {"align", &TSba_SummaryLine::align},
    {"borderColorLight", &TSba_SummaryLine::borderColorLight},
    {"TrHight", &TSba_SummaryLine::TrHight},
    {"TableLeft", &TSba_SummaryLine::TableLeft},
    {"NameAsTarget", &TSba_SummaryLine::NameAsTarget},
    {"TableSummary", &TSba_SummaryLine::TableSummary},
    {"TableClass", &TSba_SummaryLine::TableClass},
};

// The table attributes written, when set, after the style of an opening line.
constexpr TTextKey kTableAttributes[] = {
    {"cols", &TSba_SummaryLine::cols},
    {"width", &TSba_SummaryLine::fwidth},
    {"height", &TSba_SummaryLine::height},
    {"border", &TSba_SummaryLine::Border},
    {"borderColorDark", &TSba_SummaryLine::borderColorDark},
    {"cellPadding", &TSba_SummaryLine::cellPadding},
    {"cellSpacing", &TSba_SummaryLine::cellSpacing},
    {"borderColor", &TSba_SummaryLine::borderColor},
    {"align", &TSba_SummaryLine::align},
    {"borderColorLight", &TSba_SummaryLine::borderColorLight},
};

// Section "Line0" and index 3 give "Line0_Field3". Loading and saving both build names here, which
// keeps them in step.
std::string FieldSection(const std::string& section, int32_t index) { return section + "_Field" + std::to_string(index); }

// A value of -1 within the precision a stored value keeps.
bool IsNotCalculated(double value) { return value > -1.00001 && value < -0.99999; }

}  // namespace

// A new kind needs a case here; without one AddField fails and CreateFromIni stops with LoadError.
// The field holds a plain pointer to its line, so a field moved out of the line must not outlive
// it.
std::unique_ptr<TSba_SummaryField> CreateFieldOfType(int32_t fieldType, TSba_SummaryLine* owner) {
    switch (fieldType) {
    case sftGraphTemplate: return std::make_unique<TSba_GraphSQLField>(owner);
    case sftSQL: return std::make_unique<TSba_SQLField>(owner);
    case sftMetaData: return std::make_unique<TSba_MetaDataField>(owner);
    case sftMultiGraph: return std::make_unique<TSba_MultiGraphField>(owner);
    case sftMultiGraphSpanBars: return std::make_unique<TSba_MultiGraphSpanBarsField>(owner);
    case sftHeader: return std::make_unique<TSba_HeaderField>(owner);
    case sftImage: return std::make_unique<TSba_ImageField>(owner);
    case sftLink: return std::make_unique<TSba_LinkField>(owner);
    case sftGrid: return std::make_unique<TSba_GridField>(owner);
    default: return nullptr;
    }
}

TSba_SummaryLine::TSba_SummaryLine(TSba_SummaryData* owner) : Owner(owner) {}

TSba_SummaryLine::~TSba_SummaryLine() = default;

std::unique_ptr<TSba_SummaryLine> TSba_SummaryLine::CreateFromIni(TSba_SummaryData* owner, const TCustomIniFile& ini,
                                                                  const std::string& s,
                                                                  const TSba_ResultMgr* resultMgr) {
    auto line = std::make_unique<TSba_SummaryLine>(owner);
    const int32_t count = ReadEntryCount(ini, s, "FieldCount", 0);
    line->EmptyLinesCount = ReadPageCount(ini, s, "EmptyLinesCount", 1, kMaxSummaryBlanks);
    line->IsTable = ini.ReadBool(s, "IsTable", false);
    line->FirstLine = ini.ReadBool(s, "FirstLine", false);
    line->LastLine = ini.ReadBool(s, "LastLine", false);
    // A definition without this key closes the table on its last line, so the fallback needs
    // LastLine to be read first.
    line->CloseHTMLTable = ini.ReadBool(s, "CloseHTMLTable", line->LastLine);
    TChartTextCap text(ini.FileName());
    for (const TTextKey& k : kTextKeys) line.get()->*k.Field = text.Read(ini, s, k.Key, "");
    line->NoHTML = ini.ReadBool(s, "NoHTML", false);
    for (int32_t j = 0; j < count; ++j) {
        const std::string fs = FieldSection(s, j);
        const std::string eventName = ini.ReadString(fs, "EventName", "");
        // Without a session, a field with an event name is dropped. Skipped sections do not count
        // towards the field limit and leave no gap: if the middle one of three is skipped, the
        // line holds fields 0 and 1, and SaveToIni later numbers them that way.
        if (!eventName.empty() && !(resultMgr && resultMgr->HasTemplateData("", eventName))) continue;
        // A failure does not discard the line: it is returned with the fields read so far, and the
        // caller learns of the failure from LoadError alone.
        if (!line->AddField(text.Read(ini, fs, "FieldName", ""), ini.ReadInteger(fs, "FieldType", -1))) {
            line->LoadError = true;
            break;
        }
        // The new field is the last element, because AddField appends on success. LoadFromIni must
        // run before CapCellTexts, which shortens texts taken from the loaded values.
        line->Fields.back()->LoadFromIni(ini, fs);
        line->Fields.back()->CapCellTexts(text);
    }
    return line;
}

bool TSba_SummaryLine::AddField(const std::string& fieldName, int32_t fieldType) {
    // Both limits are tested before anything is created, and a refused field leaves Fields
    // unchanged. IsTable must already be set, or a table line would accept more than one field.
    if (FieldCount() >= MaxFields || (IsTable && FieldCount() >= 1)) return false;
    std::unique_ptr<TSba_SummaryField> field = CreateFieldOfType(fieldType, this);
    if (!field) return false;
    // The type code merely selects the class here; the FieldType member is filled when LoadFromIni
    // reads the section.
    field->InitNamed(fieldName);
    Fields.push_back(std::move(field));
    return true;
}

TSba_SummaryField* TSba_SummaryLine::GetField(int32_t index) const {
    if (index < 0 || index >= FieldCount()) return nullptr;
    return Fields[static_cast<size_t>(index)].get();
}

std::string TSba_SummaryLine::GetHTML(const std::string& dir) {
    // The browser name has no effect, as the header and footer both ignore their parameter.
    std::string html = GetHeaderHTML("IE");
    for (auto& field : Fields) html += field->GetHTML(false, dir) + kCrLf;
    return html + GetFooterHTML("IE");
}

std::string TSba_SummaryLine::GetHeaderHTML(const std::string&) const {
    // Suppresses everything, including the link target and the opening of the table, even on a
    // line marked FirstLine.
    if (NoHTML) return "";
    std::string html;
    // The link target stands before the table opens, so a jump to it lands above the table.
    if (!NameAsTarget.empty()) html += "<a" + TSba_SummaryField::Attribute("name", NameAsTarget) + "></a>" + kCrLf;
    if (FirstLine) {
        // After the class or style part each attribute is followed by one blank.
        const auto followed = [](const std::string& name, const std::string& value) {
            return name + "=\"" + value + "\" ";
        };
        html += "<table ";
        // A table class excludes the style and the whole attribute list, width and border
        // included. Without one the style attribute is written even if it stays empty. The summary
        // text below is added in both cases.
        if (!TableClass.empty()) {
            html += TSba_SummaryField::Attribute("class", TableClass) + " ";
        } else {
            html += "style = \"";
            if (!TableLeft.empty()) html += "margin-left: " + TableLeft + ";";
            if (!bgcolor.empty()) html += " background-color: " + bgcolor + ";";
            html += "\" ";
            for (const TTextKey& a : kTableAttributes)
                if (!(this->*a.Field).empty()) html += followed(a.Key, this->*a.Field);
        }
        if (!TableSummary.empty()) html += followed("summary", TableSummary);
        html += std::string(" >") + kCrLf;
    }
    // A table line opens no row, because its field writes a complete table; the footer makes the
    // same test before closing one.
    if (!IsTable) {
        html += "      <tr";
        if (!TrHight.empty()) html += TSba_SummaryField::Attribute("height", TrHight) + " ";
        html += std::string(">") + kCrLf;
    }
    return html;
}

std::string TSba_SummaryLine::GetFooterHTML(const std::string&) const {
    // Without HTML the blank lines are written whether or not LastLine is set, unlike the normal
    // path below.
    if (NoHTML) return GetEmptyLinesHTML();
    std::string html;
    if (!IsTable) html = std::string("      </tr>") + kCrLf;
    // Closing depends on its own flag and not on LastLine, so a table can end on a line that is
    // not the last. The row has to be closed before it.
    if (CloseHTMLTable) html += std::string("</table> ") + kCrLf + "  <br>" + kCrLf;
    if (LastLine) html += GetEmptyLinesHTML();
    return html;
}

std::string TSba_SummaryLine::GetEmptyLinesHTML() const {
    std::string html;
    for (int32_t i = 0; i < EmptyLinesCount; ++i) html += "<br>";
    return html;
}

void TSba_SummaryLine::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    // Stores the number of fields held now, which can be lower than the count once read if
    // sections were skipped.
    ini.WriteInteger(s, "FieldCount", FieldCount());
    ini.WriteInteger(s, "EmptyLinesCount", EmptyLinesCount);
    ini.WriteBool(s, "IsTable", IsTable);
    ini.WriteString(s, "EventType", EventType);
    ini.WriteString(s, "FileResExt", FileResExt);
    ini.WriteBool(s, "FirstLine", FirstLine);
    ini.WriteBool(s, "LastLine", LastLine);
    ini.WriteBool(s, "CloseHTMLTable", CloseHTMLTable);
    for (const TTextKey& k : kTextKeys) ini.WriteString(s, k.Key, this->*k.Field);
    ini.WriteBool(s, "NoHTML", NoHTML);
    // Fields are numbered by their position. Whether computed values are written depends on each
    // field's DefinitionOnly, so SetDefinitionOnly has to be called beforehand.
    for (int32_t j = 0; j < FieldCount(); ++j) Fields[static_cast<size_t>(j)]->SaveToIni(ini, FieldSection(s, j));
}

void TSba_SummaryLine::Calculate() {
    for (auto& field : Fields) field->Calculate();
}

void TSba_SummaryLine::BuildData(TSba_Result* result, TSba_ChartFactory* chartFactory) {
    for (int32_t j = 0; j < FieldCount(); ++j) {
        // Message handlers may run between two fields. The count is read again on each pass and
        // the field is looked up by index, so no iterator is held across them.
        if (GetUIProgress()) ProcessMessages();
        PrepareFieldData(j, result, chartFactory);
    }
}

void TSba_SummaryLine::PrepareFieldData(int32_t index, TSba_Result* result, TSba_ChartFactory* chartFactory) {
    TSba_SummaryField* field = GetField(index);
    if (!field) return;
    auto* graphField = dynamic_cast<TSba_GraphSQLField*>(field);
    const std::string templateName = field->GetTemplateName();
    if (graphField && !templateName.empty()) {
        // The name becomes part of a file path, so one that is not a plain file name is logged and
        // gets no chart data. PrepareValue still runs for the field.
        if (!IsPlainFileName(templateName)) {
            WriteLogLine("The summary field " + field->FieldName + " names no plain graph template: " + templateName,
                         llWarning);
        } else {
            const std::string defFile = TSba_ChartFactory::TemplateDefFile(templateName);
            std::unique_ptr<TSba_ChartTemplate> tmpl = TSba_ChartTemplate::CreateFromFile(defFile);
            // A table number left by an earlier build lets a simple template reuse its result
            // table; other chart types go through the factory even when they have one.
            const bool restore = !graphField->TableNum.empty() && tmpl->GetChartType() == ctSimple;
            if (restore) {
                std::unique_ptr<TSba_ChartData> data = TSba_SingleChartData::CreateFromFile(result, defFile, true);
                // Ownership moves to the field in the next statement and leaves data empty, so the
                // pointer is taken first.
                TSba_ChartData* kept = data.get();
                graphField->SetChartData(std::move(data));
                // The table has to be set before Build, which works over it.
                kept->SetResultTable(graphField->TableNum, false);
                kept->Build();
            }
            const bool filtered = field->UsesGlobalFilter(result);
            if (!restore && chartFactory) {
                // For a filtered field the third argument is false; its Build follows below, once
                // the filter has been set.
                graphField->SetChartData(chartFactory->CreateChartDataFromTemplate(*tmpl, {result}, !filtered, true));
                // Remembering the table makes a later call for a simple template take the restore
                // path above.
                graphField->TableNum = graphField->ChartResultTable();
            }
            if (filtered) {
                field->SetGlobalFilter(GlobalFilter);
                // FValue near -1 marks a value not yet calculated: -1.000005 counts, -0.9999 does
                // not. A value already known skips this build. ChartData can be null here when
                // there was no factory.
                if (IsNotCalculated(graphField->FValue) && graphField->ChartData) graphField->ChartData->Build();
            }
        }
    }
    // Reached by fields of other kinds and by graph fields without a template as well, and after
    // the chart data is in place because a field may draw on it.
    field->PrepareValue(result, chartFactory);
}

void TSba_SummaryLine::SetGlobalFilter(TSba_FilterData* filter) {
    // Kept as well as passed on, because PrepareFieldData hands it over again once a graph field
    // has its chart data. The filter must outlive the line's use of it, and a field added later
    // does not receive it from AddField.
    GlobalFilter = filter;
    for (auto& field : Fields) field->SetGlobalFilter(filter);
}

void TSba_SummaryLine::SetDefinitionOnly(bool flag) {
    // The line keeps no flag of its own, and InitNamed resets it to false, so a field added after
    // this call saves its computed values again.
    for (auto& field : Fields) field->DefinitionOnly = flag;
}

}  // namespace sba
