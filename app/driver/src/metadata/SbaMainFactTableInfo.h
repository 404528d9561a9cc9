#pragma once
// TSba_MainFactTableInfo: one main fact table of an analysis database with a dimension object for
// every dimension column of the table and of the tables joined to it, filled with the values the
// database holds. Built from the catalogue or read from a section of the metadata cache file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SbaDimension.h"

namespace sba {

class TSba_MetadataDataModule;
class TSba_RCDimensionData;
class TSba_RelatedContinuousDimension;

class TSba_MainFactTableInfo {
public:
    static constexpr int32_t MaxDimensions = 100;

    // From the catalogue: the dimension rows of the table and of its joined tables, each with the
    // values the database holds ("End Time" only with LoadEndTime).
    TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, const std::string& tableName, bool loadEndTime);
    // The same table after an import added rows to it: the ranges of its own continuous columns
    // come from Previous's (loaded from the rows before) widened by those of the rows AddedRows names
    // (PreviousHadRows false when there were none); a dimension that cannot be merged so loads
    // from every row.
    struct TMergeSource {
        const TSba_MainFactTableInfo* Previous = nullptr;
        std::string AddedRows;
        bool PreviousHadRows = true;
    };
    TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, const std::string& tableName, bool loadEndTime,
                           const TMergeSource& merge);
    // From the section of the metadata cache file; the dimension readers' errors reach the caller,
    // and so does an unknown DimensionType (EIniFileException).
    static std::unique_ptr<TSba_MainFactTableInfo> CreateFromIni(TCustomIniFile& ini, const std::string& section,
                                                                 TSba_MetadataDataModule* metadataModule);
    // "" when the database's catalogue lists every dimension read from the cache (by name and
    // table), else the first one it does not list, as "[<section>] Dimension=<name> ...".
    std::string CacheMismatch() const;
    ~TSba_MainFactTableInfo();
    TSba_MainFactTableInfo(const TSba_MainFactTableInfo&) = delete;
    TSba_MainFactTableInfo& operator=(const TSba_MainFactTableInfo&) = delete;

    // FactTableName and DimensionCount into Section, then dimension j into TableName + "_Dim" + j
    // (and the values kept apart into TableName + "_RowValues").
    void SaveToIni(TCustomIniFile& ini, const std::string& section);

    // The first dimension whose name equals Name without regard to case; nullptr when none.
    TSba_Dimension* FindDimension(const std::string& name) const;
    // nullptr outside 0 .. Count - 1.
    TSba_Dimension* GetDimension(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(dims_.size()); }
    // Frees the first dimension of that name (without regard to case); the last one takes its slot.
    void RemoveDimension(const std::string& name);

    // A new related dimension holding one record per value of BaseValues that the related
    // dimension Name mentions, covering all its ranges for that value; nullptr when Name is no
    // related dimension of this table.
    std::unique_ptr<TSba_RelatedContinuousDimension> CreateMergedRelatedDimension(const std::string& name,
                                                                                  const TSba_Dimension& baseValues) const;

    // Gives "End Time" the range (Start, End), or with End -1 its values from the database (then
    // the answer is false).
    bool LoadEndTimeRange(int32_t start, int32_t end);
    // Gives "Value" the holder's records, or without a holder its values from the database (then
    // the answer is false); with KeepRowValues and a holder also keeps the values the database gives
    // apart (RowValues), for the next import to merge with. EAssertionFailed "Result Dimension
    // missing." without "Result Name".
    bool LoadValueDimension(const TSba_RCDimensionData* holder, bool keepRowValues = false);
    // Gives "Value" what LoadValueDimension(nullptr) would, from Previous's RowValues (loaded from the
    // rows the table held before AddedRows were added; PreviousHadRows false when there were none)
    // widened by the ranges of AddedRows, a condition on this table's rows (the rows above
    // AddedAboveRowId, when that is not -1). False when that cannot be done; nothing is changed then.
    bool MergeValueDimension(const TSba_MainFactTableInfo& previous, const std::string& addedRows,
                             bool previousHadRows = true, int64_t addedAboveRowId = -1);
    // "Value" as a load from every row gives it: the values kept apart when "Value" holds a holder's
    // (nullptr where the rows give none), else "Value" itself.
    const TSba_Dimension* RowValues() const;
    // The values of the rows were kept apart from "Value" (cached with the table).
    bool KeepsRowValues() const { return keepsRowValues_; }

    const std::string& TableName() const { return tableName_; }
    TSba_MetadataDataModule* MetadataModule() const { return metadataModule_; }
    bool FromCache() const { return fromCache_; }

private:
    TSba_MainFactTableInfo(TSba_MetadataDataModule* metadataModule, std::string tableName);
    void LoadFromCatalogue(bool loadEndTime, const TMergeSource* merge);
    // D's values from the merge source when it applies to D, else from every row.
    void LoadDimensionValues(TSba_Dimension& d, const TMergeSource* merge);
    void MoveOneBaseAhead();

    std::string tableName_;
    TSba_MetadataDataModule* metadataModule_ = nullptr;
    std::vector<std::unique_ptr<TSba_Dimension>> dims_;
    bool fromCache_ = false;
    bool keepsRowValues_ = false;
    std::unique_ptr<TSba_Dimension> rowValues_;
};

}  // namespace sba
