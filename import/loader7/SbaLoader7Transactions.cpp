// TSba_DbLoader7: transactions, nested transactions, pages and resource downloads. Children arrive
// before their fathers and are kept as breakdown elements; a top-level record writes its whole tree:
// Event_meter rows for transactions, Breakdown_map and Breakdown_meter rows for pages and
// resources, MsrsTreePath rows linking them, and the errors kept under each transaction.
#include <algorithm>
#include <cmath>

#include "SbaDbLoader7.h"
#include "SbaEvents.h"
#include "SbaRCDimensionData.h"
#include "SysUtils.h"
#include "VUserTransMap.h"

namespace sba {
namespace {

// Values of the biKind slot. HandleWebBreakdown stores 2 in its elements; 5 arrives as the
// recordKind of a transaction that is also a page, and it leads to a Breakdown_meter row besides
// the Event_meter row when the stored status is 1 and a page name is known.
constexpr int32_t KindPage = 2;
constexpr int32_t KindOwnPage = 5;
constexpr const char* LoginSync = "LoginSQLSync";
constexpr const char* OraSetTrace = "_ora_set_sql_trace";
constexpr const char* OraUnlimited = "_ora_set_file_unlimited";
constexpr const char* OraSyncPoint = "_ora_sync_point";

// Instance ids are 64 bits wide; the father table keeps them as (low, high) halves.
TChildPair Split(int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    return {static_cast<int32_t>(static_cast<uint32_t>(u)), static_cast<int32_t>(static_cast<uint32_t>(u >> 32))};
}
// Inverse of Split. The low half is widened through uint32_t: id 2147483648 is kept as low
// -2147483648 and high 0, and a direct widening would fill the upper 32 bits with ones and yield
// another id.
int64_t Join(const TChildPair& p) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.second)) << 32) |
                                static_cast<uint32_t>(p.first));
}

// True for names with any four-character prefix followed by "concurrent_end", such as
// "web_concurrent_end" with its 18 characters. The length test comes first because compare throws
// when its start lies beyond the end of the text.
bool IsConcurrentGroup(const std::string& name) {
    return name.size() > 17 && name.compare(4, 14, "concurrent_end") == 0;
}

// The type of a download by its content type, or by its name without one.
std::string DownloadType(const char* contentType, const std::string& name) {
    // The part before the last slash, with a capital first letter, is the type: "image/gif" gives
    // "Image". A content type without a slash gives "Text", and "N/A" ends up as "N" and so as
    // "Resource". A nil pointer is treated like an empty content type.
    const std::string content = contentType ? contentType : "";
    if (content.empty()) {
        if (IsConcurrentGroup(name)) return name.compare(0, 4, "web_") == 0 ? "Page" : "Resource";
        return "Resource";
    }
    const size_t slash = content.rfind('/');
    if (slash == std::string::npos) return "Text";
    std::string type = content.substr(0, slash);
    if (!type.empty() && type[0] >= 'a' && type[0] <= 'z') type[0] = static_cast<char>(type[0] - 'a' + 'A');
    if (type == "N") return "Resource";
    return type;
}

// The text test also catches a father that AttachToFather made as "Transaction" before its own
// record filled in the kind.
bool TransactionLike(const THashElementVar& e) {
    const int32_t kind = e.Ints[biKind];
    return kind == 1 || kind == 3 || kind == 4 || kind == 5 || e.Text == "Transaction";
}

// The record's components in the column order of Breakdown_meter.
TDoubleArray ColumnOrder(const double (&c)[11]) {
    // Callback order: DNS, Connection, Server, Network, FTP, Receive, Size, First Buffer, SSL, Error, Client.
    return {c[0], c[1], c[3], c[2], c[7], c[5], c[8], c[4], c[6], c[9], c[10]};
}

}  // namespace

// ---- Rows and ids

int32_t TSba_DbLoader7::BreakdownMapId(const std::string& type, const std::string& shortName,
                                       const std::string& fullName) {
    // The table is looked up at the first call and the pointer kept. The id that WriteRow returns
    // is what Breakdown_meter rows and tree paths refer to.
    if (!FBreakdownMap) FBreakdownMap = Secondary("Breakdown_map");
    TSba_DbSecondaryTable* map = FBreakdownMap;
    map->SetString(1, type);
    map->SetString(2, shortName);
    map->SetString(3, fullName);
    map->SetInt(4, -1);
    return map->WriteRow(false);
}

// Adds one node below a parent path and returns its id; parent -1 makes a root. Kind 0 goes with
// an Event_map id as the node and kind 1 with a Breakdown_map id, so the two id ranges must not be
// mixed.
int32_t TSba_DbLoader7::TreePath(int32_t parent, int32_t kind, int32_t node) {
    if (!FTreePaths) FTreePaths = Secondary("MsrsTreePath");
    TSba_DbSecondaryTable* table = FTreePaths;
    table->SetInt(1, parent);
    table->SetInt(2, kind);
    table->SetInt(3, node);
    return table->WriteRow(false);
}

