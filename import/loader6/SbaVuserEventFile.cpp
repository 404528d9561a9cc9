// TSba_DbLoader6: every virtual user's own event file "<group>/<vuser id>/_t_rep.eve" with its
// transactions and data points; web data points are summed per granularity interval.
#include <climits>

#include "FileSystem.h"
#include "PathNames.h"
#include "SbaDbLoader6.h"
#include "SbaEvents.h"
#include "SbaLogFile.h"
#include "SbaRCDimensionData.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

// First aggregate column (minimum, maximum, sum of squares, count follow) of the fact tables.
constexpr int EventMeterAggColumn = 13;
// Columns 9 to 12, straight after column 8, the last one FillUserRow sets; a change of that layout
// must move this too.
constexpr int UserPointAggColumn = 9;
// Columns 7 to 10, straight after the result id in column 6 of a Monitor_meter row.
constexpr int VuserMonitorAggColumn = 7;
// A network segment's Event_map name carries these trailing blanks.
constexpr const char* SegmentNameSuffix = "   ";

// "<n> record(s) refused: " of a file problem.
std::string RefusedRecords(int64_t count) {
    // 1 gives "1 record refused: " and 5 gives "5 records refused: "; the caller appends the
    // reason, so the trailing blank matters.
    return std::to_string(count) + (count == 1 ? " record" : " records") + " refused: ";
}

}  // namespace

// Without an aggregator the answer is false whatever the flag says, and FAggDecision is not asked.
// WriteMeasurementRow relies on this, as it uses FAggObject without a test of its own.
bool TSba_DbLoader6::AggregateFor(bool flag, const TSba_VuserInfo& vuser) const {
    return FAggObject && FAggDecision.ShouldAggregate(flag, vuser);
}

// Does nothing when no range collector is set, so the row writers call it unconditionally. They
// pass the single value or interval sum even when the row itself went to the aggregator.
void TSba_DbLoader6::UpdateValueRange(const std::string& name, int32_t id, double value) {
    if (FValueRanges) FValueRanges->UpdateRange(name, id, value);
}

// Type, name and describe id together select the Event_map row, and WriteRow hands back its id.
// Callers without a description pass -1.
int32_t TSba_DbLoader6::EventMapId(const std::string& type, const std::string& name, int32_t describeId) {
    TSba_DbSecondaryTable* map = Secondary("Event_map");
    map->SetString(1, type);
    map->SetString(2, name);
    map->SetInt(3, describeId);
    return map->WriteRow(false);
}

// Last step of a row: the caller has already set the columns before firstAggColumn. A negative
// aggIndex falls back to a plain row even with aggregation on. A caller that passes true with an
// index of 0 or more must be sure that FAggObject exists.
void TSba_DbLoader6::WriteMeasurementRow(TSba_DbFactTable& table, bool aggregate, int32_t aggIndex,
                                         int firstAggColumn, double value) {
    if (aggregate && aggIndex >= 0) {
        // The aggregator takes the measurement in place of the table, so the four aggregate
        // columns are not set here and no single row is written.
        FAggObject->AddRow(aggIndex, false);
        return;
    }
    SetSingleSample(table, firstAggColumn, value);
    table.WriteRow(true);
}

// One measurement is its own minimum and maximum: a value of 3 gives 3, 3, 9 and 1 in four
// consecutive columns. Storing the sum of squares and the count lets single rows be combined with
// aggregated ones later.
void TSba_DbLoader6::SetSingleSample(TSba_DbFactTable& table, int firstColumn, double value) {
    table.SetFloat(firstColumn, value);
    table.SetFloat(firstColumn + 1, value);
    table.SetFloat(firstColumn + 2, value * value);
    table.SetFloat(firstColumn + 3, 1.0);
}

