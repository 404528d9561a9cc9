// Summary-data configuration: what each graph type of a run's "sum_data" folder means to the
// database, read from "SummaryData.ini" of the data directory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"

namespace sba {

class TSba_Event;

// Bad summary data met by the summary-data monitor reader.
class EInvalidSummaryData : public Exception { using Exception::Exception; };

// Where one fact-table column takes its value from: a record slot or a constant.
struct TSDColumnSource {
    int32_t FieldIndex = 0;
    double Constant = 0.0;
    int32_t IsConstant = 0;
};

struct TSDResponseTimeRange {
    int32_t MeasurementId = 0;
    double Minimum = 0.0;
    double Maximum = 0.0;
};

class TGraphSDMetaData {
public:
    static constexpr int MapColumns = 30;

    TGraphSDMetaData(const TCustomIniFile& ini, const std::string& section);

    // Reads the ranges of the graph's measurements from the result's "sum_dat.ini".
    void ReadResponseTimeRanges(const TCustomIniFile& summaryIni, const std::string& section);
    // Binds a summary record; with ranges, its minimum and maximum take those of its measurement.
    void BindRecord(TSba_Event* record);
    // The value of fact-table column Column for the bound record.
    int32_t GetIntValue(int column) const;
    double GetDoubleValue(int column) const;

    TSba_Event* BoundRecord = nullptr;
    std::array<TSDColumnSource, MapColumns> EventToTableMap{};
    std::vector<TSDResponseTimeRange> ResponseTimeRanges;
    bool HasResponseTimeRanges = false;
    TStringList Lines;
    std::string Name;
    std::string ESName, UIName, EventType, ParentEventType, FactTableName;
    bool IgnoreGraph = false;
    bool IsSDMonGraph = false;
    bool UseAsPrefix = false;

private:
    void ReadEventToTableMap(const std::string& map);
    const TSDColumnSource& Source(int column) const;
};

class TSba_SDConfigData {
public:
    static constexpr const char* FileName = "SummaryData.ini";
    static constexpr const char* CatchAllName = "AllOthers";

    // Reads "SummaryData.ini" of the data directory; a missing file is an empty configuration.
    TSba_SDConfigData();
    explicit TSba_SDConfigData(const TCustomIniFile& ini);

    TGraphSDMetaData* FindGraphMeta(const std::string& graphType, bool includeIgnored, bool isSDMon) const;
    // Decides which web graph of the run is loaded and whether web hits are written.
    void ChooseWebGraphs(const TCustomIniFile& summaryIni, const TStringList& sections);
    // The response-time graph reads its ranges while the summary data's version is 0 or less.
    void ReadResponseTimeRanges(const TCustomIniFile& summaryIni, const std::string& section);

    std::vector<std::unique_ptr<TGraphSDMetaData>> Graphs;
    int32_t Version = 0;
    TStringList GroupedFields;
    bool WebHits = false;

private:
    void Read(const TCustomIniFile& ini);
};

}  // namespace sba
