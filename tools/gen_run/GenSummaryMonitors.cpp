// Summary-data monitor graphs of a run (knob sum_monitors): two more graph
// sections in "sum_data/sum_dat.ini" after the plain graphs, with their token files, and the rows
// the summary-data monitor reader gives for them (data/SummaryData.ini, no time window).
//
// "J2EE_SD": two transactions under the path "Shop" and two methods each (one with an SQL text
// holding a line break, one without SQL); "SD_ServerResources": two counters of one server.
// Measurement texts are the items as escaped comma text, "," and the id.
#include <algorithm>
#include <cmath>
#include <set>

#include "EveTokenWriter.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba::gen {
namespace {

// The id ties a definition in the ini to its records: each record in the token file starts with
// it.
struct TMonMeasurement {
    int32_t id;
    std::vector<std::string> items;
};

// The comma text is escaped before the id is added, so a line break inside an item, as in the
// "select" SQL, cannot split the ini line, and the id stays plain text behind the last comma.
std::string MeasurementText(const TMonMeasurement& m) {
    TStringList list;
    for (const std::string& item : m.items) list.Add(item);
    return EscapeText(list.CommaText(), false) + "," + std::to_string(m.id);
}

// The transaction text must equal an entry of J2eeTransactions(). WriteJ2ee finds the parent by
// position, and a text without a match would yield 2 + 1 = 3, the id of the first method.
struct TJ2eeMethod {
    const char* transaction;
    const char* layer;
    const char* cls;
    const char* method;
    const char* sql;  // "" for none
    const char* appHost;
};

const std::vector<std::string>& J2eeTransactions() {
    static const std::vector<std::string> paths = {"Shop.Order", "Shop.Pay"};
    return paths;
}

// The order sets the ids: the two transactions take 1 and 2, so these take 3 to 6. Repeated layers
// and hosts are deliberate input for the distinct counts: 2 layers, 2 hosts, but 4 classes and 4
// method names.
const std::vector<TJ2eeMethod>& J2eeMethods() {
    static const std::vector<TJ2eeMethod> methods = {
        {"Shop.Order", "EJB", "com.shop.OrderBean", "place", "", "jvm_1"},
        {"Shop.Order", "JDBC", "com.shop.OrderDao", "insert", "insert into orders values (?)", "jvm_1"},
        {"Shop.Pay", "EJB", "com.shop.PayBean", "charge", "", "jvm_1"},
        {"Shop.Pay", "JDBC", "com.shop.PayDao", "select", "select *\nfrom cards where id = ?", "jvm_2"},
    };
    return methods;
}

const std::vector<std::string>& ServerCounters() {
    static const std::vector<std::string> counters = {"Processor Time", "Available MBytes"};
    return counters;
}

constexpr const char* MonitorServer = "sdmon_server";

// Appends to the ini and manifest entries that TSummaryWriter leaves, so it has to run after it:
// that writer truncates "sum_dat.ini" and sets the record total instead of adding to it.
class TMonitorWriter {
public:
    explicit TMonitorWriter(TGenContext& ctx) : ctx_(ctx), m_(ctx.model) {
        const int32_t d = m_.knobs.duration;
        // The same step and bucket count as the plain graphs. A duration of 600 without a
        // granularity gives step 30 and 20 buckets; granularity 7 gives 85 buckets, and the last 5
        // seconds get none. Both max calls keep the values at 1 or more, so short runs cannot
        // divide by zero.
        step_ = m_.knobs.sumGranularity > 0 ? m_.knobs.sumGranularity : std::max(1, d / 20);
        buckets_ = std::max(1, d / step_);
    }

    void Write() {
        const std::string folder = ctx_.folder + "sum_data/";
        if (!ForceDirectories(folder)) throw EInOutError("gen_run: cannot create " + folder);
        TMemIniFile ini(folder + "sum_dat.ini");
        // Numbering goes on behind the graphs already there: with 7 of them the new sections are
        // "graph_7" and "graph_8" and the number becomes 9. Without an ini it starts at 0, and the
        // missing Version is added.
        const int32_t first = ini.ReadInteger("General", "GraphsNumber", 0);
        if (!ini.ValueExists("General", "Version")) ini.WriteInteger("General", "Version", 0);
        WriteJ2ee(ini, folder, "graph_" + std::to_string(first));
        WriteServer(ini, folder, "graph_" + std::to_string(first + 1));
        ini.WriteInteger("General", "GraphsNumber", first + 2);
        // The changes are held in memory until this call, which comes after both token files are
        // closed.
        ini.UpdateFile();
        ctx_.manifest.Set("SummaryData", "GraphsNumber", first + 2);
        ctx_.manifest.Set("SummaryData", "MonitorGraphs", 2);
        // Add, not Set, because the plain graphs' records are already in this total.
        ctx_.manifest.Add("SummaryData", "Records", records_);
    }

private:
    // The end of bucket k: with start 1000 and step 30, bucket 0 is at 1030.
    int32_t BucketTime(int32_t k) const { return m_.scenarioStart + (k + 1) * step_; }

