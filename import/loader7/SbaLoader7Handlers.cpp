// TSba_DbLoader7: the handlers of the reader records for data points, network paths and their
// hops, errors and SQL breakdown information, and the rows they leave for the end of the files.
#include <algorithm>
#include <cmath>

#include "SbaDataPoints.h"
#include "SbaDbLoader7.h"
#include "SbaEvents.h"
#include "SbaRCDimensionData.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Turns reader records into rows of the fact tables and keeps the value ranges of their events. A
// data point is checked against the run's time, resolved by name, and written at once or summed
// per interval in its virtual user; trace routes and hops become monitor rows. Errors are kept in
// FErrors by instance, since their transaction's event id is not known when they arrive, and SQL
// breakdown records just fill handle maps. Event ids and table handles are cached in members
// shared by the handlers. The two flush methods belong after the last record, when no interval or
// transaction can still be completed.
constexpr const char* NonHttpName = "NON_HTTP";
constexpr const char* HitsName = "Hits";
constexpr const char* Http200Name = "HTTP_200";
constexpr const char* ThroughputName = "Throughput";

}  // namespace

// Answers nullptr both for an unknown user and for one that is not a TSba_VuserInfo7, so callers
// need a single test.
TSba_VuserInfo7* TSba_DbLoader7::FindVuser7(const char* group, int32_t vuserId) const {
    return dynamic_cast<TSba_VuserInfo7*>(FindVuser(ReaderText(group), vuserId));
}

// Both edges belong to the filter: with 10 to 20 set, 10 and 20 pass and 20.001 is filtered. A NaN
// is never filtered, because both comparisons are false for it, so handlers need a check of their
// own for such times.
bool TSba_DbLoader7::TimeFiltered(double relative) const {
    return FFilterEdge && (relative < FFilterStart || relative > FFilterEnd);
}

// True means the aggregator has taken the row and the caller must not write it as well; on false
// the caller goes on to complete and write the row itself.
bool TSba_DbLoader7::Aggregate(TSba_DbFactTable* table) {
    if (!FAggObject) return false;
    const int32_t index = FAggObject->GetTableIndex(table->TableName);
    if (index < 0) return false;
    FAggObject->AddRow(index, true);
    return true;
}

// ---- Rows

TSba_DbFactTable* TSba_DbLoader7::FactHandle(TSba_DbFactTable*& handle, const char* name) {
    // The handle is a reference to the member, so the lookup by name happens on first use and
    // later calls skip it.
    if (!handle) handle = Fact(name);
    return handle;
}

// Without a user the four user columns hold -1. The event instance is drawn before the aggregation
// is decided, so an aggregated sample uses up a number too.
void TSba_DbLoader7::WritePointRow(TSba_DbFactTable* table, int32_t eventId, double endTime, double value,
                                   const TSba_VuserInfo* user, bool aggregate) {
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, endTime);
    table->SetFloat(3, value);
    table->SetInt(4, user ? user->GroupId : -1);
    table->SetInt(5, user ? user->VuserIdId : -1);
    table->SetInt(6, user ? user->HostId : -1);
    table->SetInt(7, user ? user->ScriptId : -1);
    table->SetInt(8, FResultId);
    // A user can veto the aggregation through AggregateFor; without a user the flag alone decides.
    // The sample columns from 9 on are filled after this line because they are needed just for a
    // row written on its own.
    if (aggregate && (!user || AggregateFor(true, *user)) && Aggregate(table)) return;
    SetSingleSample(*table, 9, value);
    table->WriteRow(true);
}

