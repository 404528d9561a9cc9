/*
 * Holds what the dimension kinds share: the identifying fields, the value count, the ini section
 * and do-nothing defaults for the value accessors, which a kind overrides for the form of value it
 * holds. Saving and loading are fixed sequences with virtual steps: SaveToIni ends in
 * SaveValuesToIni, and LoadFromIni passes through LoadExtraFromIni and LoadValuesFromIni to
 * SetValues. NextValueIndex hands out the index for a new value and calls the kind's Grow for
 * room. The catalogue callback is separate, process-wide state.
 */
#include "SbaDimension.h"

#include <atomic>

#include "HashTables.h"
#include "RegionalSettings.h"
#include "SbaConstants.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

namespace {

// Atomic, so a thread reading during a change gets either the old pointer or the new one; the
// catalogue that the callback returns is not covered by this.
std::atomic<TDimensionCatalogueCallback> catalogueCallback{nullptr};

}  // namespace

void SetDimensionCatalogueCallback(TDimensionCatalogueCallback callback) { catalogueCallback = callback; }

TDimensionCatalogueCallback GetDimensionCatalogueCallback() { return catalogueCallback; }

char DimensionValuesDelimiter() { return ApplyAlternativeDelimiter(); }

std::string DimensionFloatText(double value) { return FloatToStr(value, RegionalSettings().DecimalSeparator()); }

double DimensionTextFloat(const std::string& text) { return StrToFloat(text, RegionalSettings().DecimalSeparator()); }

// ---- Creation and copies

TSba_Dimension::TSba_Dimension(const std::string& name, const std::string& tableName, TSba_MetadataDataModule* module)
    : InternalDimName(name), Dimension(name), DimensionTableName(tableName), m_MetadataModule(module) {}

TSba_Dimension::TSba_Dimension(TSba_MetadataDataModule* module) : m_MetadataModule(module) {}

// AssignDefinition is virtual and clears the values, so an override that also copies values has to
// do so after calling this.
void TSba_Dimension::Assign(const TSba_Dimension& source) {
    Negated = source.Negated;
    AssignDefinition(source);
}

void TSba_Dimension::AssignDefinition(const TSba_Dimension& source) {
    InternalDimName = source.InternalDimName;
    Dimension = source.Dimension;
    DimensionTableName = source.DimensionTableName;
    m_MetadataModule = source.m_MetadataModule;
    Effective = source.Effective;
    ClearValues();
}

void TSba_Dimension::SetBaseDimension(const std::string&) {}

std::string TSba_Dimension::GetBaseDimension() const { return std::string(); }

// ---- Value storage

int32_t TSba_Dimension::NextValueIndex() {
    // The count rises before Grow runs, and the loop ends only once NumValues is below Capacity -
    // 1, so Grow must raise Capacity. With Capacity 50 the 48th value fits as it is; the 49th
    // makes 49 >= 49 true and grows first.
    ++NumValues;
    while (NumValues >= Capacity - 1) Grow();
    return NumValues - 1;
}

void TSba_Dimension::GetValueText(int32_t, std::string& text) const { text.clear(); }

void TSba_Dimension::GetValueRange(int32_t, TContinuousDimensionValue& range) const { range = {}; }

void TSba_Dimension::GetValueRecord(int32_t, TRelatedContinuousDimensionValue& value) const { value = {}; }

void TSba_Dimension::AddValue(const std::string&) {}

void TSba_Dimension::AddRange(const TContinuousDimensionValue&) {}

void TSba_Dimension::AddRecord(const TRelatedContinuousDimensionValue&) {}

// Only the first record with that name is replaced, in place, so the order of the records is kept.
void TSba_Dimension::AddOrReplaceRecord(const TRelatedContinuousDimensionValue& value) {
    for (int32_t i = 0; i < NumValues; ++i) {
        TRelatedContinuousDimensionValue held;
        GetValueRecord(i, held);
        if (held.Name == value.Name) {
            SetRecord(i, value);
            return;
        }
    }
    AddRecord(value);
}

void TSba_Dimension::SetRecord(int32_t, const TRelatedContinuousDimensionValue&) {}