    void Section(TMemIniFile& ini, const std::string& section, const std::string& type,
                 const std::vector<std::string>& texts) {
        ini.WriteString(section, "GraphType", type);
        ini.WriteInteger(section, "Measurement_num", static_cast<int64_t>(texts.size()));
        for (size_t j = 0; j < texts.size(); ++j) ini.WriteString(section, "Measurement_" + std::to_string(j), texts[j]);
    }

    // One record: id, time, value, count, minimum, maximum, sum of squares.
    void Record(TEveTokenWriter& w, int32_t id, double time, double value, double count, double minimum) {
        // The time is written as a double, unlike in the plain graphs, so that it can carry
        // fractions. The sum of squares treats all samples as equal to the value: 1.5 with count 2
        // gives 4.5.
        w.Integer(id);
        w.Double(time);
        w.Double(value);
        w.Double(count);
        w.Double(minimum);
        w.Double(value * 1.5);
        w.Double(value * value * count);
        w.EndRecord();
        ++graphRecords_;
    }

    // Adds up over both graphs: Event_map gets 3 rows from the J2EE paths and 2 from the counters.
    void Count(const char* table, int64_t rows) { ctx_.manifest.Add("SummaryMonitorTables", table, rows); }

    void WriteJ2ee(TMemIniFile& ini, const std::string& folder, const std::string& section) {
        std::vector<TMonMeasurement> txs, methods;
        int32_t id = 1;
        for (const std::string& path : J2eeTransactions()) {
            // The last two items are the own id and the parent's id; a transaction has -1 in the
            // parent's place.
            txs.push_back({id, {"Transaction", "szTransName=" + path, std::to_string(id), "-1"}});
            ++id;
        }
        for (const TJ2eeMethod& jm : J2eeMethods()) {
            const auto tx = std::find(J2eeTransactions().begin(), J2eeTransactions().end(), jm.transaction);
            // Works because transaction ids start at 1 in list order: "Shop.Pay" is at index 1, so
            // its methods get parent 2.
            const int32_t parent = static_cast<int32_t>(tx - J2eeTransactions().begin()) + 1;
            std::vector<std::string> items = {"Method",
                                              std::string("szTransName=") + jm.transaction,
                                              std::string("Layer=") + jm.layer,
                                              std::string("Class=") + jm.cls,
                                              std::string("Method=") + jm.method};
            // Without SQL the item is left out, not written empty, so a method has 9 or 10 items.
            if (*jm.sql) items.push_back(std::string("SQL=") + jm.sql);
            items.push_back(std::string("AppHost=") + jm.appHost);
            items.push_back("Process=java");
            items.push_back(std::to_string(id));
            items.push_back(std::to_string(parent));
            methods.push_back({id, items});
            ++id;
        }
        std::vector<std::string> texts;
        for (const auto& m : txs) texts.push_back(MeasurementText(m));
        for (const auto& m : methods) texts.push_back(MeasurementText(m));
        // Definitions that define nothing: a second one of id 3, a negative id, no id at all.
        texts.push_back(MeasurementText({methods.front().id, {"Method", "Layer=Other"}}));
        texts.push_back(MeasurementText({-3, {"Method", "Layer=Negative"}}));
        texts.push_back("NoId");
        Section(ini, section, "J2EE_SD", texts);

        // Restarted for each graph; records_ keeps the sum of both.
        graphRecords_ = 0;
        TEveTokenWriter w(folder + section + ".dat");
        const int32_t firstTx = txs.front().id;
        // Before the scenario (stored at 0) and after it (stored at the run's length): both written.
        Record(w, firstTx, m_.scenarioStart - 10.5, 1.0, 1, 0.5);
        // Starts at 1 for the early record just written.
        int64_t txRows = 1, methodRows = 0;
        for (int32_t k = 0; k < buckets_; ++k) {
            // A quarter second before the bucket's end: a fractional time that still lies inside
            // the bucket, as a step is at least 1.
            const double t = BucketTime(k) - 0.25;
            for (const auto& m : txs) Record(w, m.id, t, 0.5 + m.id, 2, 0.4);
            txRows += static_cast<int64_t>(txs.size());
            for (const auto& m : methods) Record(w, m.id, t, 0.01 * m.id, 2, 0.005);
            methodRows += static_cast<int64_t>(methods.size());
        }
        // Dropped with a line in the error log: a missing value and a count of 0.
        Record(w, methods.front().id, BucketTime(0), 0.0, 0, 1e100);
        Record(w, methods.back().id, BucketTime(0), 0.0, 0, 5.0);
        // An id no definition names: dropped without a message.
        Record(w, 99, BucketTime(0), 1.0, 1, 1.0);
        Record(w, firstTx, m_.scenarioEnd + 100.0, 1.0, 1, 0.5);
        ++txRows;
        w.Close();
        // Counts what was written, dropped records included. With 20 buckets that is 125 records,
        // but 42 transaction rows and 80 method rows: the two logged drops and id 99 make the
        // difference of 3.
        ctx_.manifest.Set("SummaryData", "Records " + section, graphRecords_);
        ctx_.manifest.Set("SummaryData", "DroppedMonitorRecords", 2);
        records_ += graphRecords_;

        // Sets, since these tables get one row per distinct text.
        std::set<std::string> levels, layers, classes, names, sqls, appHosts;
        for (const std::string& path : J2eeTransactions()) {
            TStringList pieces;
            SplitString(path, pieces, ".", false);
            // "Shop.Order" and "Shop.Pay" share their first level, leaving three: Shop, Order and
            // Pay. MsrsTreePath then expects 3 + 2 + 4 = 9 rows.
            for (const std::string& p : pieces) levels.insert(p);
        }
        for (const TJ2eeMethod& jm : J2eeMethods()) {
            layers.insert(jm.layer);
            classes.insert(jm.cls);
            names.insert(jm.method);
            sqls.insert(jm.sql);  // "" is the "No SQL" row
            appHosts.insert(jm.appHost);
        }
        Count("Event_meter", txRows);
        Count("J2EETBD_meter", methodRows);
        Count("Event_map", static_cast<int64_t>(levels.size()));
        // A row per path level, one per transaction beneath its last level, one per method.
        Count("MsrsTreePath", static_cast<int64_t>(levels.size() + txs.size() + methods.size()));
        Count("J2EE_Methods", static_cast<int64_t>(methods.size()));
        Count("J2EE_LayerNames", static_cast<int64_t>(layers.size()));
        Count("J2EE_ClassNames", static_cast<int64_t>(classes.size()));
        Count("J2EE_MethodNames", static_cast<int64_t>(names.size()));
        Count("J2EE_SQLs", static_cast<int64_t>(sqls.size()));
        Count("AppHost", static_cast<int64_t>(appHosts.size()));
    }

