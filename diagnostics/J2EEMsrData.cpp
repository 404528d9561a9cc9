/*
 * Holds one J2EE item of the measurement tree and turns it into keys, names and column values. A
 * method starts with kind 0, and LoadFromRecord reads its names and then derives the kind from the
 * layer name; transactions and URL requests get their kind from their factory and never read names
 * from a record. SQL texts are not stored: SqlNameValue looks them up by SQLNameId in the active
 * map on each call, for GetKey, GetName and the SQL column alike.
 */
#include "J2EEMsrData.h"

#include "ActiveSessionServices.h"
#include "AdoDataSet.h"
#include "MsrDataTexts.h"
#include "OrderedMaps.h"
#include "StringList.h"

namespace sba {

namespace {

constexpr uint8_t J2EEKindTransaction = 1;
constexpr uint8_t J2EEKindUrlRequest = 2;
constexpr uint8_t J2EEKindOtherLayer = 7;
constexpr int32_t J2EEMethodFields = 5;

// The position of an entry is the kind LayerKindOf returns, so entries must not be moved: a layer
// name "ejb.Orders" is cut to "ejb", matches "Ejb" and gives 4.
const TLayerTable J2EELayers = {"", "", "", "Web", "Ejb", "Db", "JNDI", "*"};

// Value 0 of the id's entry in the map as text; false for no map or no values.
bool LookUp(const TArrayMapIdToVars& maps, size_t position, int32_t id, std::string& text) {
    if (position >= maps.size() || !maps[position]) return false;
    const TSharedVars values = maps[position]->GetValues(id);
    if (!values || values->empty()) return false;
    text = values->front().AsString();
    return true;
}

}  // namespace

void TJ2EEMsrData::LoadFromRecord(TAdoDataSet& recordset, const TArrayMapIdToVars& maps) {
    // Kind is both the guard and the result: once a load has classified the item, another load
    // changes nothing but SQLNameId.
    if (Kind != 0 || recordset.FieldCount() < J2EEMethodFields) {
        SQLNameId = -1;
        return;
    }
    if (maps.empty()) {
        LayerName = recordset.Fields(1).AsString();
        SetClassName(recordset.Fields(2).AsString());
        MethodName = recordset.Fields(3).AsString();
    } else {
        // With maps, the fields hold ids to translate instead of names. A name whose id has no
        // entry keeps its earlier value.
        std::string text;
        if (LookUp(maps, 1, recordset.Fields(1).AsInteger(), text)) LayerName = text;
        if (LookUp(maps, 2, recordset.Fields(2).AsInteger(), text)) SetClassName(text);
        if (LookUp(maps, 3, recordset.Fields(3).AsInteger(), text)) MethodName = text;
    }
    SQLNameId = recordset.Fields(4).AsInteger();
    // Must come after the names, since it reads the LayerName just loaded.
    Kind = LayerKindOf(LayerName, J2EELayers, J2EEKindOtherLayer);
}

// Copies member by member, so a new field has to be added here too; private trees hold such
// clones.
TComPtr<IMsrData> TJ2EEMsrData::Clone() {
    auto copy = NewComObject<TJ2EEMsrData>(Kind);
    copy->LayerName = LayerName;
    copy->ClassName = ClassName;
    copy->ShortClassName = ShortClassName;
    copy->MethodName = MethodName;
    copy->SQLNameId = SQLNameId;
    copy->Statistics = Statistics;
    return TComPtr<IMsrData>(copy.Get());
}

// The SQL text is looked up at the time of the call, so the key of an item with an SQL id differs
// between having a map and having none.
std::string TJ2EEMsrData::GetKey() {
    TStringList parts;
    for (const std::string& part : {LayerName, ClassName, ShortClassName, MethodName, GetSQLText()}) parts.Add(part);
    return parts.CommaText();
}

std::string TJ2EEMsrData::GetName() {
    if (!IsLayerKind(Kind)) return std::string();
    std::string name = LayerName + "." + ClassName + "." + ShortClassName + "." + MethodName;
    if (SQLNameId >= 0) {
        // The result of the lookup is not tested: with no entry, the parentheses stay empty, as in
        // "Web.com.shop.Cart.Cart.add()".
        std::string logicalName;
        SqlNameValue(0, logicalName);
        name += "(" + logicalName + ")";
    }
    return name;
}

bool TJ2EEMsrData::HasColumn(int32_t column) { return column != MsrColumnName || IsLayerKind(Kind); }

Variant TJ2EEMsrData::GetValue(int32_t column) {
    Variant value;
    if (StatisticsValue(Statistics, column, value)) return value;
    switch (column) {
        case MsrColumnName: return Variant(DottedName());
        case MsrColumnMethod: return Variant(MethodName);
        case MsrColumnSql: return Variant(GetSQLText());
        case MsrColumnWorst: return Variant(Statistics.Worst);
        default: return Variant(std::string());
    }
}

void TJ2EEMsrData::SetValue(int32_t column, const Variant& value) {
    if (column == MsrColumnWorst) Statistics.Worst = value.AsBool();
}

std::string TJ2EEMsrData::GetText(int32_t column) {
    std::string text;
    if (StatisticsText(Statistics, column, text)) return text;
    switch (column) {
        // Unlike GetValue, the text carries the percentage as well: method add of class Cart with
        // PctOfCaller 12.5 shows "Cart.add   12.5%".
        case MsrColumnName: return NameColumnText(DottedName(), Statistics);
        case MsrColumnMethod: return MethodName;
        case MsrColumnSql: return GetSQLText();
        case MsrColumnWorst: return WorstText(Statistics.Worst);
        default: return std::string();
    }
}

void TJ2EEMsrData::SetClassName(const std::string& name) {
    ClassName = name;
    // "com.shop.Cart" gives the short name "Cart"; a name without a dot is its own short name.
    const size_t dot = name.rfind('.');
    ShortClassName = dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string TJ2EEMsrData::GetSQLText() {
    std::string text;
    SqlNameValue(1, text);
    return text;
}

bool TJ2EEMsrData::SqlNameValue(size_t index, std::string& text) const {
    text.clear();
    if (SQLNameId < 0) return false;
    const TMapIdToVars* map = ActiveSqlLogicalNameMap();
    if (!map) return false;
    const TSharedVars values = map->GetValues(SQLNameId);
    // Callers ask for value 0 or 1, so one size test covers both; an entry with a single value
    // counts as missing even for value 0.
    if (!values || values->size() < 2) return false;
    text = (*values)[index].AsString();
    return true;
}

TComPtr<IMsrData> CreateJ2EEMethodData() { return TComPtr<IMsrData>(NewComObject<TJ2EEMsrData>(0).Get()); }

TComPtr<IMsrData> CreateJ2EETransactionData() {
    return TComPtr<IMsrData>(NewComObject<TJ2EEMsrData>(J2EEKindTransaction).Get());
}

TComPtr<IMsrData> CreateJ2EEUrlRequestData() {
    return TComPtr<IMsrData>(NewComObject<TJ2EEMsrData>(J2EEKindUrlRequest).Get());
}

TComPtr<IJ2EEMsrData> AsJ2EEMsrData(IMsrData* data) {
    // Both families answer to the same interface id, so the query below could not tell a SARM
    // object apart.
    if (!data || data->IsSARMData()) return nullptr;
    return TComPtr<IMsrData>(data).As<IJ2EEMsrData>();
}

}  // namespace sba
