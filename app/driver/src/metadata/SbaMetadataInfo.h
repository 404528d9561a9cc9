#pragma once
// TSba_MetadataInfo: the main fact tables of a session's analysis database with their dimensions
// and values, the session's time bounds and the answers to "has this graph data". Built from the
// catalogue, or read from the metadata cache file beside the database and written back there.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SbaMainFactTableInfo.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_MetadataDataModule;
class TSba_RCDimensionData;

class TSba_MetadataInfo {
public:
    static constexpr int32_t MaxFactTables = 31;

    // Every main fact table of the catalogue, with its values; CacheOutOfDate is set.
    explicit TSba_MetadataInfo(TSba_DatabaseDataModule* database);
    // From the metadata cache file of DatabasePath when it is a plain text file that reads as a cache
    // (every table it lists named, its dimensions of known kinds); otherwise from the database. A
    // file that stands there but cannot be read (empty, binary, a link, a FIFO, no table) is named
    // in the settings log and rebuilt. CacheOutOfDate is set for a missing cache, for one that lists
    // no table and for what is no regular file (a link, a FIFO), not for a file that held tables;
    // whichever save comes next writes the cache anew, without what stood there. Never raises for
    // the content.
    static std::unique_ptr<TSba_MetadataInfo> CreateFromCache(const std::string& databasePath,
                                                              TSba_DatabaseDataModule* database);
    ~TSba_MetadataInfo();
    TSba_MetadataInfo(const TSba_MetadataInfo&) = delete;
    TSba_MetadataInfo& operator=(const TSba_MetadataInfo&) = delete;

    // The database path with its extension replaced by "mtd" ("run.mdb" gives "run.mtd").
    static std::string MetadataCacheName(const std::string& databasePath);
    // Writes the content into the cache file, keeping what the file holds besides; clears
    // CacheOutOfDate. Write errors reach the caller.
    void SaveMetadataCache(const std::string& databasePath);

    // The table named so (without regard to case), else the DefaultFactTable; nullptr when neither.
    TSba_MainFactTableInfo* FindFactTable(const std::string& name) const;
    TSba_MainFactTableInfo* GetFactTable(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(factTables_.size()); }

    // "URL Type" for the table "URL_meter", otherwise "Event Type".
    static std::string GetEventTypeDimension(const TSba_MainFactTableInfo* factTable);
    // Some table's discrete dimension DimensionName (empty: its event-type dimension) holds Value.
    // EInvalidCast when such a dimension is not discrete.
    bool HasEventType(const std::string& value, const std::string& dimensionName) const;
    // Some entry of the comma list Names has graph data.
    bool HasTemplateData(const std::string& eventType, const std::string& names) const;
    // One entry of a graph template has data in this database.
    bool HasGraphData(const std::string& eventType, const std::string& name) const;

    // Keeps the bounds; with End -1 the first table's "End Time" values are read and the bounds
    // come from the elapsed-time dimension.
    void LoadTimeRange(int32_t start, int32_t end);
    // The "Value" dimensions (and Event_meter's "Father ID") from the holder or the database.
    void LoadValueDimensions(const TSba_RCDimensionData* holder);
    // What each fact table holds before an import adds rows: its row mark
    // (TSba_MetadataDataModule::GetRowMark) and whether it holds any row.
    struct TRowMark {
        std::string Table;
        int64_t Mark = -1;
        bool HadRows = true;
    };
    using TRowMarks = std::vector<TRowMark>;
    TRowMarks MarkRows() const;
    // The catalogue of the database after an import added rows (on the server kind the rows of
    // ResultId) to the tables Marks were taken of while Previous was loaded from their rows: the ranges
    // of each table's own columns come from Previous's and the added rows (what a load from every
    // row gives); a table without a mark loads from every row.
    TSba_MetadataInfo(TSba_DatabaseDataModule* database, const TSba_MetadataInfo& previous, const TRowMarks& marks,
                      int32_t resultId);
    // What LoadValueDimensions(nullptr) gives, from Previous's rows' values (RowValuesKnown), which
    // were loaded from the rows when Marks were taken, and the rows added since (on the server kind the rows of ResultId). A
    // table that cannot be merged so, and "Father ID", load from the database.
    void MergeValueDimensions(const TSba_MetadataInfo& previous, const TRowMarks& marks, int32_t resultId);
    // The Result table holds more than one result name (always asks the database).
    bool HasSeveralResults() const;

    TSba_DatabaseDataModule* Database() const { return database_; }
    TSba_MetadataDataModule* MetadataModule() const { return metadataModule_.get(); }

    int32_t StartTime = 0;
    int32_t EndTime = 0;
    bool CacheOutOfDate = false;
    // The "Value" dimensions hold what a load from every row gave (read from and written to the cache);
    // false after a load from a holder. Whoever removes rows clears it (ForgetRowValues).
    bool ValuesFromRows = false;
    // After a load from a holder on the file kind, every table kept the values its rows give apart
    // (TSba_MainFactTableInfo::RowValues), so that the next import merges with them instead of
    // reading the rows held before it; read from and written to the cache.
    bool RowValuesKept = false;
    // The rows' values are known, in the "Value" dimensions or kept apart.
    bool RowValuesKnown() const { return ValuesFromRows || RowValuesKept; }
    // The values no longer tell the rows (some were removed).
    void ForgetRowValues() { ValuesFromRows = RowValuesKept = false; }
    std::string DefaultFactTable = "Event_Meter";

private:
    struct TFromCache {};
    TSba_MetadataInfo(TFromCache, TSba_DatabaseDataModule* database);
    struct TMerge {
        const TSba_MetadataInfo& Previous;
        const TRowMarks& Marks;
        int32_t ResultId;
    };
    void BuildFromDatabase(TSba_DatabaseDataModule* database, const TMerge* merge = nullptr);
    // False with Why set when the cache cannot be read (the tables read so far are freed);
    // ListsTables tells whether its count lists any.
    bool ReadCache(TCustomIniFile& ini, std::string& why, bool& listsTables);
    // Event_meter's "Father ID" from the holder's used indexes or, without one, from the database.
    void LoadFatherIds(const TSba_RCDimensionData* holder);
    bool fromCache_ = false;  // the tables were read from the cache file
    bool rebuilt_ = false;    // the cache file could not be read: it is written without its content

    TSba_DatabaseDataModule* database_ = nullptr;
    // Declared before the tables: their dimensions borrow it until they are freed.
    std::unique_ptr<TSba_MetadataDataModule> metadataModule_;
    std::vector<std::unique_ptr<TSba_MainFactTableInfo>> factTables_;
};

}  // namespace sba