    void WriteServer(TMemIniFile& ini, const std::string& folder, const std::string& section) {
        std::vector<TMonMeasurement> counters;
        // Ids start at 1 again, overlapping those of the J2EE graph; each graph has its own
        // definitions and token file.
        int32_t id = 1;
        for (const std::string& c : ServerCounters()) counters.push_back({id++, {c, std::string("host=") + MonitorServer}});
        std::vector<std::string> texts;
        for (const auto& m : counters) texts.push_back(MeasurementText(m));
        Section(ini, section, "SD_ServerResources", texts);

        graphRecords_ = 0;
        TEveTokenWriter w(folder + section + ".dat");
        // The values climb by 1 per bucket and fall back after seven: counter 2 runs from 20 to
        // 26.
        for (int32_t k = 0; k < buckets_; ++k)
            for (const auto& m : counters) Record(w, m.id, BucketTime(k), 10.0 * m.id + k % 7, 1, 1.0);
        w.Close();
        ctx_.manifest.Set("SummaryData", "Records " + section, graphRecords_);
        records_ += graphRecords_;
        // No record is meant to be dropped here, so written records and rows are equal. Both
        // counters name the same server, hence one Host row.
        Count("Monitor_meter", graphRecords_);
        Count("Event_map", static_cast<int64_t>(counters.size()));
        Count("Host", 1);
    }

    TGenContext& ctx_;
    const TGenRunModel& m_;
    int32_t step_ = 1;
    int32_t buckets_ = 1;
    int64_t graphRecords_ = 0;
    int64_t records_ = 0;
};

}  // namespace

void WriteSummaryMonitors(TGenContext& ctx) {
    if (!ctx.model.knobs.sumMonitors) return;
    TMonitorWriter(ctx).Write();
}

}  // namespace sba::gen
