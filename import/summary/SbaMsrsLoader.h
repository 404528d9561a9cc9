#pragma once
// TMsrsLoader: the measurements of one summary-data monitor graph. Each measurement's definition
// becomes secondary-table rows once, at its first record inside the time window (with the graph's
// own configuration or that of the first matching filter); every record then becomes one fact row
// carrying those row ids.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SbaSDMonConfig.h"

namespace sba {

class TSba_DbLoader6;

class IMsrsLoader {
public:
    virtual ~IMsrsLoader() = default;
    virtual void Init(const TCustomIniFile& ini, const std::string& section) = 0;
    // A measurement definition: its items, then its id as the last value.
    virtual void AddMeasurement(TSDEvent& event) = 0;
    // A data record: value 0 the measurement id, value 1 its absolute time.
    virtual void ProcessRecord(TSDEvent& event) = 0;
};

class TMsrsLoader : public IMsrsLoader {
public:
    explicit TMsrsLoader(TSba_DbLoader6* loader) : Loader(loader) {}

    void Init(const TCustomIniFile& ini, const std::string& section) override;
    void AddMeasurement(TSDEvent& event) override;
    void ProcessRecord(TSDEvent& event) override;

    // The measurement of an id, or nullptr.
    TSba_SDMonEventProps* FindMeasurement(int32_t id) const;

    TSba_DbLoader6* Loader;
    // Kept by id: ids come from the result's files, so a huge or sparse id must cost no more than
    // any other.
    std::unordered_map<int32_t, std::unique_ptr<TSba_SDMonEventProps>> Measurements;
    TSDMonTreePaths TreePaths;
    TSba_TableInfo TableInfo;
    TSba_ValuesProfile ValuesProfile;
    TSba_SDMonSecondaryTables SecondaryTables;
    std::vector<std::unique_ptr<TSba_SDMonFilter>> Filters;
    TStringList Scratch;

private:
    struct TConfiguration {
        TSba_SDMonSecondaryTables* SecondaryTables;
        TSba_ValuesProfile* ValuesProfile;
        TSba_TableInfo* TableInfo;
    };
    TConfiguration ResolveMeasurement(TSba_SDMonEventProps& props);
    void BuildMeasurement(TSba_SDMonSecondaryTables& secTables, TSba_SDMonEventProps& props, const TStringList& items);
    int32_t BuildTransactionPath(const std::string& path, TSba_SDMonSecondaryTable& transTable,
                                 TSba_SDMonSecondaryTable& s);
    bool ValidateRow(TSba_DbFactTable& fact, const TSba_SDMonEventProps& props, const TSba_TableInfo& tableInfo,
                     int32_t id);
};

}  // namespace sba
