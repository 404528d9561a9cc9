// TSba_DbLoader6: the import of a run recorded in summary mode. Instead of the vusers' event files
// every graph of the result's "sum_data" folder becomes fact rows, steered by the summary-data
// configuration; the monitor files and descriptions are read as in the full load. The summary-data
// monitors' graphs are read here for every load.
#include <algorithm>
#include <exception>
#include <unordered_map>

#include "Clock.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "PathNames.h"
#include "Rounding.h"
#include "SbaDataPoints.h"
#include "SbaDbLoader6.h"
#include "SbaEvents.h"
#include "SbaLexAnalyzer.h"
#include "SbaLogFile.h"
#include "SbaRCDimensionData.h"
#include "SbaSDMonLoad.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "TextUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr uint32_t TransferPauseMs = 200;
constexpr const char* SummaryIniName = "sum_dat.ini";
constexpr const char* ResponseTimeType = "es_tr_response_time";
constexpr const char* DefaultGraphType = "es_tr_runtime_vusers";

int32_t Round(long double v) { return static_cast<int32_t>(RoundHalfEven(v)); }

// "name,id" (the id after the last comma); the response-time form ends with four "#" parts more,
// and its name is the comma pieces before the id without empty leading ones.
void SplitMeasurement(const std::string& text, bool responseTime, std::string& name, int32_t& id) {
    // In the response-time form the loop steps left from one "#" to the next, four times, and cuts
    // there: "Login,7#1#2#3#4" becomes "Login,7". With fewer than four "#" the text stays whole.
    std::string s = text;
    if (responseTime) {
        size_t cut = s.size();
        for (int k = 0; k < 4 && cut != std::string::npos && cut > 0; ++k) cut = s.rfind('#', cut - 1);
        if (cut != std::string::npos) s.resize(cut);
        TStringList pieces;
        SplitString(s, pieces, ",", false);
        if (pieces.Count() == 0) throw EConvertError("'' is not a valid integer value");
        id = StrToInt(pieces[pieces.Count() - 1]);
        name.clear();
        // Only empty pieces before the first filled one are dropped. The pieces "", "A", "", "B",
        // "7" give the name "A,,B" and the id 7.
        bool leading = true;
        for (int i = 0; i + 1 < pieces.Count(); ++i) {
            if (leading && pieces[i].empty()) continue;
            if (!leading) name += ",";
            name += pieces[i];
            leading = false;
        }
        return;
    }
    // The name may hold commas itself: "a,b,7" gives "a,b" and 7. Without a comma the whole text
    // is the id and the name stays empty, which ReadGraphMeasurementNames logs and skips.
    const size_t last = s.rfind(',');
    id = StrToInt(last == std::string::npos ? s : s.substr(last + 1));
    name = last == std::string::npos ? std::string() : s.substr(0, last);
}

}  // namespace