// Writes one page or resource from its kept element. Only the ids, the path and the father column
// come from the caller, since they are settled when the tree is written; fatherColumn is the
// father's instance id, or -1 for a top-level record.
void TSba_DbLoader7::WriteBreakdownRow(const THashElementVar& e, int64_t instanceId, int32_t mapId,
                                       int32_t treePathId, double fatherColumn) {
    TSba_DbFactTable* table = FactHandle(FBreakdownTable, "Breakdown_meter");
    table->SetFloat(0, static_cast<double>(instanceId));
    table->SetInt(1, mapId);
    table->SetFloat(2, e.Floats[bfEndTime]);
    table->SetFloat(3, e.Floats[bfValue]);
    table->SetInt(4, 1);
    table->SetInt(5, treePathId);
    table->SetInt(6, e.Ints[biGroupId]);
    table->SetInt(7, e.Ints[biVuserId]);
    table->SetInt(8, e.Ints[biHostId]);
    table->SetInt(9, e.Ints[biScriptId]);
    table->SetInt(10, -1);
    table->SetInt(11, e.Ints[biResultId]);
    table->SetFloat(12, e.Floats[bfThink]);
    table->SetFloat(13, e.Floats[bfWasted]);
    table->SetFloat(14, fatherColumn);
    TBreakdownValues values{};
    // Components the element lacks are written as 0. The same values feed the ranges, so the row
    // and its minimum and maximum agree. They start at column 15 and the six codes at column 26.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = i < e.Sums.size() ? e.Sums[i] : 0.0;
    for (size_t i = 0; i < values.size(); ++i) table->SetFloat(static_cast<int>(15 + i), values[i]);
    FBreakdownRanges.UpdateMinMax(values);
    for (int i = 0; i < 6; ++i) table->SetInt(26 + i, e.Codes[i]);
    table->WriteRow(true);
}

void TSba_DbLoader7::WriteTransactionRow(int32_t eventInstance, int32_t eventId, double endTime, double value,
                                         int32_t status, int32_t groupId, int32_t vuserId, int32_t hostId,
                                         int32_t scriptId, int32_t resultId, double think, double wasted,
                                         int32_t treePathId, bool aggregate, bool hook) {
    TSba_DbFactTable* table = FactHandle(FEventTable, "Event_meter");
    table->SetInt(0, eventInstance);
    table->SetInt(1, eventId);
    table->SetFloat(2, endTime);
    table->SetFloat(3, value);
    table->SetInt(4, status);
    table->SetInt(5, groupId);
    table->SetInt(6, vuserId);
    table->SetInt(7, hostId);
    table->SetInt(8, scriptId);
    table->SetInt(9, resultId);
    table->SetFloat(10, think);
    table->SetFloat(11, wasted);
    table->SetInt(12, treePathId);
    SetSingleSample(*table, 13, value);
    // The handler sees the filled row before it is either aggregated or written. When Aggregate
    // takes the row, no single row is written for it.
    if (hook && TransactionHookSet && TransactionRowHandler) TransactionRowHandler(table);
    if (aggregate && Aggregate(table)) return;
    table->WriteRow(true);
}

// ---- Errors kept under transactions

void TSba_DbLoader7::FlushErrorsOf(int32_t eventId, int64_t instanceId) {
    // Errors wait under the instance id because their event id is known only once the transaction
    // itself has been entered in Event_map. The loop writes and removes them one at a time until
    // none is found.
    while (TErrElementVar* error = FErrors.Find(instanceId)) {
        WriteErrorRow(*error, eventId);
        FErrors.Remove(instanceId);
    }
}

// A download has no event id of its own, so its errors climb to the father until a transaction
// flushes them. Without the test for equal ids the loop would never end, as each error removed
// would have been added again under the same key.
void TSba_DbLoader7::MoveErrorsToFather(int64_t fatherId, int64_t instanceId) {
    if (fatherId == 0 || fatherId == instanceId) return;
    while (TErrElementVar* error = FErrors.Find(instanceId)) {
        TErrElementVar* moved = FErrors.Add(fatherId);
        moved->CopyFrom(*error);
        moved->Extra = error->Extra;
        FErrors.Remove(instanceId);
    }
}

// ---- Common preparation

void TSba_DbLoader7::SiebelLoginSync(TSba_VuserInfo& user, int64_t instanceId, double startTime, double endTime) {
    // Each login appends four texts to its session: group, user id, start and end. Readers of the
    // list must step through it in fours. Nothing is recorded when no session text is stored for
    // this instance.
    if (!FSiebelBreakdownSeen || !FBreakdownSettings.SiebelEnable) return;
    const std::string session = FSiebelLogins.GetText(instanceId);
    if (session.empty()) return;
    // The Siebel statements are matched through the user's transaction map.
    user.CreateTransMap();
    std::vector<std::string>& four = FSiebelSessions[session];
    four.insert(four.end(), {user.Group, IntToStr(user.Id), FloatToDotText(startTime), FloatToDotText(endTime)});
}

