#pragma once
// TSba_DbLoader7: the loader of the current result-file generation. Load prepares the tables and
// reads the controller event file; the loader manager then drives the reader libraries over the
// run's event files, whose records arrive through the reader callbacks at the Handle... methods;
// FinishEventFile ends each file. Transactions and page breakdown records come in through the
// virtual hooks below (their handlers live with the breakdown loader).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "HashTables.h"
#include "SbaBDURLHandler.h"
#include "OracleDbBdLoader.h"
#include "SbaDbLoader6.h"
#include "SbaLoader7Texts.h"
#include "SbaNetworkPathState.h"
#include "SbaPointGranularity.h"
#include "SbaSarmData.h"
#include "SqlBreakdownHost.h"

namespace sba {

class TSba_DataPointMap;
class TSba_GeneralDataPoint;

// A virtual user of the current generation: it sums its web and user-defined points per interval.
class TSba_VuserInfo7 : public TSba_VuserInfo {
public:
    void CreatePointGranularities(const std::vector<GranularityConfigRec>& configs) override;
    TSba_PointGranularity* GetPointGranularity(const std::string& name) override;
    TSba_PointGranularityMap* PointGranularities() const { return points_.get(); }

private:
    std::unique_ptr<TSba_PointGranularityMap> points_;
};

// The cells of an error kept until its transaction is written (TErrElementVar::Ints and Floats).
enum TKeptErrorInt : int {
    keCounter = 0, keEventId, keGroupId, keErrorId, keVuserId, keHostId, keScriptId, keResultId, keLine,
    keActionId, keFather, keIteration
};
enum TKeptErrorFloat : int { keEndTime = 0, keInstance = 1 };

// The fields of a breakdown element (THashElementVar) as the transaction handling uses them: Text is
// the type, Text2 the short name, Text3 the full name, Text4 the display name; Status the stored
// status; Codes the download's six error and address integers. Ids are 32 bits wide.
enum TBreakdownInt : int {
    biGroupId = 0, biHostId, biScriptId, biResultId, biVuserId, biEventInstance, biBreakdownPath, biTransactionPath,
    biVuserIndex, biClickId, biKind, biFailedVuser
};
enum TBreakdownFloat : int { bfEndTime = 1, bfValue, bfThink, bfWasted, bfInstance, bfAbsStart, bfAbsEnd };
enum TBreakdownId : int { bdMapId = 0, bdEventId = 1 };
// Breakdown_map id of an element not to be written as a page.
constexpr int32_t NotWritten = -2;

// What the writing of a tree knows of the transaction it is in, with whether its top level passed.
struct TSba_TransactionContext : TSarmTransactionContext {
    bool TopPassed = false;
};

// Node kinds of MsrsTreePath rows.
inline constexpr int32_t KindTransactionNode = 0;
inline constexpr int32_t KindMethodNode = 2;
inline constexpr int32_t KindUrlRequestNode = 4;
inline constexpr int32_t KindSarmAreaNode = 5;

class TSba_DbLoader7 : public TSba_DbLoader6 {
public:
    TSba_DbLoader7(TSba_DatabaseDataModule* database, TSba_DirsCollection* directories);
    ~TSba_DbLoader7() override;

    void ReadControllerEvents(const std::string& eventFile) override;
    void Load(const std::string& resultFile) override;
    void FinishEventFile(bool isLast) override;

    // The fact tables, in the catalogue's order, are transferred after the reading.
    int32_t FactTableCount() const override { return FactCount; }
    std::string FactTableName(int32_t index) const override;
    int32_t QueueTextFilesForCopy(TCopyFilesThread& copier) override;
    void CloseFactTableFiles() override;

    // Id of the Event_map row ("Transaction", "NONE", -1), added when missing.
    int32_t GetNoneTransactionId();
    // A MsrsTreePath row (parent, node kind, node id): the existing row's id or the new row's.
    int32_t TreePath(int32_t parent, int32_t kind, int32_t node);

