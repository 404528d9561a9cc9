/*
 * Computes one number from a graph's result table and prints it as a summary cell. The definition
 * comes in through LoadFromIni and the graph through SetChartData; PrepareValue may then force a
 * granularity, Calculate builds the graph and scales the aggregate, and GetHTML and GetValues
 * print the FValue that is left. Without chart data the loaded FValue is printed. TableNum is the
 * table name the summary file gets, while keptTable_ remembers which table the file already names,
 * and the destructor decides by it.
 */
#include "SbaGraphSQLField.h"

#include "IniFiles.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaChartData.h"
#include "SbaData.h"
#include "SbaDriverDataModule.h"
#include "SbaDriverTypes.h"
#include "SbaFilter.h"
#include "SbaFilteredDuration.h"
#include "SbaGlobalMetaDataInfo.h"
#include "SbaGranularity.h"
#include "SbaResult.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {

namespace {

// The graph definition file of a template name; empty for a name that is no plain file name.
std::string TemplateFile(const std::string& templateName) {
    if (!IsPlainFileName(templateName)) return "";
    return GetDataPath() + templateName + ".def";
}

}  // namespace

TSba_GraphSQLField::TSba_GraphSQLField(TSba_SummaryLine* owner) : TSba_SummaryField(owner) {
    FieldType = sftGraphTemplate;
}

TSba_GraphSQLField::~TSba_GraphSQLField() {
    // After ReleaseData there is no chart data, so nothing is dropped here.
    if (!ChartData) return;
    try {
        // A graph still on its kept table leaves it alone; one rebuilt into another table drops
        // that one. The name must be read before the reset below, as it comes from the chart data.
        // A destructor is noexcept by default, so an exception leaving it would end the program;
        // hence the catch.
        if (ChartResultTable() != keptTable_) ChartData->DropResultTable();
    } catch (const std::exception& e) {
        WriteLogLine("The summary graph table of " + TemplateName + " was not dropped: " + e.what(), llWarning);
    }
    ChartData.reset();
}

bool TSba_GraphSQLField::BuiltUnsavedTable() const {
    return keptTable_.empty() && ChartData && !ChartData->NotReady && !ChartResultTable().empty();
}

void TSba_GraphSQLField::LoadFromIni(const TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::LoadFromIni(ini, s);
    TemplateName = ini.ReadString(s, "TemplateName", "");
    AggFunc = AggregateFunctionFromName(ini.ReadString(s, "AggFunc", ""));
    FValue = ini.ReadFloat(s, "FValue", -1);
    AdditionalFilter = ini.ReadString(s, "AdditionalFilter", "");
    FilterDimention = ini.ReadString(s, "FilterDimention", "");
    CompleteValuesTo = ini.ReadString(s, "CompleteValuesTo", "0");
    ForcGran = ini.ReadString(s, "ForcGran", "");
    MultByGran = ini.ReadBool(s, "MultByGran", false);
    DivByDuration = ini.ReadBool(s, "DivByDuration", false);
    TableNum = ini.ReadString(s, "TableNum", "");
    // The file just read names this table, so freeing the field must not drop it.
    keptTable_ = TableNum;
}

void TSba_GraphSQLField::SaveToIni(TCustomIniFile& ini, const std::string& s) {
    TSba_SummaryField::SaveToIni(ini, s);
    ini.WriteString(s, "TemplateName", TemplateName);
    ini.WriteString(s, "AggFunc", AggregateFunctionName(AggFunc));
    ini.WriteString(s, "AdditionalFilter", AdditionalFilter);
    ini.WriteString(s, "CompleteValuesTo", CompleteValuesTo);
    ini.WriteString(s, "ForcGran", ForcGran);
    ini.WriteBool(s, "MultByGran", MultByGran);
    ini.WriteBool(s, "DivByDuration", DivByDuration);
    ini.WriteString(s, "FilterDimention", FilterDimention);
    // Leaves keptTable_ as it was: a definition saved without values names no table, so a table
    // built for this field is still dropped with it.
    if (DefinitionOnly) return;
    if (ChartData) {
        ChartData->CommitResultTable();
        // A graph without data has dropped its table (also one built again when a saved summary was
        // opened): none is named.
        if (!TableNum.empty()) TableNum = ChartData->NotReady ? std::string() : ChartResultTable();
        // From here on the destructor spares the table just written to the file. Without chart
        // data the loaded TableNum is written back unchanged below.
        keptTable_ = TableNum;
    }
    ini.WriteFloat(s, "FValue", FValue);
    ini.WriteString(s, "TableNum", TableNum);
}

std::string TSba_GraphSQLField::ChartResultTable() const {
    if (!ChartData) return "";
    TSba_Data* data = ChartData->GetData();
    return data ? data->GetResultTableName() : "";
}

double TSba_GraphSQLField::GranularityFactor(int32_t timeScaleType, const std::string& granularity) {
    int64_t g = 0;
    // Text that is no whole number, the empty text included, leaves the value unscaled.
    if (!TryStrToInt64(Trim(granularity), g)) return 1;
    switch (timeScaleType) {
    case 0:
    case 2: return static_cast<double>(g);
    // Halves go to the even neighbour: 1500 gives 1.5 and so 2, 2500 gives 2.5 and also 2.
    case 1: return static_cast<double>(RoundHalfEven(static_cast<long double>(g) / 1000));
    // The conversion to double comes before the multiplication, so a large count cannot overflow
    // int64_t. A granularity of 5 gives 300 here and 18000 for type 4.
    case 3: return static_cast<double>(g) * 60;
    case 4: return static_cast<double>(g) * 3600;
    default: return 1;
    }
}

