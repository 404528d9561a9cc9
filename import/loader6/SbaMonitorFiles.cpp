// TSba_DbLoader6: the monitors' measurement files "*.dat" of the result folder. Each record becomes
// a Monitor_meter row; COM, EJB and .NET monitors also feed their breakdown collectors.
#include <algorithm>
#include <vector>

#include "FileSystem.h"
#include "SbaDbLoader6.h"
#include "SbaEvents.h"
#include "SbaLogFile.h"
#include "SbaRCDimensionData.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr int64_t SmallestMonitorFile = 30;
constexpr int64_t TokenFileHeaderSize = 8;  // the magic and the version byte
constexpr int MonitorAggColumn = 7;
// Offsets from the event counter that keep the collectors' row ids apart. With a counter of 10
// they start at 50010, 100010 and 150010.
constexpr int32_t J2eeRowIdOffset = 50000, ComRowIdOffset = 100000, DotNetRowIdOffset = 150000;
constexpr int32_t FixedBreakdownInterval = 5;

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text shorter than the head compares as unequal, so no size test is needed.
bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// One monitor of these kinds is enough to switch the whole load to the breakdown path.
bool HasBreakdownKind(const TSba_ResourceDataPoint& monitors) {
    for (int k = 0; k < monitors.Count(); ++k) {
        const uint16_t kind = monitors.GetMonitorKind(k);
        if (kind == mkComPlus || kind == mkJ2eeAsEjb || kind == mkNetMonitor) return true;
    }
    return false;
}

// J2EE passes true for measured, COM and .NET pass false; the fixed interval is set in both cases.
std::unique_ptr<TMonBDataCollector> NewCollector(TSba_DbTable* table, int32_t resultId, int32_t firstRowId,
                                                 bool measured) {
    auto collector = std::make_unique<TMonBDataCollector>(TMonBDataCollector::DefaultBuckets);
    collector->Init(table, resultId);
    collector->NextRowId = firstRowId;
    collector->UseMeasuredInterval = measured;
    collector->FixedInterval = FixedBreakdownInterval;
    return collector;
}

// Interface (or class) and method of a COM or .NET counter "<interface>\<method>\<ending>": the text
// before the second-to-last backslash and the text between the last two; false with fewer than two.
bool SplitBackslashName(const std::string& name, std::string& outer, std::string& method) {
    // "A\B\M\Method Duration" gives the outer name "A\B" and the method "M". The test for position
    // 0 keeps last - 1 from wrapping around in the second search.
    const size_t last = name.rfind('\\');
    if (last == std::string::npos || last == 0) return false;
    const size_t previous = name.rfind('\\', last - 1);
    if (previous == std::string::npos) return false;
    outer = name.substr(0, previous);
    method = name.substr(previous + 1, last - previous - 1);
    return true;
}

}  // namespace

// Goes through the files one by one: each record is checked, turned into a row or handed to a
// collector, and the collectors are flushed at the end of the file. Nothing is read when no
// monitors are defined.
void TSba_DbLoader6::ReadMonitorFiles() {
    TSba_ResourceDataPoint* monitors = FDataPointMap ? FDataPointMap->GetResourceSet() : nullptr;
    if (!monitors) return;
    monitors->SanitizeTitles();
    TSba_DbFactTable* meter = Fact("Monitor_meter");
    meter->Open();
    if (HasBreakdownKind(*monitors)) {
        FJ2eeCollector = NewCollector(meter, FResultId, FEventCounter + J2eeRowIdOffset, true);
        FComCollector = NewCollector(meter, FResultId, FEventCounter + ComRowIdOffset, false);
        FDotNetCollector = NewCollector(meter, FResultId, FEventCounter + DotNetRowIdOffset, false);
    }
    // The three collectors are created together, so testing one of them is enough.
    const bool breakdowns = FJ2eeCollector != nullptr;
    // FindFiles lists in name order.
    for (const TSearchRec& entry : FindFiles(FResultDir + "/*.dat", faAnyFile)) {
        if (entry.Attr & faDirectory) continue;
        if (entry.Size < SmallestMonitorFile) {
            // Too short to hold a record: skipped. Shorter than a token file's header, it is none.
            if (entry.Size < TokenFileHeaderSize)
                ReportFileProblem(FResultDir + "/" + entry.Name, entry.Size == 0 ? "is empty" : "is not of its format");
            continue;
        }
        if (ProgressCancelled()) break;
        FLogFile->Open(FResultDir + "/" + entry.Name);
        // Becomes false on a cancel inside the file, which suppresses the end-of-file report:
        // reading stopped early, so the end was not reached.
        bool whole = true;
        while (!FLogFile->Eof()) {
            if (ProgressCancelled()) {
                whole = false;
                break;
            }
            const TSba_Event* record = FLogFile->ReadEvent(ekDataPoint);
            if (!record) continue;
            // Records from before the scenario start are dropped ahead of all other checks. Their
            // unknown names are therefore not listed and they do not reach NextEventInstance.
            if (record->GetDouble(1) - FScenarioStart < 0) continue;
            if (breakdowns) MonitorDataPointWithBreakdown(*record);
            else MonitorDataPoint(*record);
            // Runs for rejected records as well, since the results of the two methods above are
            // ignored.
            NextEventInstance();
        }
        ReportCutTexts(FResultDir + "/" + entry.Name, FLogFile->CutTexts());
        ReportUnmeasuredRecords(FResultDir + "/" + entry.Name);
        if (whole) ReportFileEnd(*FLogFile);
        // Flushing per file, also after a cancel, keeps one file's collected values from waiting
        // for the next file.
        if (breakdowns) {
            FJ2eeCollector->Flush();
            FComCollector->Flush();
            FDotNetCollector->Flush();
        }
    }
    // CheckMonitorRecord gathers the unknown names, each once, so a file full of them leads to one
    // line per name instead of one per record.
    if (FUnknownMonitors.Count() > 0 && ErrorLog.FLogEnabled) {
        std::vector<std::string> lines;
        for (int i = 0; i < FUnknownMonitors.Count(); ++i)
            lines.push_back("75001 Monitor Data Point : " + FUnknownMonitors[i] +
                            ". DataPoint .def file is missing or empty.");
        ErrorLog.WriteWarningList(lines);
    }
}

