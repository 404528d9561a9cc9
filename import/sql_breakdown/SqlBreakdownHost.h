#pragma once
// What the Siebel and Oracle SQL breakdown steps need of the current-generation loader: the run's
// times and folder, its virtual users and the sessions the login syncs recorded, the map rows, tree
// paths and fact rows they write, the error log and the cancel check.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sba {

class TSba_VuserInfo;
struct TVUserTransRec;

// Texts recorded per key, in fours: group name, vuser id, start, end.
using TSqlSessionMap = std::map<std::string, std::vector<std::string>>;

// One SQLBD_meter row (the counter and the result id are the host's).
struct TSqlBdRow {
    int32_t ElementId = 0;
    double EndTime = 0.0;  // the containing transaction's end, relative, whole milliseconds
    double Value = 0.0;
    int32_t TreePathId = -1;
    int32_t GroupId = -1, VuserId = -1, HostId = -1, ScriptId = -1;
    int32_t IpAddressId = -1;
    double Col12 = 0.0, Col13 = 0.0, Col14 = 0.0, Col15 = 0.0;
};

// One "STransaction" or "OTransaction" Event_meter row.
struct TSqlTransactionRow {
    int32_t EventId = 0;
    double EndTime = 0.0;
    int32_t GroupId = -1, VuserId = -1, HostId = -1, ScriptId = -1;
};

class ISqlBreakdownHost {
public:
    virtual ~ISqlBreakdownHost() = default;

    // ---- The run
    virtual std::string ResultDir() const = 0;  // without a trailing separator
    virtual int32_t ScenarioStart() const = 0;  // absolute seconds
    virtual int32_t ScenarioEnd() const = 0;
    virtual int32_t TimeZone() const = 0;       // seconds
    virtual int32_t DaylightBias() const = 0;   // seconds
    // The loader's virtual users; a user found by group and vuser id, or nullptr.
    virtual std::vector<TSba_VuserInfo*> Vusers() const = 0;
    virtual TSba_VuserInfo* FindVuser(const std::string& group, int32_t vuserId) const = 0;
    // What the login syncs recorded, in fours (group, vuser id, start, end); nullptr when nothing.
    virtual const std::vector<std::string>* SiebelSession(const std::string& sessionId) const = 0;
    virtual const std::vector<std::string>* OracleSessions(const std::string& fileIndex) const = 0;

    // ---- Rows
    virtual int32_t ExtendElementId(const std::string& text) = 0;  // Extend_Elements, added when new
    // The Event_map id of (type, name, -1), added when missing.
    virtual int32_t EventMapId(const std::string& type, const std::string& name) = 0;
    virtual std::string EventName(int32_t eventId) const = 0;
    virtual int32_t EventMapRowCount() const = 0;
    // The Elements_map id of (type, name, "N\A", "N\A", "N\A", text id).
    virtual int32_t ElementsMapId(const std::string& type, const std::string& name, int32_t textId) = 0;
    virtual int32_t TreePathId(int32_t parentId, int32_t kind, int32_t nodeId) = 0;
    virtual int32_t IpAddressId(const std::string& address) = 0;
    // The id of ("Transaction", "NONE", -1): the source of new ids of the transaction maps.
    virtual int32_t NoneTransactionId() = 0;
    // Fact rows; each takes the next event counter.
    virtual void WriteSqlBdRow(const TSqlBdRow& row) = 0;
    virtual void WriteSqlTransactionRow(const TSqlTransactionRow& row) = 0;

    // ---- Messages and cancel
    virtual void WriteErrorLog(const std::string& text) = 0;
    // A breakdown log or trace that cannot be opened or stops at damage ("File :<name>: <problem>.").
    virtual void ReportFileProblem(const std::string& fileName, const std::string& problem) {
        WriteErrorLog("File :<" + fileName + ">: " + problem + ".");
    }
    virtual bool Cancelled() = 0;
};

// Per Event_map id of a transaction: its name and the id of its "STransaction" or "OTransaction"
// event, filled at the first statement of that transaction event.
class TSqlTransactionNames {
public:
    TSqlTransactionNames(ISqlBreakdownHost& host, std::string eventType);
    // The name of the transaction event (its "…Transaction" event made on first use).
    const std::string& Name(int32_t transId);
    int32_t SqlEventId(int32_t transId);

    // For every user's transaction record marked with Flag: the event's Event_meter row.
    void WriteTransactionRows(uint32_t flag);

private:
    struct Entry {
        bool Set = false;
        std::string Name;
        int32_t SqlEventId = -1;
    };
    Entry& Get(int32_t transId);

    ISqlBreakdownHost& host_;
    std::string eventType_;
    std::vector<Entry> entries_;
};

// The relative time of an absolute end, truncated to whole milliseconds.
double SqlRelativeEnd(double end, int32_t scenarioStart);

// The row of a statement matched to the transaction rec of user: the element (elementType, the
// transaction's name, the statement's text id) under the transaction's tree path, at its end; the
// four time columns are the caller's.
TSqlBdRow MatchedSqlBdRow(ISqlBreakdownHost& host, const std::string& elementType, const std::string& name,
                          int32_t textId, const TVUserTransRec& rec, const TSba_VuserInfo& user, double value,
                          int32_t ipAddressId);

}  // namespace sba