// The outcome is left in FStatus: 2 after a fatal error or a standard exception, 1 when the cancel
// is noticed after the transfer. Standard exceptions raised inside the try block end in its
// handler, but one from CanLoad still reaches the caller.
void TSba_DbLoader6::LoadSummaryData(const std::string& resultFile) {
    if (!CanLoad(resultFile)) return;
    try {
        StartResult(resultFile);

        TSba_SDConfigData& config = GetSDConfig();
        TStringList joined;
        if (config.GroupedFields.Count() > 0) LoaderMetadata->GetJoinTablesOfFields(config.GroupedFields, joined);
        // The cast passes over names that have no table or whose table is not a secondary one.
        for (int i = 0; i < joined.Count(); ++i)
            if (auto* table = dynamic_cast<TSba_DbSecondaryTable*>(FindTable(joined[i]))) AddAggregatedDataRow(*table);

        PostProgressCommand(pcHideBigText, false, "", 0, "");
        PostProgressCommand(pcDetailsVisible, false, "", 0, "");

        ReadResultFile();
        if (TSba_DbLoader::Fatal) {
            FStatus = 2;
            return;
        }
        ReadControllerEvents(FResultDir + "/" + ControllerEventFileName);
        CopyRunTimeSettings();
        if (Secondary("VuserId")->RowCount > 1) WriteVuserIdNotification();
        // The data points' definitions of the result and their descriptions; the network points
        // get no Event_map rows here.
        FDataPointMap = std::make_unique<TSba_DataPointMap>(FResultDir + "/");
        ReportDamagedDefinitions();
        WriteDescriptions();
        SetScaledProgress(1);

        // The graphs and monitors below write to these tables, so a missing one ends the load
        // here, with status 2, before any graph is read.
        for (const char* name : {"Event_map", "Event_meter", "Host", "WebEvent_meter", "DataPoint_meter", "Monitor_meter"}) {
            TSba_DbTable* table = FindTable(name);
            if (!table) throw Exception("The session database has no table " + std::string(name));
            table->Open();
        }
        if (NeedsAutoWebGranularity()) SetAutoWebGranularity();

        TMemIniFile summaryIni;
        ReadRawIniFile(summaryIni, SummaryDataFolder() + SummaryIniName);
        ReadDataConfig(true);
        TStringList sections;
        summaryIni.ReadSections(sections);
        config.ChooseWebGraphs(summaryIni, sections);
        // This row is written before the graphs are read. Its -1 in column 3 is the same value
        // ReadSummaryDataGraph puts there for its measurements.
        if (config.WebHits) {
            TSba_DbSecondaryTable* map = Secondary("Event_map");
            map->SetString(1, "Web");
            map->SetString(2, "Hits");
            map->SetInt(3, -1);
            map->WriteRow(false);
        }
        config.Version = summaryIni.ReadInteger("General", "Version", 0);

        const int n = sections.Count();
        for (int i = 0; i < n; ++i) {
            // The graphs take the progress from 2 up to at most 42: with four sections the steps
            // are 2, 12, 22 and 32. Without sections the loop body never runs, so n is not 0 in
            // the division.
            SetScaledProgress(Round(static_cast<long double>(i) * 40 / n) + 2);
            const std::string& section = sections[i];
            // The names must be there before the graph is read, because ReadSummaryDataGraph drops
            // each record whose id has no name.
            ReadGraphMeasurementNames(summaryIni, section);
            // A section without a GraphType is read as the default type here, while
            // ReadGraphMeasurementNames takes no names from it.
            const std::string type = summaryIni.ReadString(section, "GraphType", DefaultGraphType);
            if (type == ResponseTimeType) config.ReadResponseTimeRanges(summaryIni, section);
            ReadSummaryDataGraph(type, section);
            if (CheckCancel(1, nullptr)) return;
        }

        ReadMonitorFiles();
        if (IsJ2EEEnabled()) ReadMonitorsSummaryData();
        // Closed only now, since reading the graphs above still adds measurement rows to
        // Event_map.
        CloseTable("Host", true);
        CloseTable("Event_map", true);

        PostProgressCommand(pcShowBigText, false, "Transferring results to session database", 0, "");
        // The remote transfer moves the progress from 70 to 80 by tables done, whatever their
        // size: five tables give 72, 74, 76, 78 and 80.
        const auto tableProgress = [](size_t j, size_t count) {
            return 70 + Round(static_cast<long double>(j + 1) / static_cast<long double>(count) * 10);
        };
        // A false answer ends the load without a change of FStatus at this point;
        // TransferSummaryLocal gives it when the user cancels.
        if (!(LoaderMetadata->RemoteServer() ? TransferRemote(tableProgress) : TransferSummaryLocal())) return;
        // A cancel can also come after the last table was transferred. Event_meter's import is
        // then stopped before the table is closed.
        if (ProgressCancelled()) {
            FStatus = 1;
            if (TSba_DbTable* events = FindTable("Event_meter")) {
                events->StopImport();
                events->Close(true);
            }
            return;
        }
        SetScaledProgress(80);
        Sleep(TransferPauseMs);
        CloseTable("Monitor_meter", true);
        ReleaseLoadState();
    } catch (const std::exception& e) {
        // The log line and the status come first, then the clean-up. A second failure while the
        // fact tables are closed is swallowed, so that it cannot keep ReleaseLoadState from
        // running.
        WriteErrorLog(std::string("Error: ") + e.what());
        FStatus = 2;
        // The text files written so far are of no use.
        try {
            CloseFactTables();
        } catch (const std::exception&) {
        }
        ReleaseLoadState();
    }
}

// Imports the fact tables' text files one after another in TransferOrder. The progress is weighted
// by rows, which is why they are summed first: with 100 of 300 rows done it shows 49 + 10 = 59,
// and 80 at the end. With no rows at all it stays at 49. A cancel is checked after each table's
// import and returns before that table is closed.
bool TSba_DbLoader6::TransferSummaryLocal() {
    const auto& order = TransferOrder();
    int64_t total = 0;
    for (const std::string& name : order) total += Fact(name)->RowCount;
    int64_t done = 0;
    for (const std::string& name : order) {
        TSba_DbFactTable* table = Fact(name);
        const int64_t rows = table->RowCount;
        ImportTextFileOf(*table);
        if (CheckCancel(0, nullptr)) return false;
        done += rows;
        SetScaledProgress(49 + (total > 0 ? Round(static_cast<long double>(done) / total * 31) : 0));
        Sleep(TransferPauseMs);
        table->Close(true);
    }
    return true;
}

