/*
 * Writes a small session folder in the layout of versions 0 to 6, filled from a seeded model, and
 * returns the expected row count of each table. WriteOldSession checks the spec, creates the
 * database as an SQLite file or on a server, and has TWriter create the tables and then fill them
 * in one transaction. The writer keeps the scenario length and the first transaction's name, which
 * the text files repeat, so those are written after the rows. The version decides tables, columns,
 * names and keys in each part, so the parts must agree on its thresholds. The counts also go to a
 * manifest beside the folder.
 */
#include "OldSession.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "AdoConnection.h"
#include "ConnectionString.h"
#include "DbBackend.h"
#include "GenModel.h"
#include "GenRandom.h"

namespace sba::oldsession {

namespace fs = std::filesystem;

namespace {

// The tables that the templates of 4 to 5 and 5 to 6 copy from the template database (as it
// creates them).
const char* const TablesOfVersion5[] = {
    "CREATE TABLE [SQLBD_meter] ([Event Instance ID] Long, [Element ID] Long, [End Time] Double, [Value] Double, [Father ID] Long, [Tree Path ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [IP ID] Long, [SQL Time1] Double, [SQL Time2] Double, [SQL Time3] Double, [SQL Other Time] Double);",
    "CREATE TABLE [URL_meter] ([Event Instance ID] Long, [URL ID] Long, [End Time] Double, [Value] Double, [Event ID] Long, [Father ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [AppHost ID] Long, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double);",
    "CREATE TABLE [URL_map] ([URL ID] Long, [URL Type] Text (50), [URL Name] Text (255), [URL Full Name] Memo);",
    "CREATE TABLE [Elements_map] ([Element ID] Long, [Element Type] Text (50), [Element Name] Text (255), [Attribute1] Text (50), [Attribute2] Text (50), [Attribute3] Text (50), [Extend ID] Long);",
    "CREATE TABLE [Extend_Elements] ([Extend ID] Long, [Extend Name] Text (50), [Extend Text] Memo);",
    "CREATE TABLE [J2EETBD_meter] ([Event Instance ID] Long, [Method ID] Long, [End Time] Double, [Value] Double, [Event ID] Long, [Father ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [AppHost ID] Long, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double, [URL ID] Long, [Method Flag1] Long, [Method Flag2] Long);",
    "CREATE TABLE [J2EETBD_Net_meter] ([Event Instance ID] Long, [Method ID] Long, [End Time] Double, [Value] Double, [Event ID] Long, [Father ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [AppHost ID] Long, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double, [URL ID] Long);",
    "CREATE TABLE [J2EE_Methods] ([Method ID] Long, [Layer ID] Long, [Class ID] Long, [Method Name ID] Long, [SQL ID] Long);",
    "CREATE TABLE [J2EE_LayerNames] ([Layer ID] Long, [Layer Name] Text (255));",
    "CREATE TABLE [J2EE_ClassNames] ([Class ID] Long, [Class Name] Text (255));",
    "CREATE TABLE [J2EE_MethodNames] ([Method Name ID] Long, [Method Name] Text (255));",
    "CREATE TABLE [J2EE_SQLs] ([SQL ID] Long, [SQL Name] Text (50), [SQL Text] Memo);",
    "CREATE TABLE [AppHost] ([AppHost ID] Long, [AppHost Name] Text (255), [AppHost Location] Text (50), [AppHost Process] Text (255));",
};
// Run after the list of version 5, so a version 6 database has the tables of both lists and a
// version 5 database only those of the first.
const char* const TablesOfVersion6[] = {
    "CREATE TABLE [SARM_meter] ([Event Instance ID] Long, [Area ID] Long, [End Time] Double, [Value] Double, [Event ID] Long, [URL ID] Long, [Father ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [Siebel Server ID] Long, [Siebel Script ID] Long, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double);",
    "CREATE TABLE [SARM_Net_meter] ([Event Instance ID] Long, [Area ID] Long, [End Time] Double, [Value] Double, [Event ID] Long, [URL ID] Long, [Father ID] Long, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [Siebel Server ID] Long, [Siebel Script ID] Long, [Tree Path ID] Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double);",
    "CREATE TABLE [SARM_Areas] ([Area ID] Long, [SARM Layer Name] Text (255), [SARM Area Name] Text (255), [SARM Sub-Area Name] Text (255), [SARM Area Info1] Text (255), [SARM Area Info2] Text (255));",
    "CREATE TABLE [Siebel_Servers] ([Siebel Server ID] Long, [Siebel Server Name] Text (255));",
    "CREATE TABLE [Siebel_Scripts] ([Siebel Script ID] Long, [Siebel Script Name] Text (255));",
    "CREATE TABLE [IP_Address] ([IP ID] Long, [IP Address] Text (50));",
};

// A row of Event_map held in memory. Rows gives out the ids in the order in which it appends, so
// the transactions come first and events[t] is transaction t.
struct TEvent {
    int32_t id;
    std::string type;
    std::string name;
};

// Writes the database of one version; every statement is in the Jet dialect.
class TWriter {
public:
    // Keeps references to the spec and the connection, so both must outlive the writer. The
    // connection must be open before Schema is called; the caller also opens and commits the
    // transaction.
    TWriter(const TOldSessionSpec& spec, TAdoConnection& c) : spec_(spec), c_(c), v_(spec.version) {}