// Returns true when the name is one of the three Oracle helper names and the record has been used
// up here; PrepareRecord then stops, so no page element or row comes of it. False lets the record
// go on as an ordinary download.
bool TSba_DbLoader7::OracleSync(TSba_VuserInfo& user, const std::string& name, int64_t instanceId,
                                double startTime, double endTime) {
    if (!FOracleBreakdownSeen || !FBreakdownSettings.OracleEnabled) return false;
    if (name != OraSetTrace && name != OraUnlimited && name != OraSyncPoint) return false;
    user.CreateTransMap();
    if (name == OraSyncPoint) {
        user.TransMap->AddSyncTrans(instanceId, startTime, endTime);
        return true;
    }
    // Only the trace record carries a trace file and a padding. The file gets the same group of
    // four texts as a Siebel session; afterwards this record is added as an interval, just like
    // the unlimited one.
    if (name == OraSetTrace) {
        const std::string file = FOracleFiles.GetText(instanceId);
        if (!file.empty()) {
            std::vector<std::string>& four = FOracleSessions[file];
            four.insert(four.end(),
                        {user.Group, IntToStr(user.Id), FloatToDotText(startTime), FloatToDotText(endTime)});
        }
        const std::string padding = FOraclePadding.GetText(instanceId);
        if (!padding.empty()) user.TransMap->SetProperty("wasted_time_padding", padding);
    }
    user.TransMap->AddInterval(name, startTime, endTime);
    return true;
}

// Checks a record and fills rec for both handlers. On true, rec holds the user, value, relative
// end and user index. On false the caller must stop and return answer: false for a rejected
// record, true for one that was left out or used up on purpose.
bool TSba_DbLoader7::PrepareRecord(bool page, const std::string& name, int64_t instanceId, int64_t,
                                   double startTime, double endTime, double wastedTime, const char* noMeasurement,
                                   int32_t vuserId,
                                   const std::string& group, TBreakdownRecord& rec, bool& answer) {
    rec.User = dynamic_cast<TSba_VuserInfo7*>(FindVuser(group, vuserId));
    // Made only for an error: most records have none.
    auto head = [&] { return "Transaction : <" + name + "> InstanceID: " + std::to_string(instanceId); };
    // This test has to stay first, because the error texts further down call GetDescription on the
    // user.
    if (!rec.User) {
        WriteErrorLog("75003 " + head() + ". Vuser not found");
        answer = false;
        return false;
    }
    if (noMeasurement) {
        WriteErrorLog("75004 " + head() + " VUser info:" + rec.User->GetDescription() + ". End Time: " +
                      FloatToStr(endTime) + " Start Time: " + FloatToStr(startTime) + " Wasted Time: " +
                      FloatToStr(wastedTime) + " A time or a value of the transaction is " + noMeasurement);
        CountUnmeasuredRecord();
        answer = false;
        return false;
    }
    // Both times lie inside the run: a start long before the scenario would make a response time
    // that no run holds.
    const double relativeStart = startTime - FScenarioStart;
    if (AfterTheRun(endTime - FScenarioStart) || AfterTheRun(relativeStart) ||
        relativeStart < -LateRecordAllowance) {
        WriteErrorLog("75004 " + head() + " VUser info:" + rec.User->GetDescription() + ". End Time: " +
                      FloatToStr(endTime) + " Start Time: " + FloatToStr(startTime) +
                      " A time of the transaction lies outside the scenario (" + IntToStr(FDuration) + ")");
        answer = false;
        return false;
    }
    // For a transaction the login is noted before the time filter, so a filtered one still counts
    // for matching sessions. For a page it happens after the filter, and only under the login
    // name.
    if (!page) SiebelLoginSync(*rec.User, instanceId, startTime, endTime);
    // Wasted time is taken out but think time stays in. With start 100, end 103.5 and wasted time
    // 0.5 the value is 3.
    rec.Value = endTime - startTime - wastedTime;
    rec.Relative = endTime - FScenarioStart;
    // A filtered record is dropped only if no children wait for it. With children it goes on, so
    // that they are still written or passed to its father instead of staying behind.
    if (TimeFiltered(rec.Relative) && !FFathers.Find(instanceId)) {
        answer = true;
        return false;
    }
    if ((page || !FFilterEdge) && rec.Relative < -1) {
        WriteErrorLog("75004 " + head() + " VUser info:" + rec.User->GetDescription() + ". End Time: " +
                      FloatToStr(endTime) + " Transaction end time is less than the scenario start time");
        answer = false;
        return false;
    }
    // An end slightly before the scenario start counts as its start: -0.4 becomes 0. The value was
    // computed earlier from the real times and does not change.
    if (rec.Relative < 0) rec.Relative = 0;
    if (page) {
        if (name == LoginSync && FSiebelBreakdownSeen && FBreakdownSettings.SiebelEnable) {
            SiebelLoginSync(*rec.User, instanceId, startTime, endTime);
            answer = true;
            return false;
        }
        if (OracleSync(*rec.User, name, instanceId, startTime, endTime)) {
            answer = true;
            return false;
        }
    }
    rec.VuserIndex = VuserIndexOf(group, vuserId);
    return true;
}