// The section name comes from the ini file and becomes part of a path, so one that is not a plain
// file name is logged and answered with an empty string. Both callers take that as a graph without
// a file.
std::string TSba_DbLoader6::SummaryGraphFile(const std::string& section) {
    const std::string name = section + ".dat";
    if (IsPlainFileName(name)) return SummaryDataFolder() + name;
    WriteErrorLog("The summary graph section '" + section + "' of " + SummaryDataFolder() + SummaryIniName +
                  " is not a plain file name: skipped");
    return std::string();
}

// Fills FMeasurementNames, the map from measurement id to name that ReadSummaryDataGraph looks
// records up in. A graph of unknown type adds nothing, and an id that is already there gets the
// newer name.
void TSba_DbLoader6::ReadGraphMeasurementNames(const TCustomIniFile& summaryIni, const std::string& section) {
    const std::string type = summaryIni.ReadString(section, "GraphType", "");
    if (type.empty()) return;
    const TGraphSDMetaData* graph = GetSDConfig().FindGraphMeta(type, false, false);
    if (!graph) return;
    const bool responseTime = type == ResponseTimeType;
    const int32_t count = summaryIni.ReadInteger(section, "Measurement_num", 0);
    for (int32_t j = 0; j < count; ++j) {
        const std::string key = "Measurement_" + IntToStr(j);
        // A file cut before its measurements lacks them; its damage has its line.
        if (!summaryIni.ValueExists(section, key)) continue;
        std::string name;
        int32_t id = 0;
        SplitMeasurement(summaryIni.ReadString(section, key, ""), responseTime, name, id);
        if (name.empty()) {
            WriteErrorLog("Empty transaction name in " + section);
            continue;
        }
        // A graph with a UIName gives that one name to all its measurements, whatever the ini file
        // calls them.
        if (!graph->UIName.empty()) name = graph->UIName;
        // "Hits" is also the name in the Web row that LoadSummaryData writes to Event_map.
        if (name == "NON_HTTP") name = "Hits";
        // Only a name found in the user-defined set can be replaced by its title. The set is asked
        // for type and title after Select, as both belong to the selected point; another type or
        // an empty title leaves the name as it is.
        if (!graph->EventType.empty() && FDataPointMap) {
            TSba_GeneralDataPoint* set = FDataPointMap->FindSet(name);
            if (set && set == FDataPointMap->GetUserDefinedSet()) {
                set->Select(name);
                if (set->SelectedType() == graph->EventType && !set->SelectedTitle().empty()) name = set->SelectedTitle();
            }
        }
        FMeasurementNames[id] = name;
    }
}