    // Creates the tables of the version and must run before Rows. Many inserts there give no
    // column list, so the column order here is part of the contract: a column added to Event_map,
    // Host, Result or a table filled by Pair needs a matching value in Rows. The tests here change
    // at 1, 2, 3, 5 and 6; versions 3 and 4 have the same tables and differ only in their rows and
    // text files.
    void Schema() {
        // The catalogue and the query cache exist at every version.
        Exec("CREATE TABLE [MetaData] ([Table Name] Text (50), [Field Name] Text (50), [Field Number] Long, [Join Table Name] "
             "Text (50), [Dimension] Text (10), [Dimension Type] Text (20), [Related Dimension] Text (50), [Main Fact Table "
             "Flag] Text (10), [Field Type] Text (20), [Key] Text (20), [Elapsed Time Flag] Text (10));");
        Exec("CREATE TABLE [MastersMap] ([m_index] Long, [m_part] Long, [m_recordcount] Long, [m_table] Text (255), [m_sql] Memo);");
        const std::string aggregates = ", [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double";
        // Event_meter: version 2 adds the handle and the tree path, version 3 the aggregates and
        // drops the second status, the father and the handle.
        std::string event = "CREATE TABLE [Event_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, "
                            "[Value] Double, [Status1] Long";
        // The optional columns shift the ones after them: versions 0 and 1 end up with 14 columns,
        // version 2 with 16 and version 3 onwards with 17. This is why the fact inserts in Rows
        // name their columns.
        if (v_ < 3) event += ", [Status2] Long";
        event += ", [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [Think Time] Double, "
                 "[Wasted Time] Double";
        if (v_ < 3) event += ", [Father ID] Long";
        if (v_ == 2) event += ", [Uniq Handle] Double";
        if (v_ >= 2) event += ", [Tree Path ID] Long";
        if (v_ >= 3) event += aggregates;
        Exec(event + ");");
        const std::string webColumns = "([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Value] Double, "
                                       "[Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long";
        // Version 0 has no table for web events; Rows then puts the hits and the throughput into
        // Event_meter.
        if (v_ >= 1) Exec("CREATE TABLE [WebEvent_meter] " + webColumns + (v_ >= 3 ? aggregates : "") + ");");
        // From here on data points and monitor values leave Event_meter. Monitor_meter has a
        // father but no group, vuser or script, so the fact inserts need a branch of their own for
        // it.
        if (v_ >= 3) {
            Exec("CREATE TABLE [DataPoint_meter] " + webColumns + aggregates + ");");
            Exec("CREATE TABLE [Monitor_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Value] Double, "
                 "[Host ID] Long, [Father ID] Long, [Result ID] Long" + aggregates + ");");
        }
        // Error_meter has two layouts, one for version 2 and one from 3 on, and versions 0 and 1
        // have no such table. The insert in Rows names only columns that both layouts have, so one
        // statement serves both.
        if (v_ == 2) {
            Exec("CREATE TABLE Error_meter ([Event Instance ID] integer,[Event ID] integer ,[End Time] Double,[Error Number] "
                 "integer,[Group ID] integer,[Error ID] integer,[Vuser ID] integer,[Host ID] integer,[Script ID] integer,"
                 "[Result ID] integer,[Line Number] integer,[Parent Handle] double,[Action ID] integer,[File ID] integer,"
                 "[Father ID] integer ,[Iteration Number] integer);");
            Exec("CREATE INDEX [File ID] ON [Error_meter] ([File ID]);");
        }
        if (v_ >= 3)
            Exec("CREATE TABLE Error_meter ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, [Group ID] Long, "
                 "[Error ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] Long, [Line Number] Long, "
                 "[Parent Handle] Double, [Action ID] Long, [Father ID] Long, [Iteration Number] Long" + aggregates +
                 ", [Value] Double);");
        if (v_ >= 2) {
            Exec("CREATE TABLE ErrorMessage ([Error ID] Integer, [Error Message] Text (128));");
            Exec("CREATE TABLE ScriptActions ([Action ID] Integer, [Action Name] Text (50));");
            Exec("CREATE TABLE ScriptFiles ([File ID] Integer, [File Name] Text (50));");
            Exec("CREATE TABLE Event_path ([Tree Path ID] Integer, [Tree Path] Text (120));");
            Exec("CREATE TABLE Breakdown_path ([Tree Path ID] Integer, [Tree Path] Text (120));");
            // Rows fills only eleven of these columns, and only from version 4 on; the times of
            // the single stages stay null.
            std::string bd = "CREATE TABLE BreakDown_meter ([Event Instance ID] Double,[Event ID] integer,[End Time] Double,"
                             "[Value] double,[Status1] integer,[Tree Path ID] integer,[Group ID] integer,[Vuser ID] integer,"
                             "[Host ID] integer,[Script ID] integer,[Father ID] integer,[Result ID] integer,[Think Time] double,"
                             "[Wasted Time] double,[Father Instance ID] double,[DNS Resolution] double,[Connection] double,"
                             "[Network] double,[Server] double,[First Buffer] double,[Receive] double,[SSL Handshaking] double,"
                             "[FTP Authentication] double,[Size] double,[Error] double,[Client] double";
            if (v_ >= 3) bd += ",[HTTPStatus] Integer,[ReatryCount] Integer,[LastSockErr] Integer,[SockFuncErr] Integer,"
                               "[BDStageErr] Integer,[ServerIP] Long";
            Exec(bd + ");");
            // The insert into this table in Rows gives five values without column names. It runs
            // from version 4 on, where the Describe ID added at 3 is present.
            Exec(std::string("CREATE TABLE BreakDown_map ([Event ID] Integer, [Event Type] Text (50), [Event Name] Text (50), "
                             "[Event Full Name] Memo") + (v_ >= 3 ? ", [Describe ID] Long" : "") + ");");
        }
        // These three tables stay empty. The Describe ID of -1 that Rows writes into the maps
        // therefore points to no row of Description.
        if (v_ >= 3) {
            Exec("CREATE TABLE Notifications ([Property Name] Text (50),[Property Value1] Text (255),[Property Value2] Text "
                 "(255),[FVal1] Double,[FVal2] Double,[IntVal] integer,[Add Info] Text (120));");
            Exec("CREATE TABLE RTSInfo ([RTS ID] Integer, [Result ID] Byte, [Script ID] Integer, [File Name] Text (50), "
                 "[Script Type] Text (50), [PathToScript] Text (120));");
            Exec("CREATE TABLE Description ([Describe ID] Long, [DescText] Memo);");
        }
        // The insert in Rows leaves out Script ID, so it works with and without the column; from
        // version 3 on the script of these rows is null.
        Exec(std::string("CREATE TABLE [VuserEvent_meter] ([End Time] Long, [Group ID] Long, [Vuser ID] Long, [Vuser Status ID] "
                         "Long, [Vuser End Status ID] Long, [InOut Flag] Long, [Result ID] Long, [Host ID] Long") +
             (v_ >= 3 ? ", [Script ID] Long" : "") + ");");
        Exec(std::string("CREATE TABLE [Event_map] ([Event ID] Long, [Event Type] Text (50), [Event Name] Text (255)") +
             (v_ >= 3 ? ", [Describe ID] Long" : "") + ");");
        Exec("CREATE TABLE [Result] ([Result ID] Long, [Scenario Name] Text (255), [Result Name] Text (255), [Time Zone] Long, "
             "[Start Time] Double, [Stop Time] Double);");
        Exec(std::string("CREATE TABLE [Host] ([Host ID] Long, [Host Name] Text (255)") +
             (v_ >= 3 ? ", [Host Location] Text (50)" : "") + ");");
        Exec("CREATE TABLE [Script] ([Script ID] Long, [Script Name] Text (255));");
        Exec("CREATE TABLE [VuserGroup] ([Group ID] Long, [Group Name] Text (255));");
        Exec("CREATE TABLE [VuserId] ([Vuser ID] Long, [Vuser Name] Text (50));");
        Exec("CREATE TABLE [VuserStatus] ([Vuser Status ID] Long, [Vuser Status Name] Text (50));");
        Exec("CREATE TABLE [VuserEndStatus] ([Vuser End Status ID] Long, [Vuser End Status Name] Text (50));");
        Exec("CREATE TABLE [TransactionEndStatus] ([Status1] Long, [Transaction End Status] Text (50));");
        // Present only with a summary; Rows then adds one row for each transaction.
        if (spec_.summary)
            Exec("CREATE TABLE [TransResponseTime] ([Minimum] Double, [Average] Double, [Maximum] Double, [Event Name] Text (255));");
        if (v_ >= 5)
            for (const char* sql : TablesOfVersion5) Exec(sql);
        if (v_ >= 6)
            for (const char* sql : TablesOfVersion6) Exec(sql);
        // A cached template graph's table, which the session file lists until version 2.
        if (v_ < 2) Exec("CREATE TABLE [SbaGraph0] ([Event Name] Text (255), [Value] Double);");
    }

