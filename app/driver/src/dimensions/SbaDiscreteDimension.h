#pragma once
// TSba_DiscreteDimension: a list of text values (names, hosts, numbers kept as text).
#include <memory>
#include <string>
#include <vector>

#include "SbaDimension.h"

namespace sba {

// The names of the dimensions whose values are ids of other items (parent, method, statement and
// network path ids), shown by name.
bool IsIdReferenceDimensionName(const std::string& name);

class TSba_DiscreteDimension : public TSba_Dimension {
public:
    TSba_DiscreteDimension(const std::string& name, const std::string& tableName, TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_DiscreteDimension> CreateFromIni(TCustomIniFile& ini, const std::string& section,
                                                                 TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_DiscreteDimension> CreateCopyOf(const TSba_DiscreteDimension& source, bool full);

    const char* ClassName() const override { return "TSba_DiscreteDimension"; }
    std::unique_ptr<TSba_Dimension> CreateCopy(bool full) const override;
    void Assign(const TSba_Dimension& source) override;
    void AssignDefinition(const TSba_Dimension& source) override;

    void SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) override;
    void SetValues(TStringList& list, bool& converted) override;
    void LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) override;

    using TSba_Dimension::AddRange;
    using TSba_Dimension::AddRecord;
    void GetValueText(int32_t index, std::string& text) const override;
    // Nothing when the text is already a value (exact comparison).
    void AddValue(const std::string& text) override;
    bool IsEqual(const TSba_Dimension& other) const override;
    void LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache) override;
    bool LoadValuesFromNotifications() override;
    void SetProperties(const TMyVarRec& props) override;
    void GetProperties(TMyVarRec& props) const override;
    bool HasNoRealValues() const override;
    TFilterStructure GetCondition(bool asText, bool parenthesized) override;
    // The values that read as event ids, shown by the names the catalogue's event map gives them
    // (no terms without a catalogue).
    TFilterStructure GetIdReferenceCondition(bool asText, bool parenthesized) const;

    // Exact and case-sensitive; -1 when absent.
    int32_t IndexOfValue(const std::string& text) const;
    bool ContainsValue(const std::string& text) const { return IndexOfValue(text) >= 0; }
    // A number dimension whose values are ids of other measurements, shown by name.
    bool HasIdReferenceValues() const;
    bool IsMinusOneValueAllowed() const;

    bool IsNumber = false;
    bool Sequential = false;
    bool InRange = false;
    // Travels with the properties record only.
    bool ExtraProperty = false;
    bool UseEscapeSequence = false;

protected:
    explicit TSba_DiscreteDimension(TSba_MetadataDataModule* module) : TSba_Dimension(module) {}
    void Grow() override;
    // Appends without the duplicate check.
    void AppendValue(const std::string& text);

private:
    std::vector<std::string> values_;
};

}  // namespace sba