bool TSba_GraphSQLField::Calculate() {
    if (!ChartData) return false;
    // Build returns 0 when the graph has its table. Any other result sets the value to 0 and
    // clears the table name, and the scaling below leaves that 0 unchanged.
    if (ChartData->Build() == 0) {
        TSba_Data* data = ChartData->GetData();
        TableNum = data->GetResultTableName();
        // A total multiplied by the granularity is the sum of what the buckets counted, also where the
        // range covers a bucket in part.
        TSba_DriverDataModule& driver = data->Driver();
        const bool round = ChartData->GetRoundBarValues();
        FValue = MultByGran && AggFunc == agSum
                     ? driver.GetGraphTableTotal(FilterDimention, AdditionalFilter, round)
                     : driver.GetGraphTableAggregate(AggFunc, FilterDimention, AdditionalFilter, round);
    } else {
        FValue = 0;
        TableNum.clear();
    }
    if (MultByGran) {
        TSba_GranularityData* list = ChartData->GetGranularityList();
        if (list && list->Count() > 0) {
            std::string dimension, granularity;
            uint8_t type = 0;
            // Only the first granularity entry counts; without a list or entries the value stays
            // unmultiplied.
            list->GetEntry(0, dimension, type, granularity);
            FValue *= GranularityFactor(type, granularity);
        }
    }
    // Comes on top of the granularity factor: an aggregate of 10 with a type 2 granularity of 60
    // becomes 600, and over a duration of 300 it ends as 2.
    if (DivByDuration) {
        const int32_t duration = GetFilteredDuration(ChartData->GetResult(), GlobalFilter);
        // Guards the division; for a duration of 0 or less the value stays undivided.
        if (duration > 0) FValue /= duration;
    }
    return false;
}

void TSba_GraphSQLField::PrepareValue(TSba_Result*, TSba_ChartFactory*) {
    // A TableNum means the graph stands on a kept table or was already calculated, and forcing
    // would query again. So this has to run before Calculate, which sets TableNum.
    if (ForcGran.empty() || !TableNum.empty() || !ChartData) return;
    TSba_GranularityData* list = ChartData->GetGranularityList();
    if (!list) return;
    std::string dimension, granularity;
    uint8_t type = 0;
    // The dimension is taken from the first entry before the list is cleared, because the forced
    // entry is added for the same dimension.
    if (list->Count() > 0) list->GetEntry(0, dimension, type, granularity);
    // The graph already has the wanted granularity, so the rebuild is spared.
    if (list->Count() > 0 && granularity == ForcGran && type == 2) return;
    list->Clear();
    list->AddEntry(dimension, ForcGran, 2);
    // The existing table was built with the former granularity, so it goes before the graph is
    // built with the new entry.
    ChartData->DropResultTable();
    ChartData->Rebuild();
}

std::string TSba_GraphSQLField::GetHTML(bool, const std::string&) {
    std::string html = "        <td";
    if (!Headers.empty()) html += Attribute("headers", Headers);
    if (HasTdClass())
        html += Attribute("class", TdClass);
    else if (!fwidth.empty())
        html += Attribute("width", fwidth);
    html += ">";
    // The span is closed below under the same condition; both tests must change together.
    if (HasNoTdClass()) html += "<span" + Attribute("class", FontClass) + ">" + GetSpaces(-1);
    if (!FieldName.empty()) html += FieldName + " ";
    html += FormatValueText(FValue);
    if (HasNoTdClass()) html += "</span>";
    return html + "</td>";
}

bool TSba_GraphSQLField::GetValues(TStringList& values) {
    values.Clear();
    // The caption is added only when there is one, so the value is the last entry, not one at a
    // fixed index.
    if (!FieldName.empty()) values.Add(FieldName);
    values.Add(FormatValueText(FValue));
    return true;
}

// Takes ownership. Chart data held before is freed without the table drop that the destructor
// makes.
void TSba_GraphSQLField::SetChartData(std::unique_ptr<TSba_ChartData> chartData) { ChartData = std::move(chartData); }

void TSba_GraphSQLField::RebindDatabase() {
    if (ChartData) ChartData->RebindDatabase();
}

void TSba_GraphSQLField::ReleaseData() { ChartData.reset(); }

void TSba_GraphSQLField::SetGlobalFilter(TSba_FilterData* filter) {
    // Only the pointer is kept, and Calculate reads it again for the duration, so the filter must
    // live as long as the field may use it.
    GlobalFilter = filter;
    if (!ChartData) return;
    // Clearing first makes a new filter replace the former one; a null or empty filter just
    // removes it.
    ChartData->ClearAdditionalFilter(true);
    if (filter && !filter->IsEmpty()) ChartData->ApplyFilter(*filter);
}

bool TSba_GraphSQLField::UsesGlobalFilter(TSba_Result* result) {
    if (!GlobalFilter || GlobalFilter->IsEmpty()) return false;
    // Built chart data answers for itself. Without it the template's definition file supplies the
    // chart group, and the result's metadata tells whether the filter uses that group.
    if (ChartData) return ChartData->IsFilterApplicable(*GlobalFilter);
    if (!result) return false;
    const std::string defFile = TemplateFile(TemplateName);
    if (defFile.empty()) return false;
    TMemIniFile ini(defFile);
    const std::string group = ini.ReadString("BasicInfo", "ChartGroup", "");
    TSba_GlobalMetaDataInfo* global = result->GetGlobalMetaDataInfo();
    return global && global->FilterUsesGroup(group, *GlobalFilter);
}

}  // namespace sba