    // Fills the tables that Schema created and returns the expected row counts by table. It also
    // sets scenarioEnd_ and firstTransactionName_, which the caller reads afterwards. The model
    // must have at least one transaction, since the first one serves as the root of the tree
    // paths.
    TOldSessionManifest Rows() {
        gen::TGenKnobs knobs;
        knobs.seed = spec_.seed;
        const gen::TGenRunModel model = gen::MakeRunModel(knobs);
        // The fact values are drawn from this stream. No draw below depends on the version or on
        // the summary, so one seed asks for the same sequence of draws at each version. A draw
        // placed under a version test would shift the values of the rows that follow it.
        gen::TGenRandom r = gen::TGenRandom(spec_.seed).Fork("old_session");
        TOldSessionManifest m;

        // Dimension tables.
        for (size_t i = 0; i < model.groups.size(); ++i) Pair("VuserGroup", int32_t(i), model.groups[i]);
        // The id is the position in the list. Index gives the same position back when the facts
        // are written, so the keys match. Vusers differ: they keep the id that the model gave
        // them.
        for (size_t i = 0; i < model.scripts.size(); ++i) Pair("Script", int32_t(i), model.scripts[i]);
        for (size_t i = 0; i < model.hosts.size(); ++i)
            Exec("INSERT INTO [Host] VALUES (" + std::to_string(i) + ", '" + model.hosts[i] + "'" +
                 (v_ >= 3 ? ", 'N/A'" : "") + ");");
        for (size_t i = 0; i < model.vusers.size(); ++i) Pair("VuserId", model.vusers[i].id, std::to_string(model.vusers[i].id));
        const char* statuses[] = {"Load", "Ready", "Run", "Pause", "Quit"};
        // The ids run from 0 to 4, and 4, "Quit", is the status written for each vuser's event row
        // below.
        for (int i = 0; i < 5; ++i) Pair("VuserStatus", i, statuses[i]);
        // Only the names change at version 3; the ids 0 to 3 keep their meaning. The names for
        // transactions below stay "Pass" and "Fail" at each version. The graph definitions change
        // to the new names later, at version 4.
        const bool renamed = v_ >= 3;
        Pair("VuserEndStatus", 0, "N/A");
        Pair("VuserEndStatus", 1, renamed ? "Passed" : "Pass");
        Pair("VuserEndStatus", 2, renamed ? "Stopped" : "Abort");
        Pair("VuserEndStatus", 3, renamed ? "Failed" : "Fail");
        Pair("TransactionEndStatus", 0, "Fail");
        Pair("TransactionEndStatus", 1, "Pass");
        // Id 0 is the entry for no path. The unknown path, -1, follows only at version 3, so a
        // version 2 database has one row in Event_path and a version 3 database two.
        if (v_ >= 2) {
            Pair("TransactionEndStatus", 2, "Abort");
            Pair("Event_path", 0, "NONE");
            Pair("Breakdown_path", 0, "NONE");
        }
        if (v_ >= 3) Pair("Event_path", -1, "Unknown");
        // From 4 on the transactions other than the first run inside it, and a page with its
        // resource inside the first transaction; the paths are texts until the upgrade to 7.
        if (v_ >= 4) {
            // Path 1 means "inside the first transaction"; PathOf gives this id to the events that
            // run there. The same text appears in the filter of the percentile graph and in the
            // metadata cache, so all of them must come from the same name.
            Pair("Event_path", 1, model.transactions[0]);
            Pair("Breakdown_path", 1, model.transactions[0]);
            Pair("Breakdown_path", 2, model.transactions[0] + " -> page_1");
            Exec("INSERT INTO BreakDown_map VALUES (1, 'Page', 'page_1', 'http://host/page_1', -1);");
            Exec("INSERT INTO BreakDown_map VALUES (2, 'Resource', 'img_1', 'http://host/img_1.gif', -1);");
            // Row 1 is the page on path 1, row 2 the resource on path 2, which lies inside the
            // page. The instance ids are 900001 and 900002, far above the counter for the facts,
            // which starts at 1.
            for (int i = 1; i <= 2; ++i)
                Exec("INSERT INTO BreakDown_meter ([Event Instance ID], [Event ID], [End Time], [Value], [Status1], "
                     "[Tree Path ID], [Group ID], [Vuser ID], [Host ID], [Script ID], [Result ID]) VALUES (" +
                     std::to_string(900000 + i) + ", " + std::to_string(i) + ", " + std::to_string(i) + ", 0.5, 1, " +
                     std::to_string(i) + ", 0, 1, 0, 0, 0);");
        }
        // The result keeps the absolute start and stop times of the scenario, while the facts
        // below are timed in seconds from its start.
        Exec("INSERT INTO [Result] VALUES (0, 'scenario', 'res', 0, " + std::to_string(model.scenarioStart) + ", " +
             std::to_string(model.scenarioEnd) + ");");
        // Two rows of the catalogue, each with a value for all eleven columns in table order.
        // Event ID is joined to Event_map, and End Time is the one flagged as the elapsed time.
        Exec("INSERT INTO [MetaData] VALUES ('Event_meter', 'Event ID', 1, 'Event_map', 'no', 'nil', 'nil', 'yes', 'integer', "
             "'nil', 'no');");
        Exec("INSERT INTO [MetaData] VALUES ('Event_meter', 'End Time', 2, 'nil', 'yes', 'continuous', 'nil', 'yes', 'double', "
             "'nil', 'yes');");

        // Events.
        std::vector<TEvent> events;
        // Ids start at 1 and follow the order of the list. With three transactions, these get 1 to
        // 3, hits 4, throughput 5, the data point 6, the rendezvous 7 and the two monitors 8 and
        // 9.
        int32_t next = 1;
        for (const std::string& t : model.transactions) events.push_back({next++, "Transaction", t});
        const int32_t hits = next++, throughput = next++, point = next++, rendezvous = next++;
        events.push_back({hits, "Web", "Hits"});
        events.push_back({throughput, "Web", "Throughput"});
        events.push_back({point, "DataPoint", "dp_plain"});
        events.push_back({rendezvous, "Rendezvous", "meet"});
        std::vector<int32_t> monitors;
        for (int i = 0; i < 2; ++i) {
            monitors.push_back(next);
            events.push_back({next++, "Unix Resources", "CPU Utilization " + std::to_string(i)});
        }
        // With a summary each transaction gets a second event of type "TPS" under the same name.
        // These ids come last, 10 to 12 for three transactions, so the other events have the same
        // ids with and without a summary.
        std::vector<int32_t> tps;
        if (spec_.summary)
            for (const std::string& t : model.transactions) {
                tps.push_back(next);
                events.push_back({next++, "TPS", t});
            }
        // Must be set before the first fact is written, because PathOf compares the event ids with
        // these fields.
        firstTransaction_ = events[0].id;
        firstTransactionName_ = events[0].name;
        rendezvous_ = rendezvous;
        for (const TEvent& e : events)
            Exec("INSERT INTO [Event_map] VALUES (" + std::to_string(e.id) + ", '" + e.type + "', '" + e.name + "'" +
                 (v_ >= 3 ? ", -1" : "") + ");");

        // Facts.
        int64_t instance = 0, trans = 0, web = 0, points = 0, mons = 0, kept = 0;
        const int64_t start = model.scenarioStart;
        // Inserts one fact row. The column list and the value list grow side by side, so each
        // addition to one needs its partner in the other at the same place. Status and wasted time
        // reach only Event_meter; for Monitor_meter the group, vuser and script are dropped too.
        auto fact = [&](const std::string& table, int32_t event, double time, double value, int status, int group,
                        int vuser, int host, int script, double wasted) {
            ++instance;
            std::string sql = "INSERT INTO [" + table + "] ([Event Instance ID], [Event ID], [End Time], [Value]";
            std::string values = std::to_string(instance) + ", " + std::to_string(event) + ", " + Num(time) + ", " + Num(value);
            if (table == "Monitor_meter") {
                sql += ", [Host ID], [Father ID], [Result ID]";
                values += ", " + std::to_string(host) + ", 0, 0";
            } else {
                if (table == "Event_meter") {
                    sql += ", [Status1], [Think Time], [Wasted Time]";
                    values += ", " + std::to_string(status) + ", 0, " + Num(wasted);
                    // The column exists from version 2 on, but versions 2 and 3 leave it null; the
                    // rows point to a path only from version 4 on.
                    if (v_ >= 4) {
                        sql += ", [Tree Path ID]";
                        values += ", " + std::to_string(PathOf(event));
                    }
                }
                sql += ", [Group ID], [Vuser ID], [Host ID], [Script ID], [Result ID]";
                values += ", " + std::to_string(group) + ", " + std::to_string(vuser) + ", " + std::to_string(host) + ", " +
                          std::to_string(script) + ", 0";
            }
            // Each row stands for a single measurement, so the maximum and the minimum are the
            // value itself, the sum of squares is its square and the count is 1. A value of 1.5
            // gives 1.5, 1.5, 2.25 and 1.
            if (v_ >= 3) {
                sql += ", [Amaximum], [Aminimum], [AsumSq], [Acount]";
                values += ", " + Num(value) + ", " + Num(value) + ", " + Num(value * value) + ", 1";
            }
            Exec(sql + ") VALUES (" + values + ");");
        };
        // Version 0 puts all these facts into Event_meter, versions 1 and 2 move the web events
        // out, and from 3 on each kind has its own table. The names must agree with the tables
        // that Schema creates at the same versions.
        const std::string webTable = v_ >= 1 ? "WebEvent_meter" : "Event_meter";
        const std::string pointTable = v_ >= 3 ? "DataPoint_meter" : "Event_meter";
        const std::string monitorTable = v_ >= 3 ? "Monitor_meter" : "Event_meter";
        for (const gen::TGenVuser& u : model.vusers) {
            const int group = Index(model.groups, u.group), host = Index(model.hosts, u.host),
                      script = Index(model.scripts, u.script);
            for (size_t t = 0; t < model.transactions.size(); ++t)
                for (int k = 0; k < 2; ++k) {
                    // Each vuser runs each transaction twice, ten seconds apart: first passed
                    // (status 1), then failed (status 0). For a vuser that starts running 20
                    // seconds into the scenario, the third transaction (t = 2) ends at 22 and 32.
                    const double time = double(u.runTime - start) + 10.0 * k + double(t);
                    fact("Event_meter", events[t].id, time, 0.5 + double(r.Range(0, 400)) / 100.0, k == 0 ? 1 : 0, group,
                         u.id, host, script, spec_.summary ? 2 : 0);
                    ++trans;
                }
            // One row for each vuser at the moment it ends, with status 4, "Quit", and the end
            // status from the model.
            Exec("INSERT INTO [VuserEvent_meter] ([End Time], [Group ID], [Vuser ID], [Vuser Status ID], [Vuser End Status ID], "
                 "[InOut Flag], [Result ID], [Host ID]) VALUES (" + std::to_string(u.endTime - start) + ", " +
                 std::to_string(group) + ", " + std::to_string(u.id) + ", 4, " + std::to_string(u.endStatus) + ", 0, 0, " +
                 std::to_string(host) + ");");
            ++m["VuserEvent_meter"];
        }
        // Five seconds of data give 10 web rows, 5 data points and, with two monitors, 10 monitor
        // rows. The monitor rows carry vuser 0, the others vuser 1.
        for (int s = 1; s <= 5; ++s) {
            fact(webTable, hits, s, double(r.Range(1, 50)), 0, 0, 1, 0, 0, 0);
            fact(webTable, throughput, s, double(r.Range(100, 5000)), 0, 0, 1, 0, 0, 0);
            web += 2;
            fact(pointTable, point, s, double(r.Range(0, 9)), 0, 0, 1, 0, 0, 0);
            ++points;
            for (int32_t mon : monitors) {
                fact(monitorTable, mon, s, double(r.Range(0, 100)), 0, 0, 0, 0, 0, 0);
                ++mons;
            }
        }
        // The only rendezvous row. From version 4 on PathOf puts it at -1, the "Unknown" path.
        fact("Event_meter", rendezvous, 3, 4, 0, 0, 1, 0, 0, 0);
        ++kept;
        if (spec_.summary) {
            // Two rows are inserted for each transaction but kept rises by one, since only the
            // counting row lives on. With three transactions, six rows are written and three are
            // expected.
            for (size_t t = 0; t < tps.size(); ++t) {
                // A passed row (removed by the fold) and a counting row (folded into its transaction).
                fact("Event_meter", tps[t], 5, 3, 1, 0, 1, 0, 0, 0);
                fact("Event_meter", tps[t], 6, 2, 0, 0, 1, 0, 0, 0);
                ++kept;
                Exec("INSERT INTO [TransResponseTime] VALUES (0.25, 1, 4.5, '" + model.transactions[t] + "');");
            }
        }
        // The two rows carry error ids 0 and 1 and take the next instance ids. Versions 0 and 1
        // have no Error_meter table, so the insert must stay behind this test.
        if (v_ >= 2)
            for (int i = 0; i < 2; ++i) {
                Exec(std::string("INSERT INTO [Error_meter] ([Event Instance ID], [Event ID], [End Time], [Group ID], [Error ID], "
                                 "[Vuser ID], [Host ID], [Script ID], [Result ID]) VALUES (") +
                     std::to_string(++instance) + ", 0, " + std::to_string(i + 1) + ", 0, " + std::to_string(i) + ", 1, 0, 0, 0);");
                ++m["Error_meter"];
            }
        if (v_ < 2) Exec("INSERT INTO [SbaGraph0] VALUES ('x', 1);");

        // With a summary, one more group, script, host and vuser is expected than Rows inserts.
        // Three hosts in the model, for example, give an expected count of 4.
        const int64_t aggregated = spec_.summary ? 1 : 0;
        // The counts from here on follow the kinds of facts and not the tables they were stored
        // in. A version 0 database holds its web rows in Event_meter, yet they are counted as 10
        // rows of WebEvent_meter. A change to the facts above has to be carried into these
        // numbers.
        m["Event_meter"] = trans + kept;
        m["WebEvent_meter"] = web;
        m["DataPoint_meter"] = points;
        m["Monitor_meter"] = mons;
        // The TPS events are taken off because their rows are folded into the transactions of the
        // same name.
        m["Event_map"] = int64_t(events.size()) - int64_t(tps.size());
        m["VuserGroup"] = int64_t(model.groups.size()) + aggregated;
        m["Script"] = int64_t(model.scripts.size()) + aggregated;
        m["Host"] = int64_t(model.hosts.size()) + aggregated;
        m["VuserId"] = int64_t(model.vusers.size()) + aggregated;
        m["VuserEndStatus"] = 4;
        // The same number at each version, although versions 0 and 1 insert only "Fail" and
        // "Pass".
        m["TransactionEndStatus"] = 3;
        // Below version 4 the expected paths are the entries for none and unknown, even where the
        // old database has fewer or no path table. From 4 on the first transaction's path makes it
        // 3; Breakdown_path then has none, the transaction and the page.
        m["Event_path"] = v_ >= 4 ? 3 : 2;
        m["Breakdown_path"] = v_ >= 4 ? 3 : 1;
        // Schema does not create MsrsTreePath; its count is for the paths after they have been
        // turned from texts into nodes. Three transactions give 5.
        if (v_ >= 4) {
            m["BreakDown_meter"] = 2;
            m["BreakDown_map"] = 2;
            // One node per transaction and the page and its resource.
            m["MsrsTreePath"] = int64_t(model.transactions.size()) + 2;
        }
        m["Result"] = 1;
        // Adding 0 makes sure that the entry exists: versions 0 and 1 get a count of 0, later ones
        // keep their 2.
        m["Error_meter"] += 0;
        // Set at each version, also where Schema creates no such table. As -1 cannot be a number
        // of rows, readers of the manifest must handle it apart from the counts.
        m["SbaGraph0"] = -1;
        // A length, measured from the start of the scenario like the fact times, and not the
        // absolute end time stored in the Result table.
        scenarioEnd_ = model.scenarioEnd - model.scenarioStart;
        return m;
    }

