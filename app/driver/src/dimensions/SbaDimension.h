#pragma once
// TSba_Dimension: one attribute of a fact table that a graph filters or groups by, with the values
// selected for it. The four concrete kinds (discrete, ids, continuous, related continuous) store
// themselves in ini sections, copy and compare themselves and load their values from the analysis
// database or its Notifications table. Also the non-owning TDimensionList, the array types of the
// unit and the process-wide catalogue callback.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SbaDriverTypes.h"
#include "StringList.h"

namespace sba {

class TSba_MetadataDataModule;
class TStrToStrMap;

// The properties record exchanged with the filter dialogs; the dimensions use its two flags.
struct TMyVarRec {
    bool Bool1 = false;
    bool Bool2 = false;
};

// One range of a continuous dimension.
struct TContinuousDimensionValue {
    double Min = 0;
    double Max = 0;
};

// The range of a related dimension that applies while its base dimension has the value Name.
struct TRelatedContinuousDimensionValue {
    std::string Name;
    double Min = 0;
    double Max = 0;
};

// The catalogue of the active result, for ids dimensions that have none of their own.
using TDimensionCatalogueCallback = TSba_MetadataDataModule* (*)();
// Nil at start; the session manager installs its routine and clears it again when it ends.
void SetDimensionCatalogueCallback(TDimensionCatalogueCallback callback);
TDimensionCatalogueCallback GetDimensionCatalogueCallback();

class TSba_Dimension {
public:
    virtual ~TSba_Dimension() = default;
    TSba_Dimension(const TSba_Dimension&) = delete;
    TSba_Dimension& operator=(const TSba_Dimension&) = delete;

    // The class's registered name ("TSba_DiscreteDimension", ...).
    virtual const char* ClassName() const = 0;
    // A new dimension of the same kind: all of this one with Full, else its definition only.
    virtual std::unique_ptr<TSba_Dimension> CreateCopy(bool full) const = 0;

    // Copies the fields of Source; the values only from a source of the same kind.
    virtual void Assign(const TSba_Dimension& source);
    // Like Assign, without the values and without Negated.
    virtual void AssignDefinition(const TSba_Dimension& source);

    virtual void SetBaseDimension(const std::string& name);
    virtual std::string GetBaseDimension() const;
    virtual int32_t GetCount() const { return NumValues; }

    // The common keys, then the kind's values (SaveValuesToIni).
    void SaveToIni(TCustomIniFile& ini, const std::string& section, bool useIds);
    // EIniFileException when the section names no dimension or table, or its values are malformed.
    void LoadFromIni(TCustomIniFile& ini, const std::string& section);
    virtual void SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) = 0;
    virtual void SetValues(TStringList& list, bool& converted) = 0;
    virtual void LoadValuesFromIni(TCustomIniFile& ini, const std::string& section);
    virtual void LoadExtraFromIni(TCustomIniFile& ini, const std::string& section);

    virtual void ClearValues() { NumValues = 0; }
    // Outside the values: the empty text, the zero range, the empty record.
    virtual void GetValueText(int32_t index, std::string& text) const;
    virtual void GetValueRange(int32_t index, TContinuousDimensionValue& range) const;
    virtual void GetValueRecord(int32_t index, TRelatedContinuousDimensionValue& value) const;
    virtual void AddValue(const std::string& text);
    virtual void AddRange(const TContinuousDimensionValue& range);
    virtual void AddRecord(const TRelatedContinuousDimensionValue& value);
    void AddRange(double min, double max) { AddRange(TContinuousDimensionValue{min, max}); }
    void AddRecord(const std::string& name, double min, double max) {
        AddRecord(TRelatedContinuousDimensionValue{name, min, max});
    }
    // Replaces the record with the same Name (exact), else adds it.
    void AddOrReplaceRecord(const TRelatedContinuousDimensionValue& value);
    virtual void SetRecord(int32_t index, const TRelatedContinuousDimensionValue& value);
    virtual bool IsEqual(const TSba_Dimension& other) const;

    // Fills the values from the catalogue's database; Condition restricts the rows.
    virtual void LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache);
    virtual bool LoadValuesFromNotifications() { return false; }
    std::string GetFieldMacro() const { return "@" + Dimension + "@"; }
    // The selection as a condition: the SQL form over the field macro (AsText false) or the
    // readable text form. The continuous and related kinds clear Negated when they answer.
    virtual TFilterStructure GetCondition(bool asText, bool parenthesized);
    virtual bool IsDiscrete() const { return true; }
    virtual void SetProperties(const TMyVarRec& props);
    virtual void GetProperties(TMyVarRec& props) const;
    virtual bool IsEmpty() const { return NumValues == 0; }
    virtual bool HasNoRealValues() const { return NumValues == 0; }

    TSba_MetadataDataModule* MetadataModule() const { return m_MetadataModule; }
    void SetMetadataModule(TSba_MetadataDataModule* module) { m_MetadataModule = module; }

    bool Negated = false;
    std::string InternalDimName;
    std::string Dimension;
    std::string DimensionTableName;
    int32_t NumValues = 0;
    int32_t Capacity = 0;
    bool Effective = true;

protected:
    // Create: names, 50 value slots (the kind's constructor grows), the catalogue.
    TSba_Dimension(const std::string& name, const std::string& tableName, TSba_MetadataDataModule* module);
    // The blank object that CreateFromIni fills from a section.
    explicit TSba_Dimension(TSba_MetadataDataModule* module);

    virtual void Grow() = 0;
    // One more value: NumValues rises and the slots grow so that one beyond the last is free.
    // Answers the index of the new value.
    int32_t NextValueIndex();
    // Index inside the values.
    bool ValidIndex(int32_t index) const { return index >= 0 && index < NumValues; }

    TSba_MetadataDataModule* m_MetadataModule = nullptr;
};

// A list of dimensions that it does not own.
class TDimensionList {
public:
    void Add(TSba_Dimension* dimension) { items_.push_back(dimension); }
    void Clear() { items_.clear(); }
    // The first dimension whose Dimension equals Name exactly, else nullptr.
    TSba_Dimension* FindByName(const std::string& name) const;
    TSba_Dimension* Items(int32_t index) const { return items_.at(static_cast<size_t>(index)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

private:
    std::vector<TSba_Dimension*> items_;
};

using TDimensionsArray = std::vector<TSba_Dimension*>;
using TStringListMatrix = std::vector<std::vector<TStringList>>;

// Each dimension up to the first nullptr whose name Map gives a new one takes it and loses its
// internal name.
void RenameDimensions(const TStrToStrMap& map, TDimensionsArray& dimensions);

// The data delimiter for writing value lists (the alternative one when "," is the decimal point).
char DimensionValuesDelimiter();
// Numbers in value lists: the regional decimal point.
std::string DimensionFloatText(double value);
double DimensionTextFloat(const std::string& text);

}  // namespace sba