// The values, Effective and InternalDimName do not count in this comparison.
bool TSba_Dimension::IsEqual(const TSba_Dimension& other) const {
    return Negated == other.Negated && Dimension == other.Dimension && DimensionTableName == other.DimensionTableName;
}

void TSba_Dimension::LoadValuesFromDB(const std::string&, const std::string&, bool) {}

TFilterStructure TSba_Dimension::GetCondition(bool, bool) { return TFilterStructure{}; }

void TSba_Dimension::SetProperties(const TMyVarRec&) {}

void TSba_Dimension::GetProperties(TMyVarRec&) const {}

// ---- Ini sections

void TSba_Dimension::SaveToIni(TCustomIniFile& ini, const std::string& section, bool useIds) {
    ini.WriteString(section, "InternalDimName", InternalDimName);
    ini.WriteString(section, "Dimension", Dimension);
    ini.WriteBool(section, "EqualFlag", !Negated);
    ini.WriteString(section, "DimensionTableName", DimensionTableName);
    // LoadValuesFromIni needs this count to tell an empty selection (0) from a section whose
    // values are lost, which it rejects.
    ini.WriteInteger(section, "NumValues", NumValues);
    // Keys written only in one state are removed in the other, so that a section written over
    // reads back as this dimension.
    if (!Effective)
        ini.WriteBool(section, "Effective", false);
    else
        ini.DeleteKey(section, "Effective");
    // Values are written joined by the data delimiter: a separator key left by an earlier read
    // would split them wrongly.
    ini.DeleteKey(section, "ValuesSeperator");
    SaveValuesToIni(ini, section, useIds);
}

// An exception for a missing name or table comes after the first four fields are overwritten, so
// the object is then half loaded and should not be used further.
void TSba_Dimension::LoadFromIni(TCustomIniFile& ini, const std::string& section) {
    InternalDimName = ini.ReadString(section, "InternalDimName", "");
    Dimension = ini.ReadString(section, "Dimension", "");
    Negated = !ini.ReadBool(section, "EqualFlag", true);
    DimensionTableName = ini.ReadString(section, "DimensionTableName", "");
    if (Dimension.empty() || DimensionTableName.empty())
        throw EIniFileException("Dimension not defined correctly in file");
    Effective = ini.ReadBool(section, "Effective", true);
    // Runs before the values are read, so that whatever a kind loads here is already in place when
    // SetValues interprets the list.
    LoadExtraFromIni(ini, section);
    LoadValuesFromIni(ini, section);
}

void TSba_Dimension::LoadExtraFromIni(TCustomIniFile&, const std::string&) {}

void TSba_Dimension::LoadValuesFromIni(TCustomIniFile& ini, const std::string& section) {
    bool converted = false;
    const std::string values = ini.ReadString(section, "Values", "");
    if (values.empty()) {
        if (ini.ReadInteger(section, "NumValues", 0) > 0) throw EIniFileException("No dimension Values defined");
        return;
    }
    TStringList list;
    if (ini.ValueExists(section, "ValuesSeperator"))
        SplitDelStrList(values, list, ini.ReadString(section, "ValuesSeperator", ""), false);
    else
        SplitDataDelimList(values, list, false);
    SetValues(list, converted);
    // When SetValues reports a conversion, the list as it left it goes back into the section, so
    // reading can change the ini. The separator is stored with the values because the next read
    // splits by it.
    if (converted && list.Count() > 0) {
        std::string joined;
        for (int i = 0; i < list.Count(); ++i) {
            if (i > 0) joined += DelStr;
            joined += list[i];
        }
        ini.WriteString(section, "ValuesSeperator", DelStr);
        ini.WriteString(section, "Values", joined);
    }
}

// ---- TDimensionList and renaming

TSba_Dimension* TDimensionList::FindByName(const std::string& name) const {
    for (TSba_Dimension* d : items_)
        if (d && d->Dimension == name) return d;
    return nullptr;
}

void RenameDimensions(const TStrToStrMap& map, TDimensionsArray& dimensions) {
    for (TSba_Dimension* d : dimensions) {
        // A null entry ends the array here, whereas TDimensionList::FindByName steps over one.
        if (!d) break;
        const std::string name = map.GetValue(d->Dimension);
        if (name.empty()) continue;
        d->InternalDimName.clear();
        d->Dimension = name;
    }
}

}  // namespace sba