    // Valid only after Rows has run; until then it is 0. The caller writes it into the session
    // file as the end of both the session and the result.
    int64_t scenarioEnd_ = 0;
    std::string firstTransactionName_;

private:
    // The old tree path of an Event_meter row: the first transaction at the root (0), the others
    // inside it (1), the rendezvous at the unknown path (-1).
    int32_t PathOf(int32_t event) const {
        if (event == firstTransaction_) return 0;
        if (event == rendezvous_) return -1;
        // The TPS events also end up here, even the one named after the first transaction, since
        // it has an id of its own.
        return 1;
    }
    // Runs one statement on the shared connection, inside the transaction that the caller has
    // opened.
    void Exec(const std::string& sql) { c_.Execute(sql); }
    // For tables whose columns are exactly an id and a text, in this order, as no column names are
    // given. The text goes between the quotes unchanged.
    void Pair(const std::string& table, int32_t id, const std::string& text) {
        Exec("INSERT INTO [" + table + "] VALUES (" + std::to_string(id) + ", '" + text + "');");
    }
    // Gives six decimals and no exponent, so 2.25 becomes 2.250000.
    static std::string Num(double v) {
        std::string s = std::to_string(v);
        return s;
    }
    // Returns the position of the first equal item, which is the id used for it in the dimension
    // table. A name that is not in the list gives 0, the id of the first item.
    static int Index(const std::vector<std::string>& items, const std::string& item) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item) return int(i);
        return 0;
    }

