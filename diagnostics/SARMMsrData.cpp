/*
 * Keeps the names and statistics of one SARM tree item and answers the tree's columns from them,
 * as values and as texts. Both ways try the shared statistics helpers first and then the names and
 * the worst flag. An area starts with kind 0 and gets its layer kind when a record is loaded,
 * which decides whether it has a name.
 */
#include "SARMMsrData.h"

#include "AdoDataSet.h"
#include "MsrDataTexts.h"
#include "StringList.h"

namespace sba {

namespace {

constexpr uint8_t SARMKindTransaction = 1;
constexpr uint8_t SARMKindRequest = 2;
constexpr int32_t SARMAreaFields = 6;

// A layer's position is its kind, so "Database" at 3 gives kind 3, and reordering the table would
// change the kinds.
const TLayerTable SARMLayers = {"", "", "", "Database", "SarmIO", "SiebelServer", "WebServer", "Infra"};

}  // namespace

void TSARMMsrData::LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& /*maps*/) {
    // Only an unclassified object is filled, so a second load cannot overwrite a classified one.
    // The field count keeps the reads up to field 5 in range.
    if (Kind != 0 || recordset.FieldCount() < SARMAreaFields) return;
    LayerName = recordset.Fields(1).AsString();
    AreaName = recordset.Fields(2).AsString();
    RowText3 = recordset.Fields(3).AsString();
    SubAreaName = recordset.Fields(4).AsString();
    RowText5 = recordset.Fields(5).AsString();
    Kind = LayerKindOf(LayerName, SARMLayers, Kind);
}

// Every field is copied by hand, statistics included, so a field added to the class must be added
// here too.
TComPtr<IMsrData> TSARMMsrData::Clone() {
    auto copy = NewComObject<TSARMMsrData>(Kind);
    copy->LayerName = LayerName;
    copy->AreaName = AreaName;
    copy->RowText3 = RowText3;
    copy->SubAreaName = SubAreaName;
    copy->RowText5 = RowText5;
    copy->Statistics = Statistics;
    return TComPtr<IMsrData>(copy.Get());
}

// The two row texts take no part: items that differ only in them share a key.
std::string TSARMMsrData::GetKey() {
    TStringList parts;
    for (const std::string& part : {LayerName, AreaName, SubAreaName}) parts.Add(part);
    return parts.CommaText();
}

std::string TSARMMsrData::GetName() {
    if (!IsLayerKind(Kind)) return std::string();
    return LayerName + "." + AreaName + "." + SubAreaName;
}

// Only the name and URL columns depend on the kind, and they need a layer kind.
bool TSARMMsrData::HasColumn(int32_t column) {
    return (column != MsrColumnName && column != MsrColumnUrl) || IsLayerKind(Kind);
}

Variant TSARMMsrData::GetValue(int32_t column) {
    Variant value;
    if (StatisticsValue(Statistics, column, value)) return value;
    switch (column) {
        case MsrColumnName: return Variant(DottedName());
        case MsrColumnMethod: return Variant(SubAreaName);
        case MsrColumnWorst: return Variant(Statistics.Worst);
        default: return Variant(std::string());
    }
}

// The worst flag is the only writable column; a value for another column is ignored.
void TSARMMsrData::SetValue(int32_t column, const Variant& value) {
    if (column == MsrColumnWorst) Statistics.Worst = value.AsBool();
}

std::string TSARMMsrData::GetText(int32_t column) {
    std::string text;
    if (StatisticsText(Statistics, column, text)) return text;
    switch (column) {
        case MsrColumnName: return NameColumnText(DottedName(), Statistics);
        case MsrColumnMethod: return SubAreaName;
        case MsrColumnWorst: return WorstText(Statistics.Worst);
        default: return std::string();
    }
}

TComPtr<IMsrData> CreateSARMAreaData() { return TComPtr<IMsrData>(NewComObject<TSARMMsrData>(0).Get()); }

TComPtr<IMsrData> CreateSARMTransactionData() {
    return TComPtr<IMsrData>(NewComObject<TSARMMsrData>(SARMKindTransaction).Get());
}

TComPtr<IMsrData> CreateSARMRequestData() {
    return TComPtr<IMsrData>(NewComObject<TSARMMsrData>(SARMKindRequest).Get());
}

// The kind of data is asked first because J2EE data answers the same interface id, so the query
// alone could not tell the two apart.
TComPtr<ISARMMsrData> AsSARMMsrData(IMsrData* data) {
    if (!data || !data->IsSARMData()) return nullptr;
    return TComPtr<IMsrData>(data).As<ISARMMsrData>();
}

}  // namespace sba
