#pragma once
// TSba_RelatedContinuousDimension: ranges that depend on the value of a base dimension (the
// response-time range of each transaction).
#include <memory>
#include <string>
#include <vector>

#include "SbaDimension.h"

namespace sba {

class TSba_RelatedContinuousDimension : public TSba_Dimension {
public:
    TSba_RelatedContinuousDimension(const std::string& name, const std::string& tableName,
                                    TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_RelatedContinuousDimension> CreateFromIni(TCustomIniFile& ini,
                                                                          const std::string& section,
                                                                          TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_RelatedContinuousDimension> CreateCopyOf(const TSba_RelatedContinuousDimension& source,
                                                                         bool full);

    const char* ClassName() const override { return "TSba_RelatedContinuousDimension"; }
    std::unique_ptr<TSba_Dimension> CreateCopy(bool full) const override;
    void Assign(const TSba_Dimension& source) override;
    void AssignDefinition(const TSba_Dimension& source) override;

    void SetBaseDimension(const std::string& name) override { BaseDimension = name; }
    std::string GetBaseDimension() const override { return BaseDimension; }

    void SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) override;
    // Names that held the delimiter are rejoined against the base dimension's values; Converted
    // then tells the caller to write the list back with the DelStr separator.
    void SetValues(TStringList& list, bool& converted) override;
    void LoadExtraFromIni(TCustomIniFile& ini, const std::string& section) override;

    using TSba_Dimension::AddRange;
    using TSba_Dimension::AddRecord;
    void GetValueRecord(int32_t index, TRelatedContinuousDimensionValue& value) const override;
    void AddRecord(const TRelatedContinuousDimensionValue& value) override;
    // Ignored outside the records.
    void SetRecord(int32_t index, const TRelatedContinuousDimensionValue& value) override;
    void LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache) override;
    // The same; false when the statement could not be run (the records are then unchanged).
    // MainRowsOnly: the condition names columns of the main table only (the rows are then reduced
    // by their join column before the join). AboveRowId, when not -1: the condition's rows are
    // those above that row id (the file kind's added rows).
    bool LoadRecordsFromDB(const std::string& mainTable, const std::string& condition, bool mainRowsOnly = false,
                           int64_t aboveRowId = -1);
    bool IsDiscrete() const override { return false; }
    // Rows whose base value has no record pass unfiltered.
    TFilterStructure GetCondition(bool asText, bool parenthesized) override;

    // The first record with the largest positive Max; without one Value keeps Name and Min, Max 0.
    void GetLargestRange(TRelatedContinuousDimensionValue& value) const;

    std::string BaseDimension;

protected:
    explicit TSba_RelatedContinuousDimension(TSba_MetadataDataModule* module) : TSba_Dimension(module) {}
    void Grow() override;

private:
    // Joins split names back; false when it cannot apply.
    bool RepairNames(TStringList& list) const;

    std::vector<TRelatedContinuousDimensionValue> records_;
};

}  // namespace sba