    const TOldSessionSpec& spec_;
    TAdoConnection& c_;
    int v_;
    // Event ids start at 1, so this start value matches no event until Rows sets the real ids.
    int32_t firstTransaction_ = -100;
    int32_t rendezvous_ = -100;
};

// Replaces an existing file. Binary mode keeps the line ends as written on each platform. A failed
// open leaves the stream in a failed state, so the one test after writing covers the open as well.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The graph definitions the session keeps open. Until version 4 they carry the old names.
void WriteGraphs(const fs::path& folder, int version, const std::string& firstTransaction) {
    // The first graph has three additional filters in the old form and two in the new one. The
    // "Vuser Status" filter is left out there, so the end status filter moves from number 2 to
    // number 1. NumAdditionalFilters must match the number of filter sections that follow.
    const bool old = version < 4;
    // A "SD" template with three additional filters, the second on "Vuser Status".
    WriteText(folder / "Result0_Graph0.def",
              std::string("[BasicInfo]\nTemplateName=") + (old ? "SDResponseTime" : "ResponseTime") +
                  "\nChartType=Simple\nTitle=Average Transaction Response Time\nChartGroup=Transactions\n\n"
                  "[Graph Definitions]\nMainFactTableName=Event_meter\nNumSelectStrings=1\nNumBasicFilters=0\n"
                  "NumAdditionalFilters=" + (old ? "3" : "2") + "\nNumRawDataFilters=0\nBasicGroupBy=Transaction Name\n"
                  "AdditionalGroupBy=" + (old ? "Transaction,Vuser ID" : "Transaction Name,Vuser ID") +
                  "\nHasGranularity=1\nUserGranularity=1\nTableName=SbaGraphTable0\n\n"
                  "[SelectString0]\nDimension=Value\nAggregateFunction=Avg\nResultSetAggregateFunction=Y Value\n"
                  "Title=Response Time\n\n[Granularity]\nDimension=Scenario Elapsed Time\n\n"
                  "[AdditionalFilter0]\nDimension=" + (old ? "Transaction" : "Transaction Name") +
                  "\nDimensionTableName=Event_map\nValues=" + "trans_1\n\n" +
                  (old ? "[AdditionalFilter1]\nDimension=Vuser Status\nDimensionTableName=VuserStatus\nValues=Run\n\n"
                         "[AdditionalFilter2]\nDimension=Vuser End Status\nDimensionTableName=VuserEndStatus\nValues=Pass,Fail\n"
                       : "[AdditionalFilter1]\nDimension=Vuser End Status\nDimensionTableName=VuserEndStatus\n"
                         "Values=Passed,Failed\n"));
    // A renamed template.
    WriteText(folder / "Result0_Graph1.def",
              std::string("[BasicInfo]\nTemplateName=") + (old ? "TransResponse" : "TransactionSummary") +
                  "\nChartType=Simple\nTitle=Transaction Summary\nChartGroup=Transactions\n\n[Graph Definitions]\n"
                  "MainFactTableName=Event_meter\nNumSelectStrings=1\nNumBasicFilters=0\nNumAdditionalFilters=0\n"
                  "BasicGroupBy=Transaction Name,Transaction End Status\nHasGranularity=0\n\n"
                  "[SelectString0]\nDimension=Value\nAggregateFunction=Count\nResultSetAggregateFunction=Y Value\n"
                  "Title=Transactions\n");
    // A graph known only by its help context.
    WriteText(folder / "Result0_Graph2.def",
              std::string("[BasicInfo]\n") + (old ? "" : "TemplateName=Hits per Second\n") +
                  "HelpContext=7301\nChartType=Simple\nTitle=Hits per Second\nChartGroup=Web\n\n[Graph Definitions]\n"
                  "MainFactTableName=WebEvent_meter\nNumSelectStrings=1\nNumBasicFilters=0\nNumAdditionalFilters=0\n"
                  "HasGranularity=1\nUserGranularity=1\n\n[SelectString0]\nDimension=Value\nAggregateFunction=SumG\n"
                  "ResultSetAggregateFunction=Y Value\nTitle=Hits\n\n[Granularity]\nDimension=Scenario Elapsed Time\n");
    // A percentile graph; from 4 on it is filtered by a path text and grouped by the path.
    const bool paths = version >= 4;
    // The count of 2 or 0 and the two filter sections hang on the same flag and must change
    // together. The first filter's value is the text of path 1 in Event_path. The second keeps
    // "Pass" and "Fail", since the names in TransactionEndStatus are not changed at version 3.
    WriteText(folder / "Result0_Graph3.def",
              std::string("[BasicInfo]\nTemplateName=") + (old ? "SDPercentile" : "Percentile") +
                  "\nTitle=Transaction Response Time (Percentile)\nChartGroup=Transactions\n\n[Graph Definitions]\n"
                  "MainFactTableName=Event_meter\nPercentile=1\nNumSelectStrings=0\nNumBasicFilters=0\n"
                  "NumAdditionalFilters=" + (paths ? "2" : "0") + "\n" +
                  (paths ? "AdditionalGroupBy=Transaction Father Tree path\nTableName=SbaGraphTable3\n\n"
                           "[AdditionalFilter0]\nDimension=Transaction Father Tree path\nDimensionTableName=Event_path\nValues=" +
                           firstTransaction + "\n\n[AdditionalFilter1]\nDimension=Trans End Status\n"
                           "DimensionTableName=TransactionEndStatus\nValues=Pass,Fail\n"
                         : ""));
}