// Builds the path from the result folder, the group and the vuser id, so group "G1" with id 7
// looks in "G1/7". An empty string means the problem is already reported, and ReadVuserEventFile
// then returns at once.
std::string TSba_DbLoader6::VuserEventFileName(const TSba_VuserInfo& vuser) {
    const std::string folder = FResultDir + "/" + vuser.Group;
    // The group's vusers have their files in its folder: without it the result lacks their events.
    if (!IsFolderEntryName(vuser.Group) || vuser.Group.size() > NAME_MAX || vuser.Id < 0) {
        ReportFileProblem(folder, vuser.Id < 0 ? "is not read: vuser " + IntToStr(vuser.Id) + " names no folder"
                                               : "is not read: the group's name can name no folder");
        return std::string();
    }
    // Tested after the name, so that a group name unfit for a folder is never looked up on disk.
    if (!DirectoryExists(folder)) {
        ReportFileProblem(folder, "is missing: the event files of the group's vusers are not read");
        return std::string();
    }
    return folder + "/" + IntToStr(vuser.Id) + "/" + ControllerEventFileName;
}

// Reads one vuser's file from start to end. Each accepted record becomes a row, or part of a web
// interval that is written once it closes. Times are made relative to FScenarioStart, which must
// therefore be known before the call.
void TSba_DbLoader6::ReadVuserEventFile(const std::string& fileName, TSba_VuserInfo& vuser) {
    // A vuser that ran nothing has no file; one that is there and cannot be read whole is reported.
    if (fileName.empty() || !FileExists(fileName)) return;
    // Sums left over from the previous vuser would otherwise be written under this one.
    if (FPointGranularities) FPointGranularities->ResetAll();
    if (!FLogFile) FLogFile = std::make_unique<TSba_LogFile>();
    FLogFile->Open(fileName);
    // A destructor makes the report, so the end of the file is also reported when an exception
    // leaves the loop. It is declared after Open, so a failing Open does not trigger it. After a
    // cancel the file is legitimately unread to its end, and nothing is reported.
    struct TReportEnd {
        TSba_DbLoader6& loader;
        const TSba_LogFile& file;
        ~TReportEnd() {
            if (!ProgressCancelled()) loader.ReportFileEnd(file);
        }
    } reportEnd{*this, *FLogFile};
    while (!FLogFile->Eof()) {
        const TSba_Event* record = FLogFile->ReadEvent(ekAny);
        // Short records come back as nil: skipped.
        if (!record) continue;
        const int kind = record->Kind();
        // The instance counter moves on for these kinds although no row is written, so instance
        // ids may have gaps.
        if (kind != ekTransaction && kind != ekDataPoint) {
            // Other kinds carry no time in slot 1 that this file could use; they write nothing.
            NextEventInstance();
            continue;
        }
        const double t0 = record->GetDouble(1) - FScenarioStart;
        // A time that is not a number passes the comparison with 0, which is why NoMeasurement is
        // asked as well. The test uses the uncut time, before rounding to milliseconds can change
        // which side of a limit it is on.
        if (t0 < 0 || record->NoMeasurement() || AfterTheRun(t0)) {
            RefuseVuserRecord(*record, vuser);
            continue;
        }
        const double t = CutToMilliseconds(t0);
        // Both ends of the filter belong to it: with 10 to 20, records at 10 and at 20 stay. A
        // record outside is dropped without a message and without using an instance id.
        if (FFilterEdge && (t < FFilterStart || t > FFilterEnd)) continue;
        // Both writers put the current FEventCounter in their row, so the counter must move on
        // after them, not before. A data point that returns false wrote nothing, and its id stays
        // free for the next record.
        if (kind == ekTransaction) {
            WriteTransactionRow(*record, vuser, t);
        } else if (!VuserDataPoint(*record, vuser, t)) {
            continue;
        }
        NextEventInstance();
    }
    ReportCutTexts(fileName, FLogFile->CutTexts());
    ReportUnmeasuredRecords(fileName);
    // The last interval of a web point has no later point to close it, so its sum would be lost
    // without this step. It also needs this vuser's ids, hence before the next file.
    FlushWebIntervals(vuser);
}

void TSba_DbLoader6::ReportCutTexts(const std::string& fileName, int count) {
    if (count <= 0) return;
    WriteErrorLog("75015 Text : " + IntToStr(count) + " records of " + fileName + " hold a text longer than " +
                  IntToStr(EveTextCapacity) + " bytes, cut to that length");
}