    // ---- Reader records
    bool HandleDataPoint(const char* name, int32_t vuserId, double time, double value, const char* group) override;
    int32_t HandleTraceRoute(const char* sourceName, const char* sourceIp, const char* destName, const char* destIp,
                             int32_t unused5, int32_t unused6, int32_t skip, double unused8, double unused9,
                             double endTime, int32_t unused11, int32_t value) override;
    bool HandleNetworkSegment(const char* hopName, const char* hopIp, int32_t unused3, int32_t value, int32_t skip,
                              int32_t unused6, int32_t unused7, int32_t unused8, int32_t hopIndex, double endTime,
                              const char* unused11) override;
    bool HandleError(const char* message, int32_t messageId, int64_t instanceId, double endTime, int32_t line,
                     const char* action, int32_t iteration, int32_t vuserId, const char* group, int32_t unused10,
                     int32_t unused11) override;
    bool HandleSqlBreakdownInfo(const char* text, int64_t instanceId) override;

    // ---- Server-side breakdown (SbaLoader7Sarm.cpp, SbaLoader7J2ee.cpp)
    bool HandleSarmArea(const TSarmAreaRec& rec) override;
    bool HandleSarmRequest(const TSarmRequestRec& rec) override;
    // A web download of the context's transaction carried the click id (1 or more): the context
    // gets its SARM transaction, the click its request. The caller sets the context's virtual-user
    // index first.
    void RegisterSarmClick(TSarmTransactionContext& context, int32_t clickId, const std::string& shortName,
                           const std::string& fullName, double value);
    // After the children of the context's transaction: its SARM transaction occurs once (when a
    // click was registered under it), and the registration is cleared.
    void AddSarmOccurrence(TSarmTransactionContext& context);
    void WriteSarmRows() override;
    // The J2EE handlers of the report record (context: the loader); each answers 1.
    static int32_t HandleJ2EETransactionCall(void* context, void* record);
    static int32_t HandleJ2EEUrlRequest(void* context, void* record);
    static int32_t HandleJ2EEMethodCall(void* context, void* record);
    TEveReaderReport BuildReaderReport() override;
    // The tree path of the last part of a dot-separated transaction path, each part a "Transaction"
    // node under the one before; LastName receives the last part.
    int32_t AddTransactionPath(const std::string& path, std::string& lastName);
    // Seeds the URL short names from the session's stored "URL Request" rows.
    void LoadExistingUrlNames();

    // ---- SQL breakdown after the last event file (SbaLoader7Sql.cpp)
    void LoadSiebelSql() override;
    void LoadOracleSql() override;

    // ---- End of the files
    // Writes every kept error with -1 as its transaction and empties the error table.
    void FlushAllErrors();
    // Writes the unfinished intervals of the users' point granularities (only without aggregation).
    void FlushPointGranularities();
    // The eleven breakdown components' "Breakdown_meter" notifications with their ranges.
    void WriteBreakdownNotifications();
    // Writes a kept error as an Error_meter row with the transaction's event id in column 12.
    void WriteErrorRow(const TErrElementVar& error, int32_t transactionEventId);

    // ---- Transactions and the web page breakdown tree (SbaLoader7Transactions.cpp)
    bool HandleTransaction(double startTime, double endTime, const char* name, int64_t instanceId,
                           int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t status,
                           int32_t vuserId, const char* group, int16_t kind) override;
    bool HandleWebBreakdown(double startTime, double endTime, const char* name, int64_t instanceId,
                            int64_t fatherInstanceId, double thinkTime, double wastedTime, int32_t vuserId,
                            const char* group, const double (&components)[11], int16_t mainUrl,
                            const char* contentType, const int32_t (&ints)[6], const char* referenceName,
                            int32_t sarmClickId) override;
    // Writes the children of an instance depth first; true when a page or resource was among them.
    // Each instance is written at most once per tree: a cycle among fathers is reported once.
    bool WriteBreakdownChildren(int32_t id, int32_t treePathId, int64_t fatherId, int32_t level);
    // An element left at the end of an event file: a transaction whose top level never came.
    void WriteOrphanTransaction(THashElementVar& element);
    // Every kept error of the instance becomes an Error_meter row under the event id.
    void FlushErrorsOf(int32_t eventId, int64_t instanceId);
    // Every kept error of the instance moves under its father (a father of 0 keeps them).
    void MoveErrorsToFather(int64_t fatherId, int64_t instanceId);
    void SetTransactionContext(const std::string& name, int32_t treePathId, double endTime, double value, bool passed);
    // Writes every breakdown element still kept (orphan transactions) and empties the table.
    virtual void ClearBreakdownTable();
    // Seeds the page short names from a session that already holds results.
    virtual void LoadExistingBreakdownNames();