// Returns 0 for a record to be written, 1 for one to be skipped and 2 for one after the scenario
// end. On 0 it has filled t and value and selected the record's monitor, on which the Selected...
// calls of the other methods depend.
int TSba_DbLoader6::CheckMonitorRecord(const TSba_Event& record, double& t, double& value) {
    TSba_ResourceDataPoint* monitors = FDataPointMap->GetResourceSet();
    const std::string& name = record.GetString(0);
    if (!monitors->Knows(name)) {
        if (FUnknownMonitors.IndexOf(name) < 0) FUnknownMonitors.Add(name);
        return 1;
    }
    // Neighbouring records often share a name, so the selection is changed only when it differs.
    if (monitors->SelectedName() != name) monitors->Select(name);
    value = record.GetDouble(2);
    if (const char* why = record.NoMeasurement()) {
        WriteErrorLog("75000 Monitor Data Point : " + name + " end time: " + FloatToStr(record.GetDouble(1)) +
                      " value: " + FloatToStr(value) + " is " + why);
        CountUnmeasuredRecord();
        return 1;
    }
    // Dropped without a message. The collectors are also given -1.0 to mean that a value is
    // absent, so a negative measurement would be ambiguous there.
    if (value < 0) return 1;
    // From here on the time counts from the scenario start. A record exactly at FDuration is still
    // accepted.
    t = record.GetDouble(1) - FScenarioStart;
    if (t > FDuration) {
        // The error limit holds back the warning, not the rejection.
        if (ErrorLog.FLogEnabled && ErrorLog.FErrorCount < ErrorLog.FMaxErrInLog)
            ErrorLog.WriteWarning({"75000 Monitor Data Point : ", name, " end time: ", FloatToStr(t),
                                   " reported after scenario end time (", IntToStr(FDuration), ")"});
        return 2;
    }
    // Both filter bounds are inclusive.
    if (FFilterEdge && (t < FFilterStart || t > FFilterEnd)) return 1;
    return 0;
}

// Works on the monitor that CheckMonitorRecord selected. The location is a plain "N/A"; the map
// from ReadHostLocations is not consulted.
int32_t TSba_DbLoader6::MonitorHostId() {
    TSba_DbSecondaryTable* hosts = Secondary("Host");
    hosts->SetString(1, FDataPointMap->GetResourceSet()->SelectedHostName());
    hosts->SetString(2, "N/A");
    return hosts->GetOrAddIdCleaned(-2, false);
}

// Needs the selection made by CheckMonitorRecord for the title, the type and the description id.
// The fields must be set before WriteMeasurementRow, which takes the current row and either
// aggregates or writes it.
void TSba_DbLoader6::WritePlainMonitorRow(double t, double value, int32_t hostId) {
    const TSba_ResourceDataPoint& monitors = *FDataPointMap->GetResourceSet();
    const std::string& title = monitors.SelectedTitle();
    const int32_t eventId = EventMapId(monitors.SelectedType(), title, monitors.SelectedDescribeId());
    TSba_DbFactTable* table = Fact("Monitor_meter");
    table->SetInt(0, FEventCounter);
    table->SetInt(1, eventId);
    table->SetFloat(2, t);
    table->SetFloat(3, value);
    table->SetInt(4, hostId);
    table->SetInt(5, -1);
    table->SetInt(6, FResultId);
    WriteMeasurementRow(*table, FAggMonitors, FMonitorAgg, MonitorAggColumn, value);
    UpdateValueRange(title, eventId, value);
}