// Writes the details to the error log and a shorter line to the file problems. With Count 5 and
// First holding 2, 9 and 14, the list reads "2, 9, 14, ..."; the dots show that First does not
// name them all.
void TSba_DbLoader6::ReportNulTexts(const std::string& fileName, const TSba_NulTextRecords& records) {
    if (records.Count <= 0) return;
    std::string which;
    for (const int64_t record : records.First) which += (which.empty() ? "" : ", ") + std::to_string(record);
    if (records.Count > static_cast<int64_t>(records.First.size())) which += ", ...";
    const bool one = records.Count == 1;
    WriteErrorLog("75017 Text : " + std::to_string(records.Count) + (one ? " record of " : " records of ") + fileName +
                  (one ? " holds" : " hold") + " a NUL byte in a text, which no name can keep: refused (" +
                  (one ? "record " : "records ") + which + ")");
    ReportFileProblem(fileName, RefusedRecords(records.Count) + "a text holds a NUL byte, which no name can keep");
}

// The counter is taken and cleared before the test, so the next file starts from zero whatever
// happens here.
void TSba_DbLoader6::ReportUnmeasuredRecords(const std::string& fileName) {
    const int64_t count = FUnmeasuredRecords;
    FUnmeasuredRecords = 0;
    if (count <= 0) return;
    ReportFileProblem(fileName, RefusedRecords(count) +
                                    "a time or value is no measurement (not a finite number, or beyond 1e150 in "
                                    "magnitude)");
}

// Expects a record that ReadVuserEventFile has already turned down, and works out again which of
// the three reasons applied. It writes a log line and no row.
void TSba_DbLoader6::RefuseVuserRecord(const TSba_Event& record, const TSba_VuserInfo& vuser) {
    const char* noMeasurement = record.NoMeasurement();
    const bool finite = !noMeasurement;
    // A measurable record at or after the start can have been refused only for lying past the end
    // of the run. One that is neither late nor unmeasurable came before the start.
    const bool late = finite && record.GetDouble(1) - FScenarioStart >= 0;
    const std::string time = FloatToStr(record.GetDouble(1));
    if (record.Kind() == ekTransaction) {
        WriteErrorLog("75004 Transaction : <" + record.GetString(0) + "> VUser info:" + vuser.GetDescription() +
                      ". End Time: " + time +
                      (late     ? " Transaction end time is after the scenario end time (" + IntToStr(FDuration) + ")"
                       : finite ? " Transaction end time is less than the scenario start time"
                                : " Response: " + FloatToStr(record.GetDouble(2)) +
                                      ". A time of the transaction is " + noMeasurement));
    } else {
        WriteErrorLog("75002 Data Point : " + record.GetString(0) + " Vuser info:" + vuser.GetDescription() +
                      " End Time: " + time +
                      (late     ? ". Data Point time is after the scenario end time (" + IntToStr(FDuration) + ")."
                       : finite ? ". Data Point time is less than the scenario start time."
                                : " Value: " + FloatToStr(record.GetDouble(2)) +
                                      ". Data Point time or value is " + noMeasurement + "."));
    }
    // Early and late records appear just in the error log; unmeasurable ones are also counted for
    // the file problem that ReportUnmeasuredRecords makes.
    if (noMeasurement) CountUnmeasuredRecord();
}

