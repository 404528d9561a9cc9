// TSba_DbLoader7: the SARM tie-in. Web downloads that carried a click id register their click under
// the transaction being written; the SARM requests of the application servers then find the click
// by its id and write their area times; the clicks and the SARM transaction occurrences are written
// at the end of the load.
#include "SbaDbLoader7.h"

namespace sba {

// Builds the chain click, request, SARM transaction for the transaction in context, and leaves the
// SARM ids there for AddSarmOccurrence. A click id below 1 means the download carried none.
void TSba_DbLoader7::RegisterSarmClick(TSarmTransactionContext& context, int32_t clickId,
                                       const std::string& shortName, const std::string& fullName, double value) {
    if (clickId < 1 || !FBreakdownSettings.SarmEnabled) return;
    context.SarmEventId = EventId("SARM Transaction", context.Name, -1);
    // The tree grows from the transaction to its SARM transaction and then to the request;
    // HandleSarmRequest later hangs the area nodes below the request.
    context.SarmTreePathId = TreePath(context.TreePathId, KindTransactionNode, context.SarmEventId);
    TSba_DbSecondaryTable* urls = Secondary("URL_map");
    urls->SetString(1, "SARM Request");
    urls->SetString(2, shortName);
    urls->SetString(3, fullName);
    const int32_t requestId = urls->WriteRow(false);
    const int32_t requestPath = TreePath(context.SarmTreePathId, KindUrlRequestNode, requestId);
    TSarmTransactionInfo* transaction =
        FSarm.Transaction(context.SarmEventId, context.SarmTreePathId, context.VuserIndex);
    TSarmRequestInfo* request = FSarm.Request(requestId, requestPath, context.VuserIndex, transaction);
    // The click keeps the end time and value the context has at this moment, so EndTime has to be
    // set before the call.
    FSarm.AddClick(clickId, context.EndTime, value, request);
    context.ClickRegistered = true;
}

// Records the transaction once, however many clicks it registered, since the flag is a plain yes
// or no.
void TSba_DbLoader7::AddSarmOccurrence(TSarmTransactionContext& context) {
    if (!context.ClickRegistered) return;
    // Cleared before the id checks, so a context used again for the next transaction doesn't count
    // as registered because of this one.
    context.ClickRegistered = false;
    if (context.SarmEventId < 0 || context.SarmTreePathId < 0 || context.VuserIndex < 0) return;
    // Asks for the transaction by the same three keys that RegisterSarmClick used.
    FSarm.AddOccurrence(context.EndTime, context.Value,
                        FSarm.Transaction(context.SarmEventId, context.SarmTreePathId, context.VuserIndex));
}

// Stores an area's five names and links the reader's area index to the id of the written row.
// AreaChain works on these links, so areas have to arrive before the requests that name them.
bool TSba_DbLoader7::HandleSarmArea(const TSarmAreaRec& rec) {
    if (rec.AreaIndex < 0 || !FBreakdownSettings.SarmEnabled) return false;
    TSba_DbSecondaryTable* areas = Secondary("SARM_Areas");
    const char* columns[] = {rec.Col1, rec.Col2, rec.Col3, rec.Col4, rec.Col5};
    // The names go to columns 1 to 5, and a null name becomes empty text.
    for (int c = 0; c < 5; ++c) areas->SetString(c + 1, ReaderText(columns[c]));
    FSarm.SetArea(rec.AreaIndex, rec.ParentIndex, areas->WriteRow(false));
    return true;
}

// Joins a server-side request to the client's click by click id. It returns false and writes
// nothing when the click, its transaction, its virtual user or the area chain can't be found, so
// the clicks have to be registered first.
bool TSba_DbLoader7::HandleSarmRequest(const TSarmRequestRec& rec) {
    if (rec.ClickId <= 0 || rec.AreaIndex < 0 || !FBreakdownSettings.SarmEnabled) return false;
    const TSarmClickIdEvent* click = FSarm.FindClick(rec.ClickId);
    if (!click || !click->Request || !click->Request->Transaction) return false;
    const TSarmRequestInfo& request = *click->Request;
    // The negative test comes first because the cast to size_t would turn -1 into a huge index.
    if (request.VuserIndex < 0 || static_cast<size_t>(request.VuserIndex) >= FVusers.size()) return false;
    const TSba_VuserInfo& user = *FVusers[static_cast<size_t>(request.VuserIndex)];

    std::vector<TSarmArea> chain;
    if (!FSarm.AreaChain(rec.AreaIndex, chain)) return false;
    int32_t path = request.TreePathId;
    // The chain starts with the request's own area and ends with the outermost, so it is walked
    // backwards. With area C inside B inside A it holds C, B, A, and the path becomes request, A,
    // B, C.
    for (auto area = chain.rbegin(); area != chain.rend(); ++area) path = TreePath(path, KindSarmAreaNode, area->AreaId);

    const int32_t serverId = RowId("Siebel_Servers", rec.ServerName ? rec.ServerName : "N/A");
    const int32_t scriptId = RowId("Siebel_Scripts", rec.ScriptName ? rec.ScriptName : "NONE");
    // Server and network time go to two tables in rows that are otherwise alike, apart from the
    // event instance.
    for (const auto& [name, value] : {std::pair{"SARM_meter", rec.ServerTime}, std::pair{"SARM_Net_meter", rec.NetworkTime}}) {
        TSba_DbFactTable* table = Fact(name);
        table->SetInt(0, NextEventInstance());
        table->SetInt(1, chain.front().AreaId);
        // The row takes the click's end time, which is on the load's own time line, and below it
        // the ids of the click's virtual user.
        table->SetFloat(2, click->EndTime);
        table->SetFloat(3, value);
        table->SetInt(4, request.Transaction->SarmEventId);
        table->SetInt(5, request.UrlId);
        table->SetInt(6, -1);
        table->SetInt(7, user.GroupId);
        table->SetInt(8, user.VuserIdId);
        table->SetInt(9, user.HostId);
        table->SetInt(10, user.ScriptId);
        table->SetInt(11, FResultId);
        table->SetInt(12, serverId);
        table->SetInt(13, scriptId);
        table->SetInt(14, path);
        SetSingleSample(*table, 15, value);
        table->WriteRow(true);
    }
    return true;
}

// Writes the collected clicks to URL_meter and the occurrences to Event_meter. It has to follow
// the last registration, and since it doesn't empty the lists, a second call would write the rows
// again.
void TSba_DbLoader7::WriteSarmRows() {
    if (!FBreakdownSettings.SarmEnabled) return;
    // Gives null for an index outside FVusers; both loops then skip the item, as its row would
    // have no user ids.
    auto userOf = [this](int32_t index) -> const TSba_VuserInfo* {
        return index >= 0 && static_cast<size_t>(index) < FVusers.size() ? FVusers[static_cast<size_t>(index)].get()
                                                                         : nullptr;
    };
    const TSarmClickIdsHashTable& clicks = FSarm.Clicks();
    for (TBucketPos pos = clicks.FirstPos(); !clicks.IsEndPos(pos); pos = clicks.NextPos(pos)) {
        const TSarmClickIdEvent* click = clicks.ItemAtPos(pos);
        const TSarmRequestInfo* request = click ? click->Request : nullptr;
        const TSba_VuserInfo* user = request ? userOf(request->VuserIndex) : nullptr;
        if (!user) continue;
        TSba_DbFactTable* table = Fact("URL_meter");
        table->SetInt(0, NextEventInstance());
        table->SetInt(1, request->UrlId);
        table->SetFloat(2, click->EndTime);
        table->SetFloat(3, click->Value);
        // A click without a transaction is still written, with -1 as its event, whereas
        // HandleSarmRequest refuses one.
        table->SetInt(4, request->Transaction ? request->Transaction->SarmEventId : -1);
        table->SetInt(5, -1);
        table->SetInt(6, user->GroupId);
        table->SetInt(7, user->VuserIdId);
        table->SetInt(8, user->HostId);
        table->SetInt(9, user->ScriptId);
        table->SetInt(10, FResultId);
        table->SetInt(11, -1);
        table->SetInt(12, request->TreePathId);
        // One click is one sample, so maximum and minimum are the value itself: a value of 3 gives
        // 3, 3, a square sum of 9 and a count of 1.
        table->SetFloat(13, click->Value);
        table->SetFloat(14, click->Value);
        table->SetFloat(15, click->Value * click->Value);
        table->SetFloat(16, 1.0);
        table->WriteRow(true);
    }
    // Occurrences without a transaction or a known virtual user are left out. The rows use the
    // Event_meter layout of HandleJ2eeCall, with the user's ids filled in.
    for (const TSarmServerTransEvent& occurrence : FSarm.Occurrences()) {
        const TSba_VuserInfo* user = occurrence.Transaction ? userOf(occurrence.Transaction->VuserIndex) : nullptr;
        if (!user) continue;
        TSba_DbFactTable* table = FactHandle(FEventTable, "Event_meter");
        table->SetInt(0, NextEventInstance());
        table->SetInt(1, occurrence.Transaction->SarmEventId);
        table->SetFloat(2, occurrence.EndTime);
        table->SetFloat(3, occurrence.Value);
        table->SetInt(4, 1);
        table->SetInt(5, user->GroupId);
        table->SetInt(6, user->VuserIdId);
        table->SetInt(7, user->HostId);
        table->SetInt(8, user->ScriptId);
        table->SetInt(9, FResultId);
        table->SetFloat(10, 0.0);
        table->SetFloat(11, 0.0);
        table->SetInt(12, occurrence.Transaction->TreePathId);
        table->SetFloat(13, occurrence.Value);
        table->SetFloat(14, occurrence.Value);
        table->SetFloat(15, occurrence.Value * occurrence.Value);
        table->SetFloat(16, 1.0);
        table->WriteRow(true);
    }
}

}  // namespace sba