// Writes a user-defined point into the table that transactions use as well, so the columns that
// have no meaning for a point get neutral values: 0.0 in 10 and 11, -1 in 4 and 12. Columns 9 to
// 16 are filled only when the row is not aggregated.
void TSba_DbLoader7::WriteUserEventRow(int32_t eventId, double endTime, double value, const TSba_VuserInfo* user,
                                       bool aggregate) {
    TSba_DbFactTable* table = FactHandle(FEventTable, "Event_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, endTime);
    table->SetFloat(3, value);
    table->SetInt(4, -1);
    table->SetInt(5, user ? user->GroupId : -1);
    table->SetInt(6, user ? user->VuserIdId : -1);
    table->SetInt(7, user ? user->HostId : -1);
    table->SetInt(8, user ? user->ScriptId : -1);
    if (aggregate && (!user || AggregateFor(true, *user)) && Aggregate(table)) return;
    table->SetInt(9, FResultId);
    table->SetFloat(10, 0.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, -1);
    SetSingleSample(*table, 13, value);
    table->WriteRow(true);
}

// Monitor rows belong to no virtual user, so FAggMonitors alone decides on aggregation. The father
// in column 5 is -1 for a whole path and comes from the network path state for a hop.
void TSba_DbLoader7::WriteMonitorRow(int32_t eventId, double endTime, double value, int32_t father) {
    TSba_DbFactTable* table = FactHandle(FMonitorTable, "Monitor_meter");
    table->SetInt(0, NextEventInstance());
    table->SetInt(1, eventId);
    table->SetFloat(2, endTime);
    table->SetFloat(3, value);
    table->SetInt(4, -1);
    table->SetInt(5, father);
    table->SetInt(6, FResultId);
    if (FAggMonitors && Aggregate(table)) return;
    SetSingleSample(*table, 7, value);
    table->WriteRow(true);
}

// Copies the cells HandleError kept; the one value learned since is the transaction's event id, -1
// when no transaction claimed the error.
void TSba_DbLoader7::WriteErrorRow(const TErrElementVar& e, int32_t transactionEventId) {
    TSba_DbFactTable* table = FactHandle(FErrorTable, "Error_meter");
    table->SetInt(0, e.Ints[keCounter]);
    table->SetInt(1, e.Ints[keEventId]);
    table->SetFloat(2, e.Floats[keEndTime]);
    table->SetInt(3, e.Ints[keGroupId]);
    table->SetInt(4, e.Ints[keErrorId]);
    table->SetInt(5, e.Ints[keVuserId]);
    table->SetInt(6, e.Ints[keHostId]);
    table->SetInt(7, e.Ints[keScriptId]);
    table->SetInt(8, e.Ints[keResultId]);
    table->SetInt(9, e.Ints[keLine]);
    table->SetFloat(10, e.Floats[keInstance]);
    table->SetInt(11, e.Ints[keActionId]);
    table->SetInt(12, transactionEventId);
    table->SetInt(13, e.Ints[keIteration]);
    if (FAggDecision.ShouldAggregate(FAggErrors, e) && Aggregate(table)) return;
    // An error written on its own stands for exactly one occurrence, hence 1.0 in each of these
    // columns.
    for (int c = 14; c <= 18; ++c) table->SetFloat(c, 1.0);
    table->WriteRow(true);
}

// ---- Data points

int32_t TSba_DbLoader7::HitsEventId(const std::string& type, int32_t value) {
    // Type and value matter only on the call that makes the row; later calls get the cached id
    // whatever they pass.
    if (FHitsEventId < 0) FHitsEventId = EventId(type, HitsName, value);
    return FHitsEventId;
}

int32_t TSba_DbLoader7::WebEventId(const std::string& type, const std::string& display, int32_t value) {
    if (display == Http200Name) {
        // An HTTP_200 sample also extends the range of Hits, and the callers then read
        // FHitsEventId directly. The Hits row must therefore exist before this method returns.
        HitsEventId(type, value);
        if (FHttp200EventId < 0) FHttp200EventId = EventId(type, display, value);
        return FHttp200EventId;
    }
    if (display == ThroughputName) {
        if (FThroughputEventId < 0) FThroughputEventId = EventId(type, display, value);
        return FThroughputEventId;
    }
    if (FHitsEventId < 0) FHitsEventId = EventId(type, display, value);
    return FHitsEventId;
}

bool TSba_DbLoader7::HandleDataPoint(const char* name, int32_t vuserId, double time, double value,
                                     const char* group) {
    // The list of followed names starts empty for each sample and is passed along its chain of
    // links, so one sample's links never block another's.
    std::vector<std::string> followed;
    return HandleDataPointNamed(ReaderText(name), vuserId, time, value, ReaderText(group), followed);
}

TSba_DbLoader7::TPointName& TSba_DbLoader7::ResolvePointName(const std::string& name) {
    // Names without a definition set are cached too, so they are searched only once. The returned
    // reference stays valid while linked points add further names, because an unordered_map does
    // not move its elements when it grows.
    auto [it, added] = FPointNames.try_emplace(name);
    TPointName& point = it->second;
    if (!added) return point;
    point.Set = FDataPointMap ? FDataPointMap->FindSet(name) : nullptr;
    if (!point.Set) return point;
    // The set answers for the name selected last, so its fields are copied right after Select; a
    // later Select on the same set cannot change what this name resolved to.
    point.Set->Select(name);
    point.Kind = point.Set->Kind();
    point.SelectedName = point.Set->SelectedName();
    point.Type = point.Set->SelectedType();
    point.Display = point.Set->SelectedTitle();
    point.DescribeId = point.Set->SelectedDescribeId();
    // Web points have a fixed table and no link, so these fields keep their defaults for them.
    if (point.Kind == dpkUserDefined) {
        point.Link = point.Set->SelectedReplicate();
        point.FactTableCode = point.Set->SelectedFactTableCode();
        point.GranularityMode = point.Set->SelectedGranularityMode();
        point.Aggregated = point.Set->IsAggregationEfected();
    }
    return point;
}

bool TSba_DbLoader7::HandleDataPointNamed(const std::string& sampleName, int32_t vuserId, double time, double value,
                                          const std::string& group, std::vector<std::string>& followed) {
    TSba_VuserInfo7* user = dynamic_cast<TSba_VuserInfo7*>(FindVuser(group, vuserId));
    static const std::string connections = "mic_conn";
    // NON_HTTP samples are counted under the connections point. The replacement is a static string
    // because name is a reference that must outlive this statement.
    const std::string& name = sampleName == NonHttpName ? connections : sampleName;
    TPointName& point = ResolvePointName(name);

    // Comes before the time checks, since a NaN makes their comparisons false and would slip
    // through them.
    if (const char* why = NoMeasurement({time, value})) {
        WriteErrorLog("75002 Data Point : " + name + " Vuser info:" + (user ? user->GetDescription() : std::string()) +
                      " End Time: " + FloatToStr(time) + " Value: " + FloatToStr(value) +
                      ". Data Point time or value is " + why + ".");
        CountUnmeasuredRecord();
        return false;
    }
    double relative = time - FScenarioStart;
    // A sample may lie up to 1 before the start. With a start of 1000, a time of 999.5 gives -0.5
    // and is moved to 0 below, while 998.5 gives -1.5 and is refused with a log entry.
    if (relative < -1) {
        WriteErrorLog("75002 Data Point : " + name + " Vuser info:" + (user ? user->GetDescription() : std::string()) +
                      " End Time: " + FloatToStr(time) + ". Data Point time is less than the scenario start time.");
        return false;
    }
    if (AfterTheRun(relative)) {
        WriteErrorLog("75002 Data Point : " + name + " Vuser info:" + (user ? user->GetDescription() : std::string()) +
                      " End Time: " + FloatToStr(time) + ". Data Point time is after the scenario end time (" +
                      IntToStr(FDuration) + ").");
        return false;
    }
    if (relative < 0) relative = 0;
    // A filtered sample counts as handled: it answers true, with no row and no log entry.
    if (TimeFiltered(relative)) return true;

    // A point without a definition needs a known user, and is otherwise dropped silently. Its name
    // serves as the event name, and the id is kept in the resolved point after the first row.
    if (!point.Set) {
        if (!user) return true;
        if (HoldsBackUndefinedPoint(name)) return false;
        if (point.EventId < 0) point.EventId = EventId("DataPoint", name);
        WritePointRow(FactHandle(FDataPointTable, "DataPoint_meter"), point.EventId, CutToMilliseconds(relative), value, user,
                      FAggDataPoints);
        UpdateRange(name, point.EventId, value);
        return true;
    }
    if (point.Kind != dpkWeb && point.Kind != dpkUserDefined) return true;
    if (!user) return false;
    if (point.Kind == dpkWeb) return HandleWebPoint(point, user, relative, value);
    return HandleUserDefinedPoint(point, name, user, vuserId, group, time, value, followed);
}

// Without aggregation the user's interval sums the samples, and a row appears only when one
// closes. False therefore also means that the sample was added to an interval that is still open.
bool TSba_DbLoader7::HandleWebPoint(TPointName& point, TSba_VuserInfo7* user, double relative, double value) {
    const int32_t eventId = WebEventId(point.Type, point.Display, point.DescribeId);
    double t = relative, v = value;
    if (!FAggregate) {
        if (TSba_PointGranularity* interval = user->GetPointGranularity(point.SelectedName)) {
            interval->AddValue(point.SelectedName, relative, value);
            if (!interval->Closed) return false;
            // The row describes the finished interval, not the current sample: its sum becomes the
            // value and its start the time.
            v = interval->LastSum;
            t = interval->LastStart;
        }
    }
    WritePointRow(FactHandle(FWebTable, "WebEvent_meter"), eventId, CutToMilliseconds(t), v, user, FAggWeb);
    UpdateRange(point.Display, eventId, v);
    if (point.Display == Http200Name) UpdateRange(HitsName, FHitsEventId, v);
    return true;
}

void TSba_DbLoader7::WriteUserDefinedRow(int code, int32_t eventId, double endTime, double value,
                                         const TSba_VuserInfo* user, bool aggregate, const std::string& display,
                                         const std::string& type) {
    // The definition's code picks the table: 0 the user event, 1 the web event, 2 the data point.
    // Another code leaves neither a row nor a range.
    switch (code) {
    case 0: WriteUserEventRow(eventId, endTime, value, user, aggregate); break;
    case 1:
        WritePointRow(FactHandle(FWebTable, "WebEvent_meter"), eventId, endTime, value, user, aggregate);
        // Web points other than Throughput count as hits, so they widen the Hits range as well.
        // The -1 is used only if this call has to make the Hits row.
        if (display != ThroughputName) UpdateRange(HitsName, HitsEventId(type, -1), value);
        break;
    case 2: WritePointRow(FactHandle(FDataPointTable, "DataPoint_meter"), eventId, endTime, value, user, aggregate); break;
    default: return;
    }
    UpdateRange(display, eventId, value);
}

bool TSba_DbLoader7::HandleUserDefinedPoint(TPointName& point, const std::string& name, TSba_VuserInfo7* user,
                                            int32_t vuserId, const std::string& group, double time, double value,
                                            std::vector<std::string>& followed) {
    if (point.EventId < 0) point.EventId = EventId(point.Type, point.Display, point.DescribeId);
    // The time arrives absolute and is made relative here, so that the linked point below can get
    // the original. With a start of 1000 and a time of 1012.5 the row gets 12.5 and the link
    // 1012.5; passing 12.5 on would give -987.5 there and be refused.
    double relative = std::max(0.0, time - FScenarioStart);
    double v = value;
    if (!FAggregate && point.GranularityMode != 0) {
        if (TSba_PointGranularity* interval = user->GetPointGranularity(name)) {
            interval->AddValue(name, relative, value);
            if (!interval->Closed) return false;
            v = interval->LastSum;
            relative = interval->LastStart;
        }
    }
    WriteUserDefinedRow(point.FactTableCode, point.EventId, CutToMilliseconds(relative), v, user, point.Aggregated,
                        point.Display, point.Type);
    // A linked point gets the sample as received; each name is followed once per sample, so links
    // that lead back (A -> B -> A) end.
    if (!point.Link.empty()) {
        // The name is added before the search, so a point linked to itself ends here too.
        followed.push_back(name);
        if (std::find(followed.begin(), followed.end(), point.Link) == followed.end())
            HandleDataPointNamed(std::string(point.Link), vuserId, time, value, group, followed);
    }
    return true;
}

// Samples since the last closed interval exist only in the users' sums until this writes them, so
// it must run after the last data point. With aggregation no sums were kept and there is nothing
// to do.
void TSba_DbLoader7::FlushPointGranularities() {
    if (FAggregate || !FDataPointMap) return;
    for (const auto& info : FVusers) {
        auto* user = dynamic_cast<TSba_VuserInfo7*>(info.get());
        TSba_PointGranularityMap* points = user ? user->PointGranularities() : nullptr;
        if (!points) continue;
        for (int32_t i = 0; i < points->Count(); ++i) {
            double sum = 0, start = 0;
            std::string name;
            bool positive = false;
            // Intervals that give no data or hold nothing positive leave no row.
            if (!points->GetPointData(i, sum, name, start, positive) || !positive) continue;
            TSba_GeneralDataPoint* set = FDataPointMap->FindSet(name);
            if (!set) continue;
            set->Select(name);
            const std::string display = set->SelectedTitle();
            if (set->Kind() == dpkWeb) {
                const int32_t eventId = WebEventId(set->SelectedType(), display, set->SelectedDescribeId());
                WritePointRow(FactHandle(FWebTable, "WebEvent_meter"), eventId, CutToMilliseconds(start), sum, user, FAggWeb);
                UpdateRange(display, eventId, sum);
                if (display == Http200Name) UpdateRange(HitsName, FHitsEventId, sum);
            } else if (set->Kind() == dpkUserDefined) {
                // Asks for the row by type and name, which gives the id already used by the
                // intervals written during the reading.
                const int32_t eventId = EventId(set->SelectedType(), display, set->SelectedDescribeId());
                WriteUserDefinedRow(set->SelectedFactTableCode(), eventId, CutToMilliseconds(start), sum, user,
                                    set->IsAggregationEfected(), display, set->SelectedType());
            }
        }
    }
}

// ---- Network paths

int32_t TSba_DbLoader7::HandleTraceRoute(const char* sourceName, const char* sourceIp, const char* destName,
                                         const char* destIp, int32_t, int32_t, int32_t skip, double, double,
                                         double endTime, int32_t, int32_t value) {
    // Skipped and filtered traces end before the network path state is touched. The later refusals
    // come after it, because their messages need the event name that Path builds.
    if (skip != 0) return -1;
    double relative = endTime - FScenarioStart;
    if (TimeFiltered(relative)) return -1;
    const std::string source = ReaderText(sourceIp);
    const TSba_NetworkRow row =
        FNetworkPath.Path(ReaderText(sourceName), source, ReaderText(destName), ReaderText(destIp), value);
    if (relative < -1) {
        WriteErrorLog("75006 TraceRoute IP: <" + source + "> TrcRoutDestName: " + row.EventName +
                      ". End Time: " + FloatToStr(endTime) +
                      ".Traceroute end time is less than the scenario start time");
        return -1;
    }
    if (AfterTheRun(relative)) {
        // The text separates a late time from one that is no number at all, and only the latter is
        // counted as unmeasured.
        WriteErrorLog("75006 TraceRoute IP: <" + source + "> TrcRoutDestName: " + row.EventName +
                      ". End Time: " + FloatToStr(endTime) +
                      (std::isfinite(endTime) ? ".Traceroute end time is after the scenario end time (" +
                                                    IntToStr(FDuration) + ")"
                                              : ".Traceroute end time is not a finite number"));
        if (!std::isfinite(endTime)) CountUnmeasuredRecord();
        return -1;
    }
    if (relative < 0) relative = 0;
    const int32_t eventId = EventId(row.EventType, row.EventName);
    WriteMonitorRow(eventId, CutToMilliseconds(relative), row.Value, -1);
    UpdateRange(row.EventName, eventId, row.Value);
    if (FValueRanges) FValueRanges->MarkUsed(eventId);
    // The caller gets the path's event id; -1 stands for every trace that left no row.
    return eventId;
}

bool TSba_DbLoader7::HandleNetworkSegment(const char* hopName, const char* hopIp, int32_t, int32_t value,
                                          int32_t skip, int32_t, int32_t, int32_t, int32_t hopIndex, double endTime,
                                          const char*) {
    // The path state is told of a skipped hop too, with its flag, before the method leaves without
    // writing.
    const std::vector<TSba_NetworkRow> rows =
        FNetworkPath.Hop(ReaderText(hopName), ReaderText(hopIp), value, skip != 0, hopIndex);
    if (skip != 0) return false;
    // Hops take neither the time filter nor the start rule; a time that no run holds is refused.
    if (!std::isfinite(endTime) || AfterTheRun(endTime - FScenarioStart)) {
        WriteErrorLog("75006 TraceRoute IP: <" + ReaderText(hopIp) + "> Hop: " + ReaderText(hopName) +
                      ". End Time: " + FloatToStr(endTime) +
                      (std::isfinite(endTime)
                           ? ".Hop end time is after the scenario end time (" + IntToStr(FDuration) + ")"
                           : ".Hop end time is not a finite number"));
        if (!std::isfinite(endTime)) CountUnmeasuredRecord();
        return false;
    }
    // The time is not raised to 0 as it is for data points and traces, so a hop before the start
    // keeps a negative time.
    const double t = CutToMilliseconds(endTime - FScenarioStart);
    // One hop can give several rows; they share the time, and each has its own event, value and
    // father.
    for (const TSba_NetworkRow& row : rows) {
        const int32_t eventId = EventId(row.EventType, row.EventName);
        WriteMonitorRow(eventId, t, row.Value, row.Father);
        if (row.EventType == "subpath" && FValueRanges) FValueRanges->MarkUsed(hopIndex);
        UpdateRange(row.EventName, eventId, row.Value);
    }
    return true;
}

// ---- Errors

bool TSba_DbLoader7::HandleError(const char* messageText, int32_t messageId, int64_t instanceId, double endTime,
                                 int32_t line, const char* action, int32_t iteration, int32_t vuserId,
                                 const char* group, int32_t, int32_t) {
    // A record without text leaves nothing behind and is answered as handled, as is one whose user
    // is unknown, though that one is logged.
    if (!messageText) return true;
    const std::string message = messageText;
    TSba_VuserInfo* user = FindVuser(ReaderText(group), vuserId);
    if (!user) {
        WriteErrorLog("75007 Error : " + message + " in transaction Instance ID: " + std::to_string(instanceId) +
                      ". Vuser not found.");
        return true;
    }
    if (!std::isfinite(endTime)) {
        WriteErrorLog("75008 Error : <" + message + ">  Message ID: " + IntToStr(messageId) +
                      " VUser info:" + user->GetDescription() + ". End Time: " + FloatToStr(endTime) +
                      ". Error end time is not a finite number");
        CountUnmeasuredRecord();
        return false;
    }
    double relative = CutToMilliseconds(endTime - FScenarioStart);
    // The filter comes before the start and end rules, unlike for data points. With a filter of 10
    // to 20, an error at -5 ends here without a log entry.
    if (TimeFiltered(relative)) return true;
    if (relative < -1) {
        WriteErrorLog("75008 Error : <" + message + ">  Message ID: " + IntToStr(messageId) +
                      " VUser info:" + user->GetDescription() + ". End Time: " + FloatToStr(endTime) +
                      ". Error end time is less than the scenario start time");
        return false;
    }
    if (AfterTheRun(relative)) {
        WriteErrorLog("75008 Error : <" + message + ">  Message ID: " + IntToStr(messageId) +
                      " VUser info:" + user->GetDescription() + ". End Time: " + FloatToStr(endTime) +
                      ". Error end time is after the scenario end time (" + IntToStr(FDuration) + ")");
        return false;
    }
    if (relative < 0) relative = 0;
    const std::string cleaned = CleanErrorMessage(message);
    // The event depends on the message id alone, while the text goes into a row of its own, so
    // errors with one id and different texts share an event.
    const std::string eventName = ErrorEventName(messageId);
    const int32_t eventId = EventId("Error", eventName);
    const int32_t errorId = RowId("ErrorMessage", cleaned);
    const int32_t actionId = RowId("ScriptActions", ReaderText(action));

    // Kept under its instance until the transaction handling writes it or moves it to the father;
    // what is still left is written by FlushAllErrors.
    TErrElementVar* e = FErrors.Add(instanceId);
    // The event instance is drawn on arrival, so it follows the order of the records even though
    // the row is written later.
    e->Ints[keCounter] = NextEventInstance();
    e->Ints[keEventId] = eventId;
    e->Ints[keGroupId] = user->GroupId;
    e->Ints[keErrorId] = errorId;
    e->Ints[keVuserId] = user->VuserIdId;
    e->Ints[keHostId] = user->HostId;
    e->Ints[keScriptId] = user->ScriptId;
    e->Ints[keResultId] = FResultId;
    e->Ints[keLine] = line;
    e->Ints[keActionId] = actionId;
    e->Ints[keFather] = -1;
    e->Ints[keIteration] = iteration;
    e->Floats[keEndTime] = relative;
    // A double holds whole numbers exactly up to 2^53, so instance ids within that range keep
    // their value in the float column.
    e->Floats[keInstance] = static_cast<double>(instanceId);
    e->Extra = user->IsStatus3 ? 1 : 0;  // the user's failed flag, for the aggregation decision
    // The message id serves as the value, since an error has no measurement of its own.
    UpdateRange(eventName, eventId, messageId);
    return true;
}

// Must wait until no more transactions can come: a row written here has -1 as its transaction and
// the error is gone from the table. The rows follow the buckets, not the order of arrival.
void TSba_DbLoader7::FlushAllErrors() {
    for (int32_t b = 0; b < FErrors.BucketCount(); ++b)
        for (const auto& e : FErrors.ClearBucket(b)) WriteErrorRow(*e, -1);
}

// ---- SQL breakdown information

bool TSba_DbLoader7::HandleSqlBreakdownInfo(const char* text, int64_t instanceId) {
    const TSba_SqlBreakdownInfo info = ParseSqlBreakdownInfo(ReaderText(text), FBreakdownSettings);
    // A Siebel record ends here, so the Oracle parts are looked at only for the other kinds.
    if (info.Kind == TSba_SqlBreakdownInfo::Siebel) {
        FSiebelBreakdownSeen = true;
        FSiebelLogins.Add(info.SiebelSession, instanceId);
        return false;
    }
    // Tests whether the record carries an index, not what the index is. The padding is independent
    // of it and does not by itself mark the Oracle breakdown as seen.
    if (info.OracleFileInd) {
        FOracleBreakdownSeen = true;
        FOracleFiles.Add(*info.OracleFileInd, instanceId);
    }
    if (info.OraclePadding) FOraclePadding.Add(*info.OraclePadding, instanceId);
    return false;
}

}  // namespace sba