// Event_meter has an additional integer in column 4, so the vuser's ids sit one column further
// right than in FillUserRow: the group is column 5 here and 4 there. That is why this row is
// filled by hand.
void TSba_DbLoader6::WriteTransactionRow(const TSba_Event& record, const TSba_VuserInfo& vuser, double t) {
    const std::string& name = record.GetString(0);
    const int32_t eventId = EventMapId("Transaction", name, -1);
    const double response = record.GetDouble(2);
    TSba_DbFactTable* table = Fact("Event_meter");
    table->SetInt(0, FEventCounter);
    table->SetInt(1, eventId);
    table->SetFloat(2, t);
    table->SetFloat(3, response);
    table->SetInt(4, record.GetInteger(3));
    table->SetInt(5, vuser.GroupId);
    table->SetInt(6, vuser.VuserIdId);
    table->SetInt(7, vuser.HostId);
    table->SetInt(8, vuser.ScriptId);
    table->SetInt(9, FResultId);
    // The two slots cross over: slot 5 goes to column 10 and slot 4 to column 11.
    table->SetFloat(10, record.GetDouble(5));
    table->SetFloat(11, record.GetDouble(4));
    table->SetInt(12, -1);
    WriteMeasurementRow(*table, AggregateFor(FAggTransactions, vuser), FEventAgg, EventMeterAggColumn, response);
    // Runs after the row is handed on, and for aggregated transactions too.
    if (TransactionRowHandler) TransactionRowHandler(table);
    UpdateValueRange(name, eventId, response);
}

// Fills columns 0 to 8, shared by DataPoint_meter and WebEvent_meter. The caller must still call
// WriteMeasurementRow, which deals with the columns from 9 on and writes the row.
void TSba_DbLoader6::FillUserRow(TSba_DbFactTable& table, int32_t eventId, double t, double value,
                                 const TSba_VuserInfo& vuser) {
    table.SetInt(0, FEventCounter);
    table.SetInt(1, eventId);
    table.SetFloat(2, t);
    table.SetFloat(3, value);
    table.SetInt(4, vuser.GroupId);
    table.SetInt(5, vuser.VuserIdId);
    table.SetInt(6, vuser.HostId);
    table.SetInt(7, vuser.ScriptId);
    table.SetInt(8, FResultId);
}

// The definition found for the point's name decides its table and event name. The result tells the
// caller whether to move the instance counter on: false for a point that is held back or still
// being summed, true otherwise.
bool TSba_DbLoader6::VuserDataPoint(const TSba_Event& record, TSba_VuserInfo& vuser, double t) {
    const std::string& name = record.GetString(0);
    const double value = record.GetDouble(2);
    TSba_GeneralDataPoint* set = FDataPointMap ? FDataPointMap->FindSet(name) : nullptr;
    // A point without a definition, or any point when there is no map, is treated as a user's own
    // point: it keeps its raw name and the type "DataPoint".
    if (!set) {
        if (HoldsBackUndefinedPoint(name)) return false;
        const int32_t eventId = EventMapId("DataPoint", name, -1);
        TSba_DbFactTable* table = Fact("DataPoint_meter");
        FillUserRow(*table, eventId, t, value, vuser);
        WriteMeasurementRow(*table, AggregateFor(FAggDataPoints, vuser), FDataPointAgg, UserPointAggColumn, value);
        UpdateValueRange(name, eventId, value);
        return true;
    }
    // One set serves several names and describes the one selected last. Type, title and describe
    // id must be read after this, or they would belong to an earlier point.
    if (set->SelectedName() != name) set->Select(name);
    const std::string& type = set->SelectedType();
    const std::string& title = set->SelectedTitle();
    const int32_t describeId = set->SelectedDescribeId();
    switch (set->Kind()) {
    case dpkNetwork:
    case dpkTimeout:
    case dpkSegment: {
        const bool segment = set->Kind() == dpkSegment;
        const int32_t eventId = EventMapId(type, segment ? title + SegmentNameSuffix : title, describeId);
        TSba_DbFactTable* table = Fact("Monitor_meter");
        // Stays -1 for network and timeout points; a segment gets the event id of the graph it
        // belongs to.
        int32_t related = -1;
        if (segment) {
            const auto* segments = static_cast<const TSba_SegmentNetWorkDataPoint*>(set);
            related = table->GetEventId(segments->SelectedGraphTitle(), "Event_map");
        }
        table->SetInt(0, FEventCounter);
        table->SetInt(1, eventId);
        table->SetFloat(2, t);
        table->SetFloat(3, value);
        // The related event's id goes to column 5, as in the current generation's hop rows.
        table->SetInt(4, -1);
        table->SetInt(5, related);
        table->SetInt(6, FResultId);
        // These rows carry no vuser columns, so the monitor flag decides alone, without the
        // per-vuser decision of AggregateFor.
        WriteMeasurementRow(*table, FAggMonitors, FMonitorAgg, VuserMonitorAggColumn, value);
        // The range is kept under the plain title, without the blanks a segment has in Event_map.
        UpdateValueRange(title, eventId, value);
        return true;
    }
    case dpkWeb: return WebDataPoint(record, *set, vuser);
    case dpkUserDefined: {
        const int32_t eventId = EventMapId(type, title, describeId);
        TSba_DbFactTable* table = Fact("DataPoint_meter");
        FillUserRow(*table, eventId, t, value, vuser);
        // Here the definition itself says whether its points are aggregated, in place of the
        // loader-wide FAggDataPoints.
        WriteMeasurementRow(*table, AggregateFor(set->IsAggregationEfected(), vuser), FDataPointAgg,
                            UserPointAggColumn, value);
        UpdateValueRange(title, eventId, value);
        return true;
    }
    default: return true;
    }
}