// The summary a session of version 4 to 6 keeps: the average hits per second, a transaction
// summary value and a multi-graph table.
std::string OldSummary(int version) {
    return "[SummaryData]\nVerNo=" + std::to_string(version) + "\nNumberOfLine=3\nNumFilters=1\n\n"
           "[SDFilter0]\nDimensionType=Discrete\nDimension=Vuser ID\nDimensionTableName=VuserId\nValues=1\n\n"
           "[Line0]\nFieldCount=2\n\n[Line0_Field0]\nFieldName=Average Hits per Second:\nFieldType=3\nSpacesCount=2\n\n"
           "[Line0_Field1]\nFieldName=Average:\nFieldType=0\nSeeFraction=0\nTemplateName=HitsperSecond\nAggFunc=Avg\n\n"
           "[Line1]\nFieldCount=1\n\n[Line1_Field0]\nFieldName=Transactions:\nFieldType=0\nTemplateName=TransactionSummary\n"
           "FilterDimention=Status\nAggFunc=Sum\n\n"
           "[Line2]\nFieldCount=1\nIsTable=1\n\n[Line2_Field0]\nFieldName=Transactions\nFieldType=7\nNumOfGraphs=1\n"
           "TemplateName0=TransactionSummary\nAllHeaders=Transaction Name,Minimum,Average,Maximum\nCompleteValuesTo=0\n"
           "NumOfTemporarySelectString=0\nJoinedSelectString=SELECT * FROM [Table0]\n";
}