// Sets five fields and leaves the rest of FContext alone. Top-level callers therefore assign an
// empty context first, so that no click or user index of the previous tree remains.
void TSba_DbLoader7::SetTransactionContext(const std::string& name, int32_t treePathId, double endTime, double value,
                                           bool passed) {
    FContext.Name = name;
    FContext.TreePathId = treePathId;
    FContext.EndTime = endTime;
    FContext.Value = value;
    FContext.TopPassed = passed;
}

// Links a child to a father whose own record has usually not arrived. The father's element is made
// or updated here: a page or transaction child makes it a "Transaction", while a resource child
// makes it a "Page" and hands over its components. The father's current flag is passed back in, so
// the child's flag is not put in its place.
void TSba_DbLoader7::AttachToFather(THashElementVar& e, int64_t fatherId, int64_t instanceId) {
    bool isNew = false;
    THashElementVar* father = FElements.Find(fatherId);
    const uint8_t flag = father ? father->Flag : 0;
    if (e.Text == "Page" || e.Text == "Transaction") {
        father = FElements.Add({}, "Transaction", flag, fatherId, isNew);
    } else {
        TDoubleArray sums = e.Sums;
        sums.resize(THashElementVar::SumCount, 0.0);
        father = FElements.Add(sums, "Page", flag, fatherId, isNew);
    }
    // The main URL gives the father page its name. HandleWebBreakdown and HandleTransaction later
    // take Text2 and Text3 from the father's element, so the child's Text3 must be set before this
    // call.
    if (e.Flag != 0) {
        father->Text2 = e.Text2 + TBDURLHandler::MainURLSuffix;
        father->Text3 = e.Text3;
    }
    // WriteBreakdownChildren finds the child through this entry; without it the child's element
    // would stay in FElements until ClearBreakdownTable.
    FFathers.Add(fatherId, Split(instanceId));
}

// ---- Page and resource downloads

bool TSba_DbLoader7::HandleWebBreakdown(double startTime, double endTime, const char* nameText, int64_t instanceId,
                                        int64_t fatherId, double thinkTime, double wastedTime, int32_t vuserId,
                                        const char* groupText, const double (&components)[11], int16_t mainUrl,
                                        const char* contentType, const int32_t (&ints)[6],
                                        const char* referenceName, int32_t sarmClickId) {
    // Takes one download. With a father it is only kept as an element; without one, its whole tree
    // is written at once and removed from memory.
    if (!FBreakdownSettings.CollectWPB) return false;
    std::string name = ReaderText(nameText);
    const std::string group = ReaderText(groupText);
    // The replacement comes before PrepareRecord, so checks, error texts and map rows all use the
    // name that FRenames returns.
    if (FBreakdownSettings.LURL && referenceName) {
        const std::string reference = referenceName;
        if (reference != name) name = FRenames.AddOrGet(reference, name);
    }
    TBreakdownRecord rec;
    bool answer = true;
    const char* noMeasurement = NoMeasurement({startTime, endTime, wastedTime, thinkTime});
    // The first missing measurement found is kept for the error text; one bad component is enough
    // to reject the record.
    for (const double component : components)
        if (!noMeasurement) noMeasurement = NoMeasurement(component);
    if (!PrepareRecord(true, name, instanceId, fatherId, startTime, endTime, wastedTime, noMeasurement, vuserId, group,
                       rec, answer))
        return answer;

    const std::string type = DownloadType(contentType, name);
    const bool concurrentGroup = (!contentType || !*contentType) && IsConcurrentGroup(name) &&
                                 name.compare(0, 4, "web_") == 0;
    bool isNew = false;
    // The element may already exist, made by children that came earlier. isNew then is false,
    // which the top-level branch below relies on.
    THashElementVar* e = FElements.Add(ColumnOrder(components), type, mainUrl != 0 ? 1 : 0, instanceId, isNew);
    e->MergeStatus(0);

    std::string shortName, fullName;
    if (concurrentGroup) {
        shortName = name;
        fullName = "concurrent group";
        e->Text2 = shortName;
        e->Text3 = fullName;
    } else if (!e->Text2.empty()) {
        // A main URL child has already named this page, and that name goes before the record's
        // own.
        shortName = e->Text2;
        fullName = e->Text3;
    } else {
        shortName = FUrls.ShortName(name);
        fullName = name;
        e->Text2 = shortName;
    }
    const int32_t mapId = BreakdownMapId(e->Text, shortName, fullName);
    MoveErrorsToFather(fatherId, instanceId);
    const double end = CutToMilliseconds(rec.Relative);
    const TSba_VuserInfo7& user = *rec.User;

    e->Floats[bfInstance] = static_cast<double>(instanceId);
    e->Floats[bfEndTime] = end;
    e->Floats[bfValue] = rec.Value;
    e->Floats[bfThink] = thinkTime;
    e->Floats[bfWasted] = wastedTime;
    e->Ints[biGroupId] = user.GroupId;
    e->Ints[biVuserId] = user.VuserIdId;
    e->Ints[biHostId] = user.HostId;
    e->Ints[biScriptId] = user.ScriptId;
    e->Ints[biResultId] = FResultId;
    e->Ints[biKind] = KindPage;
    std::copy(std::begin(ints), std::end(ints), std::begin(e->Codes));

    if (fatherId == 0) {
        // A new element means that no child has been attached, so the record gets no tree path.
        // Otherwise the page becomes a root and its children hang below it.
        const int32_t path = isNew ? -1 : TreePath(-1, 1, mapId);
        e->Ints[biBreakdownPath] = path;
        FContext = TSba_TransactionContext{};
        SetTransactionContext(name, path, end, rec.Value, true);
        // BeginTree must come before WriteBreakdownChildren, which relies on the written set and
        // depth it resets. The page's own row follows its children, and the element is removed
        // last because the row is read from it.
        BeginTree(instanceId);
        WriteBreakdownChildren(mapId, path, instanceId, 1);
        WriteBreakdownRow(*e, instanceId, mapId, path, -1.0);
        FFathers.Remove(instanceId);
        FElements.Remove(instanceId);
        return true;
    }
    // These fields are what WriteBreakdownChildren needs later, when the record is gone: status 1
    // and a map id of 0 or more let the page row be written.
    e->Text4 = shortName;
    e->Ids[bdMapId] = mapId;
    e->Status = 1;
    e->Text3 = name;
    e->Ints[biFailedVuser] = user.IsStatus3 ? 1 : 0;
    e->Ints[biClickId] = sarmClickId;
    e->Ints[biVuserIndex] = rec.VuserIndex;
    AttachToFather(*e, fatherId, instanceId);
    return true;
}

