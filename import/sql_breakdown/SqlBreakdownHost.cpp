/*
 * Caches the name and SQL event id of each transaction event and fills the rows both breakdowns
 * write. Statements matched during reading use Name and MatchedSqlBdRow; WriteTransactionRows runs
 * afterwards over the flags left in the users' maps. Both kinds of row take their end time from
 * SqlRelativeEnd, so a statement's row and its transaction's row carry the same time.
 */
#include "SqlBreakdownHost.h"

#include "SbaEvents.h"
#include "SbaVuserInfo.h"
#include "VUserTransMap.h"

namespace sba {

TSqlTransactionNames::TSqlTransactionNames(ISqlBreakdownHost& host, std::string eventType)
    : host_(host), eventType_(std::move(eventType)) {
    entries_.resize(static_cast<size_t>(std::max(0, host.EventMapRowCount())));
}

TSqlTransactionNames::Entry& TSqlTransactionNames::Get(int32_t transId) {
    // The id must not be negative, since the cast would turn it into a huge index; callers test
    // TransId first.
    const size_t index = static_cast<size_t>(transId);
    // Growing may move the entries, so a reference from Name holds only until a larger id is asked
    // for.
    if (index >= entries_.size()) entries_.resize(index + 1);
    Entry& e = entries_[index];
    if (!e.Set) {
        e.Name = host_.EventName(transId);
        e.SqlEventId = host_.EventMapId(eventType_, e.Name);
        e.Set = true;
    }
    return e;
}

const std::string& TSqlTransactionNames::Name(int32_t transId) { return Get(transId).Name; }
int32_t TSqlTransactionNames::SqlEventId(int32_t transId) { return Get(transId).SqlEventId; }

void TSqlTransactionNames::WriteTransactionRows(uint32_t flag) {
    for (TSba_VuserInfo* user : host_.Vusers()) {
        if (!user || !user->TransMap) continue;
        TVUserTransMap& map = *user->TransMap;
        for (int32_t i = 0; i < map.Count(); ++i) {
            TVUserTransRec rec;
            map.GetRecord(i, rec);
            if (!(rec.Flags & flag) || rec.TransId < 0) continue;
            TSqlTransactionRow row;
            row.EventId = SqlEventId(rec.TransId);
            row.EndTime = SqlRelativeEnd(rec.End, host_.ScenarioStart());
            row.GroupId = user->GroupId;
            row.VuserId = user->VuserIdId;
            row.HostId = user->HostId;
            row.ScriptId = user->ScriptId;
            host_.WriteSqlTransactionRow(row);
        }
    }
}

double SqlRelativeEnd(double end, int32_t scenarioStart) {
    // An end of 105.6789 with a start of 100 gives 5.678.
    return CutToMilliseconds(end - scenarioStart);
}

TSqlBdRow MatchedSqlBdRow(ISqlBreakdownHost& host, const std::string& elementType, const std::string& name,
                          int32_t textId, const TVUserTransRec& rec, const TSba_VuserInfo& user, double value,
                          int32_t ipAddressId) {
    TSqlBdRow row;
    row.ElementId = host.ElementsMapId(elementType, name, textId);
    // The tree node refers to the element, so the element's id has to be fetched first.
    row.TreePathId = host.TreePathId(rec.PathId, 3, row.ElementId);
    row.EndTime = SqlRelativeEnd(rec.End, host.ScenarioStart());
    row.Value = value;
    row.GroupId = user.GroupId;
    row.VuserId = user.VuserIdId;
    row.HostId = user.HostId;
    row.ScriptId = user.ScriptId;
    row.IpAddressId = ipAddressId;
    return row;
}

}  // namespace sba
