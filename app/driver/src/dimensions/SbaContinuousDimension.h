#pragma once
// TSba_ContinuousDimension: a list of minimum-maximum ranges (times, response times).
#include <memory>
#include <string>
#include <vector>

#include "SbaDimension.h"

namespace sba {

class TSba_ContinuousDimension : public TSba_Dimension {
public:
    TSba_ContinuousDimension(const std::string& name, const std::string& tableName, TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_ContinuousDimension> CreateFromIni(TCustomIniFile& ini, const std::string& section,
                                                                   TSba_MetadataDataModule* module);
    static std::unique_ptr<TSba_ContinuousDimension> CreateCopyOf(const TSba_ContinuousDimension& source, bool full);

    const char* ClassName() const override { return "TSba_ContinuousDimension"; }
    std::unique_ptr<TSba_Dimension> CreateCopy(bool full) const override;
    void Assign(const TSba_Dimension& source) override;
    void AssignDefinition(const TSba_Dimension& source) override;

    void SaveValuesToIni(TCustomIniFile& ini, const std::string& section, bool useIds) override;
    void SetValues(TStringList& list, bool& converted) override;

    using TSba_Dimension::AddRange;
    using TSba_Dimension::AddRecord;
    void GetValueRange(int32_t index, TContinuousDimensionValue& range) const override;
    void AddRange(const TContinuousDimensionValue& range) override;
    void LoadValuesFromDB(const std::string& mainTable, const std::string& condition, bool useCache) override;
    bool LoadValuesFromNotifications() override;
    // Gives the range LoadValuesFromDB(MainTable, "") would, from Previous's (loaded from MainTable's
    // rows before AddedRows, a condition on them, were added; PreviousHadRows false when there were
    // none) and the range of AddedRows. False when that cannot be done (the values come from a
    // notification, the statement fails); nothing is changed then.
    bool MergeRangeFromDB(const TSba_ContinuousDimension& previous, bool previousHadRows, const std::string& mainTable,
                          const std::string& addedRows);
    bool IsDiscrete() const override { return false; }
    TFilterStructure GetCondition(bool asText, bool parenthesized) override;
    void SetProperties(const TMyVarRec& props) override;

    bool IsContinuous = false;
    bool ExclusiveMax = false;

protected:
    explicit TSba_ContinuousDimension(TSba_MetadataDataModule* module) : TSba_Dimension(module) {}
    void Grow() override;

private:
    std::vector<TContinuousDimensionValue> ranges_;
};

}  // namespace sba