// ---- Transactions

bool TSba_DbLoader7::HandleTransaction(double startTime, double endTime, const char* nameText, int64_t instanceId,
                                       int64_t fatherId, double thinkTime, double wastedTime, int32_t status,
                                       int32_t vuserId, const char* groupText, int16_t recordKind) {
    // Takes one transaction. Without a father it writes the whole tree and its own row; with one
    // it keeps everything for the father's turn. A record rejected early uses up no event instance
    // number.
    const std::string name = ReaderText(nameText);
    const std::string group = ReaderText(groupText);
    TBreakdownRecord rec;
    bool answer = true;
    if (!PrepareRecord(false, name, instanceId, fatherId, startTime, endTime, wastedTime,
                       NoMeasurement({startTime, endTime, wastedTime, thinkTime}), vuserId, group, rec, answer))
        return answer;
    TSba_VuserInfo7& user = *rec.User;
    double value = rec.Value;
    // The value includes think time and so must not be smaller. A gap of up to 0.001 passes as
    // rounding: value 1.9995 with think time 2 becomes 2, while 1.99 is logged and refused.
    if (value - thinkTime < 0) {
        if (value - thinkTime < -0.001) {
            WriteErrorLog("75005 Transaction : <" + name + "> InstanceID: " + std::to_string(instanceId) +
                          " VUser info:" + user.GetDescription() + " - Negative response time : R:" +
                          FloatToStr(endTime - startTime) + " T:" + FloatToStr(thinkTime) +
                          " W:" + FloatToStr(wastedTime));
            return false;
        }
        value = thinkTime;
    }
    // Status 0 is stored as 1, 1 as 0 and 3 as 2; other values are stored as 1. Stored 1 is what
    // the tree code tests for before it gives a record a path or a page row.
    const int32_t stored = status == 0 ? 1 : status == 1 ? 0 : status == 3 ? 2 : 1;
    int32_t kind = recordKind;
    THashElementVar* e = FElements.Find(instanceId);

    bool ownPage = false;
    std::string pageName, pageFull;
    int32_t mapId = -1;
    // A transaction can be its own page only if an element exists to carry the page data. Without
    // one it is handled as kind 1.
    if (kind == KindOwnPage && stored == 1) {
        if (!e) {
            kind = 1;
        } else {
            if (name.size() > 17 && name.compare(0, 18, "web_concurrent_end") == 0) {
                e->Text = "Page";
                pageName = name;
                pageFull = "concurrent group";
            } else {
                pageName = e->Text2;
                pageFull = e->Text3;
            }
            // Without a page name ownPage stays false, and the record takes the plain transaction
            // branches below.
            if (!pageName.empty()) {
                mapId = BreakdownMapId(e->Text, pageName, pageFull);
                ownPage = true;
            } else {
                e->Ids[bdMapId] = NotWritten;
                WriteErrorLog("75013 - Web Page Breakdown - resources without a page. Transaction Instance Id - " +
                              std::to_string(instanceId));
            }
        }
    }

    if (!FEventMap) FEventMap = Secondary("Event_map");
    TSba_DbSecondaryTable* events = FEventMap;
    events->SetString(1, "Transaction");
    events->SetString(2, name);
    events->SetInt(3, -1);
    const int32_t eventId = events->GetOrAddIdCleaned(-1, true);
    // This is the first point where the event id is known, so the errors collected from the
    // downloads below can be written now.
    FlushErrorsOf(eventId, instanceId);
    // Only a top-level transaction with stored status 1 gets its path here. A child waits until
    // its father's path is known, and others keep -1.
    const int32_t transactionPath = fatherId == 0 && stored == 1 ? TreePath(-1, 0, eventId) : -1;
    const double end = CutToMilliseconds(rec.Relative);
    const bool hasMap = static_cast<bool>(user.TransMap);
    // The number is taken now and advanced once at the end. A child keeps it in its element, so
    // its row carries the number of its arrival although it is written later.
    const int32_t counter = FEventCounter;

    // Copies into the element what is needed after this call returns. Absolute times and the user
    // index are filled only for a user with a transaction map, which is where they are used for
    // transactions.
    auto fillFromRecord = [&](THashElementVar& el) {
        el.Floats[bfInstance] = static_cast<double>(instanceId);
        el.Floats[bfEndTime] = end;
        el.Floats[bfValue] = value;
        el.Floats[bfThink] = thinkTime;
        el.Floats[bfWasted] = wastedTime;
        el.Ints[biGroupId] = user.GroupId;
        el.Ints[biVuserId] = user.VuserIdId;
        el.Ints[biHostId] = user.HostId;
        el.Ints[biScriptId] = user.ScriptId;
        el.Ints[biResultId] = FResultId;
        el.Ints[biKind] = kind;
        el.Ints[biFailedVuser] = user.IsStatus3 ? 1 : 0;
        el.Status = static_cast<uint16_t>(stored);
        if (hasMap) {
            el.Floats[bfAbsStart] = startTime;
            el.Floats[bfAbsEnd] = endTime;
            el.Ints[biVuserIndex] = rec.VuserIndex;
        }
    };

    if (ownPage && fatherId == 0) {
        // The page hangs below the transaction and the children below the page. If the transaction
        // path is 7, the page path is made with parent 7, and the children get the page path as
        // theirs.
        const int32_t pagePath = TreePath(transactionPath, 1, mapId);
        e->Ints[biBreakdownPath] = pagePath;
        FContext = TSba_TransactionContext{};
        SetTransactionContext(name, transactionPath, end, value, true);
        fillFromRecord(*e);
        BeginTree(instanceId);
        WriteBreakdownChildren(mapId, pagePath, instanceId, stored);
        WriteBreakdownRow(*e, instanceId, mapId, pagePath, -1.0);
        FFathers.Remove(instanceId);
    } else if (ownPage) {
        fillFromRecord(*e);
        e->Ids[bdMapId] = mapId;
        e->Text4 = name + " -> " + pageName;
        e->Text3 = name;
        AttachToFather(*e, fatherId, instanceId);
    }

    if (fatherId == 0) {
        // A transaction that did not end with status 1 passes NotWritten, which marks its direct
        // children so that they get no map id. Nested transactions still get their rows, without a
        // path.
        const int32_t childId = stored == 1 ? eventId : NotWritten;
        if (!ownPage) {
            FContext = TSba_TransactionContext{};
            SetTransactionContext(name, transactionPath, end, value, stored == 1);
            BeginTree(instanceId);
            WriteBreakdownChildren(childId, transactionPath, instanceId, stored);
        }
        WriteTransactionRow(counter, eventId, end, value, stored, user.GroupId, user.VuserIdId, user.HostId,
                            user.ScriptId, FResultId, thinkTime, wastedTime, transactionPath,
                            FAggDecision.ShouldAggregate(FAggTransactions, user), true);
        if (hasMap) user.TransMap->AddTransaction(eventId, transactionPath, 0, startTime, endTime, name, instanceId);
        UpdateRange(name, eventId, value);
        FFathers.Remove(instanceId);
        FElements.Remove(instanceId);
    } else {
        // AttachToFather has already added the link for an own page; a second entry would list the
        // child twice and be reported as a cycle.
        if (!ownPage) FFathers.Add(fatherId, Split(instanceId));
        bool isNew = false;
        if (!e) e = FElements.Add({}, "", 0, instanceId, isNew);
        e->Ints[biEventInstance] = counter;
        e->Ids[bdEventId] = eventId;
        e->Floats[bfInstance] = static_cast<double>(instanceId);
        UpdateRange(name, eventId, value);
        if (!ownPage) {
            fillFromRecord(*e);
            e->Ints[biTransactionPath] = -1;
            e->Text3 = name;
            e->Text4 = name;
        }
    }
    NextEventInstance();
    return true;
}

