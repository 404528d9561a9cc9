/*
 * Turns one stored query definition into a single displayed value and writes both back to the ini
 * file. LoadFromIni fills the field's own TSba_Data and the last saved value, PrepareValue then
 * attaches the session's database, and Calculate runs the query and replaces the value with the
 * first cell it gets. The order matters: if Calculate finds no database, it just keeps the loaded
 * value. Output goes through ValueText, which picks the number or the text by ValueIsNumber.
 */
#include "SbaSQLField.h"

#include "AdoDataSet.h"
#include "ChartTextCap.h"
#include "HtmlText.h"
#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaData.h"
#include "SbaDriverTypes.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaResult.h"
#include "SbaSummaryData.h"
#include "SbaSummaryLine.h"
#include "SettingsLog.h"
#include "SummaryCounts.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

std::string Definitions(const std::string& s) { return s + " SQL Definitions"; }
std::string SelectSection(const std::string& s, int32_t k) { return s + " SelectString" + std::to_string(k); }
std::string FilterPrefix(const std::string& s) { return s + " BasicFilter"; }
std::string GranularitySection(const std::string& s) { return s + " Granularity"; }

// Appends each trimmed piece of the comma-separated Names.
void AddGroupBys(const std::string& names, TSba_GroupByData& list) {
    // With "Site, Month" the first comma is at 4, so "Site" is added and start moves to 5; the
    // rest has no comma, is trimmed to "Month" and ends the loop. An empty string would still add
    // one empty name, so the callers test for that first.
    size_t start = 0;
    while (start <= names.size()) {
        const size_t comma = names.find(',', start);
        const std::string piece = Trim(names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        list.Add(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

TSba_SQLField::TSba_SQLField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) { FieldType = sftSQL; }

// The query's result table goes with the field: only the value is kept.
TSba_SQLField::~TSba_SQLField() {
    // Nothing is dropped while FirstRun is set or no database is attached. The drop can throw, and
    // an exception leaving a destructor would end the program, so a failure is only logged and the
    // table stays.
    if (!Data || Data->FirstRun || !Data->Database()) return;
    try {
        Data->DropResultTable();
    } catch (const std::exception& e) {
        WriteLogLine("The summary value " + FieldName + " kept its query table: " + e.what(), llWarning);
    }
}

void TSba_SQLField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    Data = std::make_unique<TSba_Data>();
    // Read before FValue because it decides how that one key is read, as a float or as text.
    // Calculate and SaveToIni rely on the same flag.
    ValueIsNumber = ini.ReadBool(s, "ValueIsNumber", false);
    if (ValueIsNumber)
        NumberValue = ini.ReadFloat(s, "FValue", 0);
    else
        TextValue = TChartTextCap(ini.FileName()).Read(ini, s, "FValue", "");

    const std::string d = Definitions(s);
    const std::string mainFact = ini.ReadString(d, "MainFactTableName", "");
    Data->SetMainFactTableName(mainFact);
    Data->Metadata.MainFactTableName = mainFact;
    ChartGroup = ini.ReadString(d, "ChartGroup", "");
    std::string used;
    Data->SetResultTableName("", true, used);

    // The default of 1 serves a definition without this key, which then still reads its
    // "SelectString0" section.
    const int32_t selects = ReadEntryCount(ini, d, "NumSelectStrings", 1);
    for (int32_t k = 0; k < selects; ++k) {
        const std::string section = SelectSection(s, k);
        Data->SelectString.Data.AddSelect(ini.ReadString(section, "Dimension", "Scenario Name"),
                                          AggregateFunctionFromName(ini.ReadString(section, "AggregateFunction", "")), "",
                                          ResultSetAggregateFunctionFromName(
                                              ini.ReadString(section, "ResultSetAggregateFunction", "")),
                                          TChartTextCap(ini.FileName()).Read(ini, section, "Title", ""), 0);
    }

    const int32_t filters = ReadEntryCount(ini, d, "NumAdditionalFilters", 0);
    if (filters > 0) {
        // Only the numbered filter sections are copied into a scratch ini, so the filter reader
        // sees nothing else of the summary file. A count of 2 copies the sections ending in
        // "BasicFilter0" and "BasicFilter1".
        TMemIniFile filterIni;
        for (int32_t k = 0; k < filters; ++k) {
            const std::string section = FilterPrefix(s) + std::to_string(k);
            TStringList lines;
            ini.ReadSectionValues(section, lines);
            filterIni.WriteSectionLines(section, lines);
        }
        Data->Filter.Basic.LoadFromIni(filterIni, filters, FilterPrefix(s), "");
    }

    const std::string basic = ini.ReadString(d, "BasicGroupBy", "");
    // "None" stands for no basic grouping, so it must not be added as a name.
    if (!basic.empty() && basic != "None") AddGroupBys(basic, Data->GroupBy.Basic);
    const std::string additional = ini.ReadString(d, "AdditionalGroupBy", "");
    if (!additional.empty()) AddGroupBys(additional, Data->GroupBy.Additional);

    if (ini.ReadBool(d, "HasGranularity", false)) {
        const std::string g = GranularitySection(s);
        // Two forms are accepted. A section with a Granularity key is loaded now; one with only a
        // Dimension has to wait for PrepareValue, which takes the value and scale from the result.
        if (ini.ValueExists(g, "Granularity")) {
            Data->Granularity.Data.LoadFromIni(ini, g);
        } else {
            GranularityDimension = ini.ReadString(g, "Dimension", "");
            if (GranularityDimension.empty()) throw Exception("Granularity not defined in " + ini.FileName());
        }
    }
}

void TSba_SQLField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    // The document's choice is read at save time, so the document must set UseIds before it saves
    // its lines. A field without an owning document uses ids.
    const bool useIds = Owner && Owner->Owner ? Owner->Owner->UseIds : true;
    // A definition-only save leaves out the value but still writes ValueIsNumber, which the next
    // load needs to choose the type of FValue.
    if (!DefinitionOnly) {
        if (ValueIsNumber)
            ini.WriteFloat(s, "FValue", NumberValue);
        else
            ini.WriteString(s, "FValue", TextValue);
    }
    ini.WriteBool(s, "ValueIsNumber", ValueIsNumber);
    // Data is created in LoadFromIni; without it there is no query definition to write.
    if (!Data) return;
    const std::string d = Definitions(s);
    ini.WriteString(d, "MainFactTableName", Data->MainFactTableName);
    ini.WriteString(d, "ChartGroup", ChartGroup);
    const TSba_SelectStringData& selects = Data->SelectString.Data;
    const int32_t count = selects.CountByFlag(0);
    ini.WriteInteger(d, "NumSelectStrings", count);
    for (int32_t k = 0; k < count; ++k) {
        std::string expression, factor, alias;
        uint8_t aggregate = 0, resultSet = 0, flag = 0;
        selects.GetSelect(k, expression, aggregate, factor, resultSet, alias, flag);
        const std::string section = SelectSection(s, k);
        ini.WriteString(section, "Dimension", expression);
        ini.WriteString(section, "AggregateFunction", AggregateFunctionName(aggregate));
        ini.WriteString(section, "CountField", factor);
        ini.WriteString(section, "ResultSetAggregateFunction", ResultSetAggregateFunctionName(resultSet));
        ini.WriteString(section, "Title", alias);
    }
    const int32_t filters = Data->Filter.Basic.GetDimensionCount();
    ini.WriteInteger(d, "NumAdditionalFilters", filters);
    Data->Filter.Basic.SaveToIni(ini, filters, FilterPrefix(s), "", useIds);
    std::string basic, additional;
    Data->GroupBy.Basic.GetText(basic);
    Data->GroupBy.Additional.GetText(additional);
    ini.WriteString(d, "BasicGroupBy", basic);
    ini.WriteString(d, "AdditionalGroupBy", additional);
    // An entry that PrepareValue made from GranularityDimension counts here too.
    if (Data->Granularity.Data.Count() > 0) {
        ini.WriteBool(d, "HasGranularity", true);
        Data->Granularity.Data.SaveToIni(ini, GranularitySection(s));
    } else {
        ini.WriteBool(d, "HasGranularity", false);
    }
}

void TSba_SQLField::PrepareValue(TSba_Result* result, TSba_ChartFactory*) {
    if (!result || !Data) return;
    // Completes the short form of the granularity: the result's default value and scale become an
    // entry for the dimension, which must be there before Calculate runs the query.
    if (!GranularityDimension.empty()) {
        int32_t value = 0, scale = 0;
        result->GetDefaultGranularity(value, scale, -1);
        Data->Granularity.Data.AddEntry(GranularityDimension, std::to_string(value), static_cast<uint8_t>(scale));
    }
    Data->SetDatabase(result->GetDatabase());
    // Without global metadata, or with a null map, NamesMap stays as it is.
    if (TSba_GlobalMetaDataInfo* global = result->GetGlobalMetaDataInfo())
        if (TSba_NamesMap* map = global->GetNamesMap(ChartGroup)) Data->NamesMap.Assign(*map);
}

bool TSba_SQLField::Calculate() {
    // Each early return of true leaves TextValue and NumberValue untouched, so a saved value
    // survives when the query cannot run or finds nothing.
    if (!Data || !Data->Database()) return true;
    if (!Data->Execute(1, 0, false) || !Data->ResultDataSource) return true;
    TAdoDataSet* set = Data->ResultDataSource->DataSet();
    // Bof and Eof together mean an empty record set.
    if (!set || (set->Bof() && set->Eof())) return true;
    // Rows is indexed by column first, so it gets one empty vector per field before the loop
    // appends cells. A result of 2 fields and 3 records ends as 2 vectors of 3 strings. Earlier
    // rows are replaced only here, once there are records.
    Rows.assign(static_cast<size_t>(set->FieldCount()), {});
    while (!set->Eof()) {
        for (int c = 0; c < set->FieldCount(); ++c) Rows[static_cast<size_t>(c)].push_back(set->Fields(c).AsString());
        set->Next();
    }
    if (Rows.empty() || Rows[0].empty()) return true;
    TextValue = Rows[0][0];
    if (ValueIsNumber) {
        double value = 0;
        // The cell is parsed with the regional decimal separator: where that is a comma, "3,5"
        // gives 3.5. Text such as "n/a" gives 0. TextValue keeps the cell as it came either way.
        NumberValue = TryStrToFloat(TextValue, value, RegionalSettings().DecimalSeparator()) ? value : 0;
    }
    return false;
}

std::string TSba_SQLField::ValueText() const { return ValueIsNumber ? FormatNumber(NumberValue) : TextValue; }

// The finished text is escaped, so markup characters in a database value show as text and do not
// disturb the page's table.
std::string TSba_SQLField::GetHTML(bool, const std::string&) { return ValueCellHTML(HtmlEscape(ValueText()), true); }

bool TSba_SQLField::GetValues(TStringList& values) {
    // The caller's list is emptied first and ends with two entries, the field name and then the
    // value as shown.
    values.Clear();
    values.Add(FieldName);
    values.Add(ValueText());
    return true;
}

}  // namespace sba