// Turns each usable record of the graph's file into one fact row. Value 0 of a record is the
// measurement id, value 1 the time and value 2 the measured value. Records without a measurement,
// outside the time filter or without a known name give no row.
void TSba_DbLoader6::ReadSummaryDataGraph(const std::string& graphType, const std::string& section) {
    TGraphSDMetaData* graph = GetSDConfig().FindGraphMeta(graphType, false, false);
    if (!graph) return;
    const std::string file = SummaryGraphFile(section);
    // Every section of "sum_dat.ini" comes here, "General" too: one without a file has no records.
    if (file.empty() || !FileExists(file)) return;
    if (!FLogFile) FLogFile = std::make_unique<TSba_LogFile>();
    FLogFile->Open(file);
    TSba_DbFactTable* table = Fact(graph->FactTableName);
    TSba_DbSecondaryTable* map = Secondary("Event_map");
    // The fact table may lack this column; the check before WriteRow allows for that.
    const int r = table->FindColumn("Result ID");
    // The values of these two graph types are kept out of the value ranges.
    const bool noRanges = graphType == "es_tr_aborted" || graphType == "es_tr_tprange_fail";
    const int columns = table->ColumnCount;
    std::unordered_map<int32_t, int32_t> eventIds;
    while (!FLogFile->Eof()) {
        TSba_Event* record = FLogFile->ReadEvent(ekSummaryData);
        if (!record) continue;
        // A non-null answer is the reason why the record cannot be used. It is logged and counted,
        // and the count is reported once the file is read.
        if (const char* why = record->NoMeasurement()) {
            WriteErrorLog("75014 Summary Data : " + graphType + " measurement " + IntToStr(record->GetInteger(0)) +
                          " time: " + FloatToStr(record->GetDouble(1)) + " value: " + FloatToStr(record->GetDouble(2)) +
                          ". A value of the record is " + why);
            CountUnmeasuredRecord();
            continue;
        }
        // The time becomes relative to the scenario start and is held between 0 and the duration.
        // With a start of 100 and a duration of 60, a record at 98 gets 0 and one at 175 gets 60.
        // The filter sees the limited time, so a late record is judged as if it lay at the end.
        double t = std::max(0.0, record->GetDouble(1) - FScenarioStart);
        t = std::min(CutToMilliseconds(t), static_cast<double>(FDuration));
        if (FFilterEdge && (t < FFilterStart || t > FFilterEnd)) continue;
        // GetIntValue and GetDoubleValue below take their values from the bound record, so each
        // record is bound before its columns are filled.
        graph->BindRecord(record);
        const auto name = FMeasurementNames.find(record->GetInteger(0));
        if (name == FMeasurementNames.end()) continue;

        // Within one graph a measurement id always names the same Event_map row.
        auto known = eventIds.find(name->first);
        if (known == eventIds.end()) {
            // These cells describe the row that GetOrAddIdCleaned looks for or adds, so they are
            // set before the call.
            map->SetString(1, graph->EventType);
            map->SetString(2, name->second);
            map->SetInt(3, -1);
            known = eventIds.emplace(name->first, map->GetOrAddIdCleaned(-1, false)).first;
        }
        const int32_t eventId = known->second;

        // Columns 0 to 2 are the same for every graph: row number, Event_map id and time. The
        // column map serves the rest, from column 3 on.
        table->SetInt(0, FEventCounter);
        table->SetInt(1, eventId);
        table->SetFloat(2, t);
        for (int c = 3; c < columns; ++c) {
            // The column map has no entry beyond its last column: such columns hold 0.
            const bool mapped = c < TGraphSDMetaData::MapColumns;
            if (table->GetCellKind(c) == CellKindInteger) table->SetInt(c, mapped ? graph->GetIntValue(c) : 0);
            else table->SetFloat(c, mapped ? graph->GetDoubleValue(c) : 0.0);
        }
        // Set after the loop, which has already put a mapped value or 0 into this column when it
        // is one of those from 3 on.
        if (r >= 0) table->SetInt(r, FResultId);
        table->WriteRow(true);
        if (!noRanges && FValueRanges) FValueRanges->UpdateRange(name->second, eventId, record->GetDouble(2));
        // Counted only after a row is written, so skipped records leave no gaps in the numbers.
        ++FEventCounter;
    }
    // The graph's metadata outlives this loop and must not keep a pointer to the last record.
    graph->BindRecord(nullptr);
    ReportUnmeasuredRecords(file);
    ReportFileEnd(*FLogFile);
}

// Adds up value 2 of the records in a graph's file, with no time filter, and gives 0 when there is
// no file. It opens the same FLogFile as ReadSummaryDataGraph, so it must not be called while that
// method is reading.
int32_t TSba_DbLoader6::SumSummaryDataFile(const std::string& section) {
    const std::string file = SummaryGraphFile(section);
    if (file.empty() || !FileExists(file)) return 0;
    if (!FLogFile) FLogFile = std::make_unique<TSba_LogFile>();
    FLogFile->Open(file);
    long double sum = 0;
    while (!FLogFile->Eof())
        if (TSba_Event* record = FLogFile->ReadEvent(ekSummaryData)) sum += record->GetDouble(2);
    ReportFileEnd(*FLogFile);
    // Rounded once, at the end: three values of 0.4 sum to 1.2 and give 1, where rounding each one
    // would give 0.
    return Round(sum);
}

// Loads the graphs that have a monitor definition. It visits "graph_0" up to GraphsNumber - 1
// instead of all sections, and passes over types without metadata. The scan and the definition
// object are shared by the graphs, and the definition is filled anew for each.
void TSba_DbLoader6::ReadMonitorsSummaryData() {
    TSba_SDConfigData& config = GetSDConfig();
    TSba_LexAnalyzer analyzer;
    TSba_DelimitedFileScan scan(&analyzer);
    TMemIniFile definition;
    const std::string path = SummaryDataFolder() + SummaryIniName;
    if (SideFileMissing(path)) return;
    TMemIniFile summaryIni;
    if (!ReadRawIniFile(summaryIni, path)) return;
    const int32_t graphs = summaryIni.ReadInteger("General", "GraphsNumber", 0);
    for (int32_t i = 0; i < graphs; ++i) {
        const std::string section = "graph_" + IntToStr(i);
        const std::string type = summaryIni.ReadString(section, "GraphType", "");
        const TGraphSDMetaData* graph = config.FindGraphMeta(type, false, true);
        if (!graph) continue;
        definition.SetStrings(graph->Lines);
        // Bad summary data costs only its own graph: the reason is logged and the loop goes on.
        // Other kinds of exception leave the method and end the load.
        try {
            LoadSDMonGraph(*this, scan, summaryIni, section, definition, graph->Name);
        } catch (const EInvalidSummaryData& e) {
            WriteErrorLog("Error while reading Monitors Summary Data. Reason - " + std::string(e.what()));
        }
    }
}

}  // namespace sba
