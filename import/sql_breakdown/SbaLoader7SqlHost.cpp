/*
 * Translates the breakdown steps' requests into calls on the loader's own tables and lists. For a
 * map table the key columns are set and WriteRow(false) gives back the row's id, which the steps
 * then use in fact rows. For a fact table the columns are filled by number and WriteRow(true)
 * finishes the row. Column values are staged in the table object, so a row must be completed
 * before another is begun on the same table.
 */
#include "SbaLoader7SqlHost.h"

#include "SbaDbLoader7.h"

namespace sba {
namespace {

// Gives a pointer into the map instead of a copy, and nullptr for an unknown key. The caller must
// not keep it beyond the life of that entry.
const std::vector<std::string>* Find(const TSqlSessionMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

std::string TSba_Loader7SqlHost::ResultDir() const { return loader_.FResultDir; }
int32_t TSba_Loader7SqlHost::ScenarioStart() const { return loader_.FScenarioStart; }
int32_t TSba_Loader7SqlHost::ScenarioEnd() const { return loader_.FScenarioEnd; }
int32_t TSba_Loader7SqlHost::TimeZone() const { return loader_.FTimeZone; }
int32_t TSba_Loader7SqlHost::DaylightBias() const { return loader_.FDaylightBias; }

// The pointers are borrowed: the loader goes on owning the users, and the list is a snapshot of
// the moment.
std::vector<TSba_VuserInfo*> TSba_Loader7SqlHost::Vusers() const {
    std::vector<TSba_VuserInfo*> users;
    for (const auto& u : loader_.FVusers) users.push_back(u.get());
    return users;
}

TSba_VuserInfo* TSba_Loader7SqlHost::FindVuser(const std::string& group, int32_t vuserId) const {
    return loader_.FindVuser(group, vuserId);
}

const std::vector<std::string>* TSba_Loader7SqlHost::SiebelSession(const std::string& sessionId) const {
    return Find(loader_.FSiebelSessions, sessionId);
}

const std::vector<std::string>* TSba_Loader7SqlHost::OracleSessions(const std::string& fileIndex) const {
    return Find(loader_.FOracleSessions, fileIndex);
}

// Only column 2 is set here; the id that comes back is what the Oracle loader keeps in place of
// the statement text.
int32_t TSba_Loader7SqlHost::ExtendElementId(const std::string& text) {
    TSba_DbSecondaryTable* table = loader_.Secondary("Extend_Elements");
    table->SetString(2, text);
    return table->WriteRow(false);
}

int32_t TSba_Loader7SqlHost::EventMapId(const std::string& type, const std::string& name) {
    return loader_.EventId(type, name, -1);
}

// Recovers the name from the row's composite key instead of reading a column. If the key columns
// are 1 and 2, the first round skips the part before the separator and the second returns the part
// behind it.
std::string TSba_Loader7SqlHost::EventName(int32_t eventId) const {
    const TSba_DbSecondaryTable* map = loader_.Secondary("Event_map");
    const std::string key = map->FindKeyOfId(eventId);
    // The key holds the key columns' texts in key order; the name is column 2.
    size_t start = 0;
    for (int32_t i = 0; i < map->KeyColumnCount; ++i) {
        size_t stop = key.find(KeyPartSeparator, start);
        // The last part has no separator behind it and runs to the end of the key.
        if (stop == std::string::npos) stop = key.size();
        if (map->KeyColumns[static_cast<size_t>(i)] == 2) return key.substr(start, stop - start);
        // The key is used up before column 2 was reached, so the result is the empty text below.
        if (stop == key.size()) break;
        // Steps over a separator of one character.
        start = stop + 1;
    }
    return std::string();
}

int32_t TSba_Loader7SqlHost::EventMapRowCount() const { return loader_.Secondary("Event_map")->RowCount; }

// The type, the name and the text id tell the rows apart, as columns 3 to 5 hold the same filler
// in every row written here. The filler has a backslash, unlike the "N/A" that the Oracle step
// passes as an address.
int32_t TSba_Loader7SqlHost::ElementsMapId(const std::string& type, const std::string& name, int32_t textId) {
    TSba_DbSecondaryTable* table = loader_.Secondary("Elements_map");
    table->SetString(1, type);
    table->SetString(2, name);
    table->SetString(3, "N\\A");
    table->SetString(4, "N\\A");
    table->SetString(5, "N\\A");
    table->SetInt(6, textId);
    return table->WriteRow(false);
}

int32_t TSba_Loader7SqlHost::TreePathId(int32_t parentId, int32_t kind, int32_t nodeId) {
    return loader_.TreePath(parentId, kind, nodeId);
}

int32_t TSba_Loader7SqlHost::IpAddressId(const std::string& address) {
    TSba_DbSecondaryTable* table = loader_.Secondary("IP_Address");
    table->SetString(1, address);
    return table->WriteRow(false);
}

int32_t TSba_Loader7SqlHost::NoneTransactionId() { return loader_.GetNoneTransactionId(); }

// The instance number and the result id come from the loader, the rest from the step. Columns 12
// to 15 carry the parts of the duration, which for Oracle are the first, second, third and other
// time.
void TSba_Loader7SqlHost::WriteSqlBdRow(const TSqlBdRow& row) {
    TSba_DbFactTable* table = loader_.Fact("SQLBD_meter");
    // Draws from the same counter as the Event_meter rows, so taking a number here also moves
    // theirs on.
    table->SetInt(0, loader_.NextEventInstance());
    table->SetInt(1, row.ElementId);
    table->SetFloat(2, row.EndTime);
    table->SetFloat(3, row.Value);
    table->SetInt(4, -1);
    table->SetInt(5, row.TreePathId);
    table->SetInt(6, row.GroupId);
    table->SetInt(7, row.VuserId);
    table->SetInt(8, row.HostId);
    table->SetInt(9, row.ScriptId);
    table->SetInt(10, loader_.FResultId);
    table->SetInt(11, row.IpAddressId);
    table->SetFloat(12, row.Col12);
    table->SetFloat(13, row.Col13);
    table->SetFloat(14, row.Col14);
    table->SetFloat(15, row.Col15);
    table->WriteRow(true);
}

// Adds a transaction row to the general event table. Only the event, the end time and the four ids
// for group, user, host and script vary; the measures are fixed, with 0 for column 3 and 1 for
// columns 4 and 16.
void TSba_Loader7SqlHost::WriteSqlTransactionRow(const TSqlTransactionRow& row) {
    TSba_DbFactTable* table = loader_.Fact("Event_meter");
    table->SetInt(0, loader_.NextEventInstance());
    table->SetInt(1, row.EventId);
    table->SetFloat(2, row.EndTime);
    table->SetFloat(3, 0.0);
    table->SetInt(4, 1);
    table->SetInt(5, row.GroupId);
    table->SetInt(6, row.VuserId);
    table->SetInt(7, row.HostId);
    table->SetInt(8, row.ScriptId);
    table->SetInt(9, loader_.FResultId);
    table->SetFloat(10, 0.0);
    table->SetFloat(11, 0.0);
    table->SetInt(12, -1);
    table->SetFloat(13, 0.0);
    table->SetFloat(14, 0.0);
    table->SetFloat(15, 0.0);
    table->SetFloat(16, 1.0);
    table->WriteRow(true);
}

void TSba_Loader7SqlHost::WriteErrorLog(const std::string& text) { loader_.WriteErrorLog(text); }
void TSba_Loader7SqlHost::ReportFileProblem(const std::string& fileName, const std::string& problem) {
    loader_.ReportFileProblem(fileName, problem);
}

// Asks with no progress to report; the steps poll this between reads and stop when it turns true.
bool TSba_Loader7SqlHost::Cancelled() { return loader_.CheckCancel(0, nullptr); }

}  // namespace sba