// The metadata cache: from 4 on with the path dimension of both fact tables.
std::string OldMetadataCache(int version, const std::string& firstTransaction) {
    // Older versions get a text without any section or key, so nothing can be read from it as a
    // dimension.
    if (version < 4) return "stale metadata cache\n";
    // The two path values repeat the texts that Rows stores: path 1 of Event_path and path 2 of
    // Breakdown_path, the page inside the first transaction.
    return "[Event_meter_Dim0]\nDimension=Tree Path\nDimensionType=discrete\nValues=" + firstTransaction +
           "\n\n[Breakdown_meter_Dim0]\nDimension=Tree Path\nDimensionType=discrete\nValues=" + firstTransaction +
           " -> page_1\n\n[Event_meter_Dim1]\nDimension=Transaction Name\nDimensionType=discrete\nValues=" +
           firstTransaction + "\n";
}

}  // namespace

// Trailing separators are cut so that the manifest lies beside the folder and not in it: "runs/a/"
// gives "runs/a.manifest", where plain appending would give "runs/a/.manifest".
std::string ManifestPathOf(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    return f + ".manifest";
}

// Sets one field of the spec from a key=value text. The split is at the first equals sign, so the
// value may contain others. A rejected argument throws before its field is changed, and a key
// given again replaces the earlier value.
void ApplyOldSessionArg(TOldSessionSpec& spec, const std::string& arg) {
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected key=value: " + arg);
    const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
    // The whole value must be a number within the limits. For "12x" stol reads 2 of 3 characters,
    // so the lengths differ and the value is refused. Text such as "abc" or a number too large for
    // long makes stol throw; used is then 0 and the same test refuses it with the same message.
    auto number = [&](long lo, long hi) {
        size_t used = 0;
        long n = 0;
        try {
            n = std::stol(value, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != value.size() || n < lo || n > hi) throw std::invalid_argument("bad value: " + arg);
        return n;
    };
    // The limits here are the ones the rest of the code relies on for version and kind. The upper
    // limit of the seed fits into a long even where that has 32 bits.
    if (key == "version") spec.version = int(number(0, 6));
    else if (key == "kind") spec.kind = int(number(0, 2));
    else if (key == "server") spec.server = value;
    else if (key == "summary") spec.summary = number(0, 1) == 1;
    else if (key == "seed") spec.seed = uint64_t(number(0, 2147483647));
    else throw std::invalid_argument("unknown key: " + key);
}

// Builds a database name of letters, digits and underscores, which can stand in brackets in the
// CREATE DATABASE statement. The process id keeps runs in different processes apart: folder "Run
// 1" in process 4711 gives old_run_1_4711. The casts to unsigned char are needed because the
// character functions are undefined for negative values.
std::string ServerDatabaseOf(const std::string& name) {
    std::string db = "old_";
    for (char c : name) db += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
    return db + "_" + std::to_string(::getpid());
}

// Checks the spec before it creates anything, then writes the database, the session file, the
// graphs, the cache, the summary and last the manifest. Errors are reported by exceptions, and
// what was written before one stays in place. Kinds 0 and 1 both use a database file and differ
// only in the DBType they record.
TOldSessionManifest WriteOldSession(const TOldSessionSpec& spec) {
    if (spec.kind == 2 && spec.version < 1) throw std::runtime_error("the server kind starts at version 1");
    if (spec.kind == 2 && spec.server.empty()) throw std::runtime_error("the server kind needs server=<host>");
    if (spec.folder.empty()) throw std::runtime_error("no session folder");
    fs::path folder = spec.folder;
    while (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
    // The folder's own name is also the base name of its files: a folder "old5" holds old5.sba and
    // old5.mdb. This needs the trailing separators removed above, as a path ending in one has an
    // empty file name.
    const std::string name = folder.filename().string();
    fs::create_directories(folder);
    const fs::path sessionFile = folder / (name + ".sba");
    const fs::path database = folder / (name + ".mdb");
    // Either file is enough to refuse the folder, so an existing session is not mixed with a new
    // one.
    if (fs::exists(sessionFile) || fs::exists(database))
        throw std::runtime_error("the folder holds a session already: " + folder.string());

    const bool server = spec.kind == 2;
    const std::string serverDatabase = server ? ServerDatabaseOf(name) : std::string();
    // Used for two catalogues: master, to create the new database, and then the new database
    // itself. The names are quoted because a value could contain characters that have a meaning in
    // a connection string.
    const auto serverConnection = [&](const std::string& catalog) {
        return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=" +
               QuoteConnectionValue(catalog) + ";Data Source=" + QuoteConnectionValue(spec.server) + ";OLE DB Services = -2";
    };
    if (server) {
        TAdoConnection master;
        master.SetConnectionString(serverConnection("master"));
        master.Open();
        // Run on its own, with no transaction open, as SQL Server does not allow CREATE DATABASE
        // inside one.
        master.Execute("CREATE DATABASE [" + serverDatabase + "]");
    } else {
        CreateSqliteDatabaseFile(database.string());
    }
    TOldSessionManifest manifest;
    int64_t scenarioEnd = 0;
    std::string firstTransaction;
    {
        TAdoConnection c;
        c.SetConnectionString(server ? serverConnection(serverDatabase)
                                     : "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                           QuoteConnectionValue(database.string()));
        c.Open();
        TWriter w(spec, c);
        // Tables and rows share one transaction, and the commit is reached only when each
        // statement has succeeded.
        c.BeginTrans();
        w.Schema();
        manifest = w.Rows();
        c.CommitTrans();
        c.Close();
        // Read after Rows has set them and before the writer goes out of scope; the text files
        // below need both.
        scenarioEnd = w.scenarioEnd_;
        firstTransaction = w.firstTransactionName_;
    }
    const int v = spec.version;
    // The session times are relative, so the start is 0 and the end is the scenario's length. The
    // server, its database and WinIntSec are written only for the server kind.
    std::string session = "[Workspace]\nVerNo=" + std::to_string(v) + "\nNumResults=1\nIsSummaryData=" +
                          (spec.summary ? "1" : "0") + "\nDBType=" + std::to_string(spec.kind) +
                          (server ? "\nCurrServer=" + spec.server + "\nDataBaseName=" + serverDatabase + "\nWinIntSec=1" : "") +
                          "\nSessionStartTime=0\nSessionEndTime=" + std::to_string(scenarioEnd) + "\n\n";
    // Only the path of the result file is recorded; nothing here creates it. NumGraphs must equal
    // the number of Result0 definitions that WriteGraphs writes, which is 4.
    session += "[Result0]\nResultPath=" + (folder / "res" / "res.lrr").string() +
               "\nResultID=0\nScenarioStartTime=0\nScenarioEndTime=" + std::to_string(scenarioEnd) + "\nNumGraphs=4\n";
    if (v >= 3) session += std::string("ResInSD=") + (spec.summary ? "1" : "0") + "\nWebGran=5\nFilterEdge=0\nFSartTime=0\nFEndTime=0\n";
    session += "\n[DimensionFunctions]\nDimeFuncCount=1\nDimeFuncType0=FuncFragment\nFunctionName_UI0=Think Time\n";
    // The names and the fragments are parallel lists of three: one expression for the response
    // time itself, one for Aminimum and one for Amaximum, each taking off the think time.
    if (v >= 3)
        session += "DimensionName_UI0=Transaction Response Time,Aminimum,Amaximum\n"
                   "DimensionFragmentValues_UI0=!([Value]-[Think Time])!,!([Value]-[Think Time])!,!([Value]-[Think Time])!\n";
    // Below version 2 one cached graph is listed, and its section names SbaGraph0, the table that
    // Schema creates at the same versions. The count, the section and the table belong together.
    session += "\n[ExsistTemplateGraphs]\nNumberOfGraphs=" + std::string(v < 2 ? "1" : "0") + "\n";
    if (v < 2) session += "\n[Graph_0]\nTableNum=SbaGraph0\n";
    WriteText(sessionFile, session);
    WriteGraphs(folder, v, firstTransaction);
    WriteText(folder / (name + ".mtd"), OldMetadataCache(v, firstTransaction));
    // Only versions 4 to 6 have a summary file. It is written whether or not spec.summary is set,
    // as that flag concerns the summarised rows in the database.
    if (v >= 4) WriteText(folder / (name + ".asc"), OldSummary(v));

    std::string text;
    // One "table=rows" line for each entry, the same numbers that are returned to the caller. The
    // file comes last, after all parts of the session have been written.
    for (const auto& [table, rows] : manifest) text += table + "=" + std::to_string(rows) + "\n";
    WriteText(ManifestPathOf(folder.string()), text);
    return manifest;
}

}  // namespace sba::oldsession