// False is returned just for a record after the scenario end; skipped records count as true.
bool TSba_DbLoader6::MonitorDataPoint(const TSba_Event& record) {
    double t = 0.0, value = 0.0;
    const int check = CheckMonitorRecord(record, t, value);
    if (check != 0) return check == 1;
    WritePlainMonitorRow(t, value, MonitorHostId());
    return true;
}

// Returns like MonitorDataPoint. COM and .NET records feed a collector and also get a plain row,
// EJB records go to the collector alone, and other kinds get just the plain row.
bool TSba_DbLoader6::MonitorDataPointWithBreakdown(const TSba_Event& record) {
    double t = 0.0, value = 0.0;
    const int check = CheckMonitorRecord(record, t, value);
    if (check != 0) return check == 1;
    const int32_t hostId = MonitorHostId();
    const TSba_ResourceDataPoint& monitors = *FDataPointMap->GetResourceSet();
    const std::string& title = monitors.SelectedTitle();
    const uint16_t kind = monitors.SelectedMonitorKind();
    if (kind == mkComPlus || kind == mkNetMonitor) {
        const bool com = kind == mkComPlus;
        // .NET tests the frequency first: "Frequency" and "Duration" are also the ends of other names.
        bool frequency = false, known = false;
        if (com) {
            frequency = EndsWith(title, "Method Frequency");
            known = frequency || EndsWith(title, "Method Duration");
        } else {
            frequency = EndsWith(title, "Frequency");
            known = frequency || EndsWith(title, "Duration");
        }
        std::string outer, method;
        // A title without a known ending, or with fewer than two backslashes, skips the breakdown
        // but still gets its plain row.
        if (known && SplitBackslashName(title, outer, method)) {
            const int32_t outerId = EventMapId(com ? "comp_interface" : "dotnet_class", outer, -1);
            const int32_t methodId = EventMapId(com ? "comp_method" : "dotnet_method", method, -1);
            TMonBDataCollector& collector = com ? *FComCollector : *FDotNetCollector;
            // One record carries either a frequency or a duration, and -1.0 stands in the other
            // place. "IFoo\Bar\Method Duration" with value 12 passes the ids of "Bar" and "IFoo",
            // then -1.0 and 12.
            collector.Add(methodId, outerId, frequency ? value : -1.0, frequency ? -1.0 : value, t, hostId);
            // Frequencies are kept out of the range, which would otherwise mix two different
            // quantities under one name.
            if (!frequency) UpdateValueRange(outer, outerId, value);
        }
        WritePlainMonitorRow(t, value, hostId);
        return true;
    }
    if (kind == mkJ2eeAsEjb) {
        // Example: "/EJB/SessionBean/Cart/add/time" loses its prefix and the next slash, which
        // leaves "Cart/add/time". The class is "Cart", the rest "add/time" and the method "add".
        std::string name = title;
        for (const char* prefix : {"/EJB/SessionBean", "/EJB/EntityBean"})
            if (StartsWith(name, prefix)) {
                name.erase(0, std::string(prefix).size());
                break;
            }
        // Removes the leading slash; after a title that was just the prefix there is nothing left
        // to remove.
        if (!name.empty()) name.erase(0, 1);
        const size_t slash = name.find('/');
        const std::string className = name.substr(0, slash);
        // Without a slash the whole text is the class, and the method becomes an empty name.
        name = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        const std::string method = name.substr(0, name.find('/'));
        const int32_t describeId = monitors.SelectedDescribeId();
        const int32_t classId = EventMapId("ejb_class", className, describeId);
        const int32_t methodId = EventMapId("ejb_method", method, describeId);
        // A name ending in "d" counts calls per second.
        const bool frequency = !name.empty() && name.back() == 'd';
        FJ2eeCollector->Add(methodId, classId, frequency ? value : -1.0, frequency ? -1.0 : value, t, hostId);
        if (!frequency) UpdateValueRange(className, classId, value);
        // Returns before the plain row below, so an EJB value reaches Monitor_meter through the
        // collector.
        return true;
    }
    WritePlainMonitorRow(t, value, hostId);
    return true;
}

}  // namespace sba