    static const std::array<const char*, 11>& BreakdownComponentNames();

    // ---- State
    TSba_BreakdownSettings FBreakdownSettings;
    std::vector<GranularityConfigRec> FGranularities;
    TErrHashTable FErrors{513};
    TSba_NetworkPathState FNetworkPath;
    int32_t FHttp200EventId = -1;
    int32_t FThroughputEventId = -1;
    bool FSiebelBreakdownSeen = false;
    bool FOracleBreakdownSeen = false;
    THandleToStrMap FSiebelLogins{256};
    THandleToStrMap FOracleFiles{256};
    THandleToStrMap FOraclePadding{256};
    // What the login syncs of the page breakdown record, in fours (group, vuser id, start, end): by
    // Siebel session id, and by Oracle trace file index.
    TSqlSessionMap FSiebelSessions;
    TSqlSessionMap FOracleSessions;
    // The Oracle breakdown loader, made with the loader.
    std::unique_ptr<TOracleDbBdLoader> FOracleLoader = std::make_unique<TOracleDbBdLoader>();
    std::array<double, 11> FBreakdownComponents{};
    TSarmData FSarm;
    TURLShortNames FUrlShortNames;
    // The table handles the handlers write, kept by Load.
    TSba_DbFactTable* FWebTable = nullptr;
    TSba_DbFactTable* FDataPointTable = nullptr;
    TSba_DbFactTable* FEventTable = nullptr;
    TSba_DbFactTable* FMonitorTable = nullptr;
    TSba_DbFactTable* FErrorTable = nullptr;
    TSba_DbSecondaryTable* FEventMap = nullptr;
    TSba_DbFactTable* FBreakdownTable = nullptr;
    TSba_DbSecondaryTable* FBreakdownMap = nullptr;
    TSba_DbSecondaryTable* FTreePaths = nullptr;
    // The breakdown elements by instance, the children of each father, the URL short names, the
    // resource names by reference name, and the context of the tree being written.
    TBDHashTable FElements{1025};
    TFIDHashTable FFathers{513};
    TBDURLHandler FUrls;
    TStringsMap FRenames{256};
    TSba_TransactionContext FContext;

protected:
    friend class TSba_Loader7SqlHost;
    TSba_VuserInfo7* FindVuser7(const char* group, int32_t vuserId) const;
    // An Event_map row (type, name, integer): the existing row's id or the new row's.
    int32_t EventId(const std::string& type, const std::string& name, int32_t value = -1);
    // The same, a name that differs from an earlier one only in letter case taking the earlier id.
    int32_t EventIdIgnoringCase(const std::string& type, const std::string& name, int32_t value = -1);
    void UpdateRange(const std::string& name, int32_t eventId, double value);
    // Rows of DataPoint_meter and WebEvent_meter (13 columns), Event_meter (17) and Monitor_meter
    // (11); aggregated when the flag says so.
    void WritePointRow(TSba_DbFactTable* table, int32_t eventId, double endTime, double value,
                       const TSba_VuserInfo* user, bool aggregate);
    void WriteUserEventRow(int32_t eventId, double endTime, double value, const TSba_VuserInfo* user, bool aggregate);
    void WriteMonitorRow(int32_t eventId, double endTime, double value, int32_t father);
    // Hands the table's current row to the aggregator; false when the table is not aggregated.
    bool Aggregate(TSba_DbFactTable* table);

private:
    bool HandleJ2eeCall(TJ2eeTransactionCallRec& rec);
    bool HandleJ2eeUrl(TJ2eeUrlRequestRec& rec);
    bool HandleJ2eeMethod(TJ2eeMethodCallRec& rec);
    // ---- Transactions (SbaLoader7Transactions.cpp)
    // The common preparation; false when the record ends there with Answer.
    struct TBreakdownRecord {
        TSba_VuserInfo7* User = nullptr;
        int32_t VuserIndex = -1;
        double Value = 0.0, Relative = 0.0;
    };
    // noMeasurement: why a time or value of the record cannot be a measurement (NoMeasurement of all
    // its numbers), or nullptr; such a record is refused with its warning.
    bool PrepareRecord(bool page, const std::string& name, int64_t instanceId, int64_t fatherId, double startTime,
                       double endTime, double wastedTime, const char* noMeasurement, int32_t vuserId,
                       const std::string& group, TBreakdownRecord& rec, bool& answer);
    void SiebelLoginSync(TSba_VuserInfo& user, int64_t instanceId, double startTime, double endTime);
    bool OracleSync(TSba_VuserInfo& user, const std::string& name, int64_t instanceId, double startTime,
                    double endTime);
    int32_t BreakdownMapId(const std::string& type, const std::string& shortName, const std::string& fullName);
    void AttachToFather(THashElementVar& element, int64_t fatherId, int64_t instanceId);
    void WriteBreakdownRow(const THashElementVar& element, int64_t instanceId, int32_t mapId, int32_t treePathId,
                           double fatherColumn);
    void WriteTransactionRow(int32_t eventInstance, int32_t eventId, double endTime, double value, int32_t status,
                             int32_t groupId, int32_t vuserId, int32_t hostId, int32_t scriptId, int32_t resultId,
                             double think, double wasted, int32_t treePathId, bool aggregate, bool hook);
    // The tree being written: its top-level instance, the instances written in it, the depth of
    // the writing; a cycle and a too deep chain are reported once per tree.
    void BeginTree(int64_t instanceId);
    static constexpr int32_t MaxTreeDepth = 1000;
    int64_t FTreeRoot = 0;
    std::unordered_set<int64_t> FTreeWritten;
    int32_t FTreeDepth = 0;
    bool FTreeCycleReported = false, FTreeDepthReported = false;