// Points with a granularity are summed and give one row per closed interval; the others give a row
// each. Returns false while the interval is still open, so no instance id is used up.
bool TSba_DbLoader6::WebDataPoint(const TSba_Event& record, TSba_GeneralDataPoint& set, TSba_VuserInfo& vuser) {
    const std::string& name = record.GetString(0);
    const std::string& title = set.SelectedTitle();
    TWebPointCache& cache = FWebPoints[title];
    // -1 marks a title not met before. The id and the granularity entry are looked up once and
    // kept, since web points can be very frequent; the cached pointer requires FPointGranularities
    // to outlive the cache entries.
    if (cache.EventId == -1) {
        cache.EventId = EventMapId(set.SelectedType(), title, set.SelectedDescribeId());
        cache.Point = FPointGranularities ? FPointGranularities->FindByName(name) : nullptr;
    }
    double value = record.GetDouble(2);
    double time = record.GetDouble(1);
    if (cache.Point) {
        cache.Point->AddValue(name, time, value);
        if (!cache.Point->Closed) return false;
        // The row describes the interval that just closed, not the point at hand: both value and
        // time are replaced. LastStart is on the same absolute clock as the record, so
        // FScenarioStart is subtracted below in either case.
        value = cache.Point->LastSum;
        time = cache.Point->LastStart;
    }
    TSba_DbFactTable* table = Fact("WebEvent_meter");
    FillUserRow(*table, cache.EventId, CutToMilliseconds(time - FScenarioStart), value, vuser);
    WriteMeasurementRow(*table, AggregateFor(FAggWeb, vuser), FWebAgg, UserPointAggColumn, value);
    UpdateValueRange(title, cache.EventId, value);
    return true;
}

// Writes what each granularity entry still holds once the vuser's file is read. Entries without
// data or without a positive sum give no row.
void TSba_DbLoader6::FlushWebIntervals(TSba_VuserInfo& vuser) {
    if (!FPointGranularities) return;
    for (int32_t i = 0; i < FPointGranularities->Count(); ++i) {
        double sum = 0.0, start = 0.0;
        std::string name;
        bool positive = false;
        if (!FPointGranularities->GetPointData(i, sum, name, start, positive) || !positive) continue;
        TSba_GeneralDataPoint* set = FDataPointMap ? FDataPointMap->FindSet(name) : nullptr;
        if (!set) return;
        if (set->SelectedName() != name) set->Select(name);
        const std::string& title = set->SelectedTitle();
        const int32_t eventId = EventMapId(set->SelectedType(), title, set->SelectedDescribeId());
        TSba_DbFactTable* table = Fact("WebEvent_meter");
        FillUserRow(*table, eventId, start - FScenarioStart, sum, vuser);
        WriteMeasurementRow(*table, AggregateFor(FAggWeb, vuser), FWebAgg, UserPointAggColumn, sum);
        UpdateValueRange(title, eventId, sum);
        // Advanced after the row, as for every other row, so that no two rows share an instance id.
        NextEventInstance();
    }
}

}  // namespace sba