// ---- Writing a tree

void TSba_DbLoader7::BeginTree(int64_t instanceId) {
    // Call once before each top-level WriteBreakdownChildren. The root goes into the written set
    // at once, so a descendant that names it as a child is caught. Clearing the two flags allows
    // one cycle message and one depth message per tree.
    FTreeRoot = instanceId;
    FTreeWritten.clear();
    FTreeWritten.insert(instanceId);
    FTreeDepth = 0;
    FTreeCycleReported = FTreeDepthReported = false;
}

// Writes everything below fatherId, depth first, and tells whether a page row was written. The
// parameter level is the father's stored status, not a depth: 1 lets children have paths. The
// depth is counted in FTreeDepth. The father's own element and row are left to the caller.
bool TSba_DbLoader7::WriteBreakdownChildren(int32_t id, int32_t treePathId, int64_t fatherId, int32_t level) {
    const TFatherIDVar* list = FFathers.Find(fatherId);
    if (!list) return false;
    // Trees of real runs are shallow: a deeper chain comes from a damaged file and is cut there.
    if (FTreeDepth >= MaxTreeDepth) {
        if (!FTreeDepthReported) {
            WriteErrorLog("Breakdown tree of transaction instance " + std::to_string(FTreeRoot) + " is deeper than " +
                          std::to_string(MaxTreeDepth) + " levels; the levels below are not written.");
            FTreeDepthReported = true;
        }
        return false;
    }
    ++FTreeDepth;
    // The list is copied because the recursion removes entries from FFathers while this loop is
    // running.
    const std::vector<TChildPair> children = list->Children;
    std::vector<int64_t> written;
    bool wrotePage = false;
    for (const TChildPair& pair : children) {
        const int64_t childId = Join(pair);
        // insert fails for an instance already met in this tree. It is skipped and not noted in
        // written, so this level does not remove an element that an outer level may still be
        // using.
        if (!FTreeWritten.insert(childId).second) {
            if (!FTreeCycleReported) {
                WriteErrorLog("Breakdown tree of transaction instance " + std::to_string(FTreeRoot) +
                              ": instance " + std::to_string(childId) +
                              " is its own ancestor; it is written once.");
                FTreeCycleReported = true;
            }
            continue;
        }
        written.push_back(childId);
        THashElementVar* c = FElements.Find(childId);
        if (!c) continue;
        const int32_t kind = c->Ints[biKind];
        const bool transactionLike = TransactionLike(*c);
        // Each nested transaction replaces the context, so clicks of the pages below it are
        // registered under its name, end and value. TopPassed needs status 1 for both the child
        // and its father.
        if (transactionLike) {
            FContext.Name = c->Text3;
            FContext.EndTime = c->Floats[bfEndTime];
            FContext.Value = c->Floats[bfValue];
            FContext.TopPassed = c->Status == 1 && level == 1;
        }
        // The id tested here is the one the father passed down, so a father that is not written
        // keeps its children from getting page rows.
        if (c->Status != 1 || id == NotWritten) c->Ids[bdMapId] = NotWritten;
        if (kind != KindPage) {
            // The path can be made only now that the father's path is known. It stays -1 unless
            // child and father both have status 1.
            c->Ints[biTransactionPath] =
                c->Status == 1 && level == 1 ? TreePath(treePathId, 0, c->Ids[bdEventId]) : -1;
            if (transactionLike) FContext.TreePathId = c->Ints[biTransactionPath];
        }
        const bool page = (kind == KindPage || kind == KindOwnPage) && c->Status == 1 && c->Ids[bdMapId] >= 0;
        if (page) {
            // An own page hangs below its own transaction path, a plain download below the
            // father's path. With no valid parent no path row is made and -2 is stored instead.
            const int32_t parent =
                kind == KindOwnPage && c->Ints[biTransactionPath] >= 0 ? c->Ints[biTransactionPath] : treePathId;
            c->Ints[biBreakdownPath] = parent < 0 ? -2 : TreePath(parent, 1, c->Ids[bdMapId]);
            if (c->Ints[biClickId] > 0 && FBreakdownSettings.SarmEnabled && FContext.TopPassed) {
                FContext.VuserIndex = c->Ints[biVuserIndex];
                RegisterSarmClick(FContext, c->Ints[biClickId],
                                  c->Text2.empty() ? FUrls.ShortName(c->Text3) : c->Text2, c->Text3,
                                  c->Floats[bfValue]);
            }
        }
        // The children see the map id, or the event id while the map id is still -1. Their parent
        // path is the page path if there is one, otherwise the transaction path.
        const int32_t childMapId = c->Ids[bdMapId] != -1 ? c->Ids[bdMapId] : c->Ids[bdEventId];
        const int32_t childPath = c->Ints[biBreakdownPath] >= 0 ? c->Ints[biBreakdownPath] : c->Ints[biTransactionPath];
        // Children are written before the row of their father. The child's status goes down as
        // level.
        if (WriteBreakdownChildren(childMapId, childPath, childId, c->Status)) wrotePage = true;
        if (page) {
            WriteBreakdownRow(*c, childId, c->Ids[bdMapId], c->Ints[biBreakdownPath], static_cast<double>(fatherId));
            wrotePage = true;
        }
        if (kind != KindPage) {
            WriteTransactionRow(c->Ints[biEventInstance], c->Ids[bdEventId], c->Floats[bfEndTime], c->Floats[bfValue],
                                c->Status, c->Ints[biGroupId], c->Ints[biVuserId], c->Ints[biHostId],
                                c->Ints[biScriptId], c->Ints[biResultId], c->Floats[bfThink], c->Floats[bfWasted],
                                c->Ints[biTransactionPath],
                                FAggDecision.ShouldAggregate(FAggTransactions, c->Ints[biFailedVuser] != 0), true);
            const int32_t index = c->Ints[biVuserIndex];
            // The index is filled for transactions only when their user had a map, so its range is
            // checked before use.
            if (index >= 0 && index < static_cast<int32_t>(FVusers.size())) {
                if (TVUserTransMap* map = FVusers[static_cast<size_t>(index)]->TransMap.get())
                    map->AddTransaction(c->Ids[bdEventId], c->Ints[biTransactionPath], 0, c->Floats[bfAbsStart],
                                        c->Floats[bfAbsEnd], c->Text3, childId);
            }
            UpdateRange(c->Text3, c->Ids[bdEventId], c->Floats[bfValue]);
        }
    }
    // The father can still be found here because its element is removed by the caller after this
    // call returns.
    const THashElementVar* father = FElements.Find(fatherId);
    if (FContext.ClickRegistered && father && TransactionLike(*father) && FContext.TopPassed)
        AddSarmOccurrence(FContext);
    // Elements go only after the whole loop, when no row needs them. The father's list goes too,
    // so a second call for the same father finds nothing to write.
    for (const int64_t childId : written) FElements.Remove(childId);
    FFathers.Remove(fatherId);
    --FTreeDepth;
    return wrotePage;
}