    // What a data-point name resolves to, found once per load: its definition set with the
    // selection's fields, and the event id of a point without a set (-1 until first written).
    struct TPointName {
        TSba_GeneralDataPoint* Set = nullptr;
        int Kind = -1;
        std::string SelectedName, Type, Display, Link;
        int32_t DescribeId = -1;
        int FactTableCode = 0;
        int GranularityMode = 0;
        bool Aggregated = false;
        int32_t EventId = -1;
    };
    TPointName& ResolvePointName(const std::string& name);
    std::unordered_map<std::string, TPointName> FPointNames;
    TSba_DbFactTable* FactHandle(TSba_DbFactTable*& handle, const char* name);

    bool HandleWebPoint(TPointName& point, TSba_VuserInfo7* user, double time, double value);
    bool HandleUserDefinedPoint(TPointName& point, const std::string& name, TSba_VuserInfo7* user,
                                int32_t vuserId, const std::string& group, double time, double value,
                                std::vector<std::string>& followed);
    bool HandleDataPointNamed(const std::string& name, int32_t vuserId, double time, double value,
                              const std::string& group, std::vector<std::string>& followed);
    // The web event ids cached for the load: the row's own id; Hits, HTTP_200 and Throughput.
    int32_t WebEventId(const std::string& type, const std::string& display, int32_t value);
    int32_t HitsEventId(const std::string& type, int32_t value);
    void WriteUserDefinedRow(int code, int32_t eventId, double endTime, double value, const TSba_VuserInfo* user,
                             bool aggregate, const std::string& display, const std::string& type);
    void HandleControllerWan(int32_t time, const std::string& host, bool start);
    void WriteControllerScenarioRow(bool end, int32_t time);
    void WriteControllerRendezvousRow(const std::string& name, int32_t time, double value);
    void ChangeState7(TSba_VuserInfo& user, int32_t state, int32_t status, int32_t time, bool load);
    bool TimeFiltered(double relative) const;
};

// Makes TSba_DbLoader7 the loader of the current generation (the older generation's loader is
// installed too).
void InstallDbLoader7();

}  // namespace sba