// ---- The end of an event file

void TSba_DbLoader7::WriteOrphanTransaction(THashElementVar& e) {
    // Writes a transaction whose father never arrived. Downloads are skipped, and so are elements
    // with a negative kind or event id, since they lack the data for a row. The row handler is
    // left out for users flagged as failed.
    if (e.Ints[biKind] == KindPage || e.Ints[biKind] < 0) return;
    if (TimeFiltered(e.Floats[bfEndTime])) return;
    const int32_t eventId = e.Ids[bdEventId];
    if (eventId < 0) return;
    // A transaction that ended well hangs in the tree by itself.
    e.Ints[biTransactionPath] = e.Status == 1 ? TreePath(-1, 0, eventId) : -1;
    const bool failed = e.Ints[biFailedVuser] != 0;
    WriteTransactionRow(e.Ints[biEventInstance], eventId, e.Floats[bfEndTime], e.Floats[bfValue], e.Status,
                        e.Ints[biGroupId], e.Ints[biVuserId], e.Ints[biHostId], e.Ints[biScriptId],
                        e.Ints[biResultId], e.Floats[bfThink], e.Floats[bfWasted], e.Ints[biTransactionPath],
                        FAggDecision.ShouldAggregate(FAggTransactions, failed), !failed);
    UpdateRange(e.Text3, eventId, e.Floats[bfValue]);
}

// Ends an event file: elements still kept go through WriteOrphanTransaction, then the father links
// are dropped. Orphans are written singly, not as trees, so their page rows are not produced.
void TSba_DbLoader7::ClearBreakdownTable() {
    FElements.Handler = [this](void*, THashElementVar* e) { WriteOrphanTransaction(*e); };
    FElements.ClearWithHandler();
    FFathers.Clear();
}

// Passes the short and full names already in the database to FUrls. Page names are left out, and
// rows with fewer than two columns are skipped.
void TSba_DbLoader7::LoadExistingBreakdownNames() {
    TMatrix rows;
    LoaderMetadata->QueryToArray(
        "SELECT [Event Name],[Event Full Name] FROM [Breakdown_map] where [Event Type] <> 'Page';", rows);
    for (const auto& row : rows)
        if (row.size() >= 2) FUrls.AddExisting(row[0], row[1]);
}

}  // namespace sba
