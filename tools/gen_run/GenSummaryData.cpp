// The "sum_data" folder of a run: "sum_dat.ini" with its graph sections and one
// token file per graph, taken from the same model as the raw files (the same transactions, the
// same passed total and rate, the vusers' lives), and the rows a summary-mode import must give.
#include <algorithm>
#include <fstream>
#include <map>

#include "EveTokenWriter.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {
namespace {

// The graph types in the order they are written; the knob sum_graphs keeps the first ones.
const std::vector<std::string>& SummaryGraphTypes() {
    static const std::vector<std::string> types = {"es_tr_total_trpass", "es_tr_response_time",
                                                   "es_tr_runtime_vusers", "es_tr_tprange_pass",
                                                   "es_tr_aborted",      "HTTP_RC",
                                                   "mic_conn"};
    return types;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw EInOutError("gen_run: cannot write " + path);
}

// Measurement ids: 0 the total, 1..T the transactions, then the vusers and the web points.
struct TIds {
    int32_t transactions = 1;
    int32_t running;
    int32_t http200, nonHttp, connections;
    explicit TIds(int32_t t) : running(t + 1), http200(t + 2), nonHttp(t + 3), connections(t + 4) {}
};

// The summary of one run: time buckets of sum_granularity seconds ending inside the scenario.
class TSummaryWriter {
public:
    TSummaryWriter(TGenContext& ctx)
        : ctx_(ctx), m_(ctx.model), ids_(static_cast<int32_t>(ctx.model.transactions.size())),
          random_(ctx.Random("sumdata")) {
        const int32_t d = m_.knobs.duration;
        step_ = m_.knobs.sumGranularity > 0 ? m_.knobs.sumGranularity : std::max(1, d / 20);
        buckets_ = std::max(1, d / step_);
        const int64_t t = static_cast<int64_t>(m_.transactions.size());
        const int64_t passed = static_cast<int64_t>(m_.vusers.size()) * m_.knobs.iterations;
        // Iteration k of every vuser runs transaction k modulo T.
        for (int64_t j = 0; j < t; ++j) passedOf_.push_back(passed / t + (j < passed % t ? 1 : 0));
        passed_ = passed;
    }

    void Write() {
        const std::string folder = ctx_.folder + "sum_data/";
        if (!ForceDirectories(folder)) throw EInOutError("gen_run: cannot create " + folder);
        const auto& types = SummaryGraphTypes();
        const size_t n = std::min(types.size(), static_cast<size_t>(m_.knobs.sumGraphs));
        text_ = "[General]\r\nGraphsNumber=" + std::to_string(n) + "\r\nVersion=0\r\n";
        for (size_t i = 0; i < n; ++i) WriteGraph("graph_" + std::to_string(i), types[i], folder);
        WriteText(folder + "sum_dat.ini", text_);
        ctx_.manifest.Set("SummaryData", "PassedTransactions", passed_);
        ctx_.manifest.Set("SummaryData", "GraphsNumber", static_cast<int64_t>(n));
        ctx_.manifest.Set("SummaryData", "Records", records_);
        WriteTableCounts(std::vector<std::string>(types.begin(), types.begin() + static_cast<std::ptrdiff_t>(n)));
    }

private:
    int32_t BucketTime(int32_t k) const { return m_.scenarioStart + (k + 1) * step_; }
    // The part of a total that falls into bucket k when spread evenly.
    int64_t Share(int64_t total, int32_t k) const {
        return total * (k + 1) / buckets_ - total * k / buckets_;
    }
    int64_t RunningAt(int32_t time) const {
        int64_t n = 0;
        for (const TGenVuser& u : m_.vusers) {
            const bool paused = u.pauseTime >= 0 && time >= u.pauseTime && time < u.resumeTime;
            if (time >= u.runTime && time < u.endTime && !paused) ++n;
        }
        return n;
    }

    void Section(const std::string& section, const std::string& type, const std::vector<std::string>& measurements) {
        text_ += "[" + section + "]\r\nGraphType=" + type + "\r\nMeasurement_num=" +
                 std::to_string(measurements.size()) + "\r\n";
        for (size_t j = 0; j < measurements.size(); ++j)
            text_ += "Measurement_" + std::to_string(j) + "=" + measurements[j] + "\r\n";
    }

    void WriteGraph(const std::string& section, const std::string& type, const std::string& folder) {
        TEveTokenWriter w(folder + section + ".dat");
        int64_t records = 0;
        auto record = [&](int32_t id, int32_t time, std::initializer_list<double> values) {
            w.Integer(id);
            w.Integer(time);
            for (double v : values) w.Double(v);
            w.EndRecord();
            ++records;
        };
        const auto& names = m_.transactions;
        std::vector<std::string> measurements;
        if (type == "es_tr_total_trpass") {
            const double rate = static_cast<double>(passed_) / m_.knobs.duration;
            measurements.push_back("Total Transactions per second,0#" + FloatToStr(rate) + "#" +
                                   std::to_string(passed_));
            for (int32_t k = 0; k < buckets_; ++k)
                record(0, BucketTime(k), {static_cast<double>(Share(passed_, k)) / step_});
        } else if (type == "es_tr_response_time") {
            // Per transaction and bucket: average, count, minimum, maximum and sum of squares.
            for (size_t j = 0; j < names.size(); ++j) {
                const int32_t id = ids_.transactions + static_cast<int32_t>(j);
                double low = 1e300, high = 0;
                for (int32_t k = 0; k < buckets_; ++k) {
                    const int64_t count = Share(passedOf_[j], k);
                    if (count == 0) continue;
                    const double avg = 0.1 + random_.Unit() * 4.0;
                    const double lo = avg * 0.5, hi = avg * 1.5;
                    low = std::min(low, lo);
                    high = std::max(high, hi);
                    record(id, BucketTime(k),
                           {avg, static_cast<double>(count), lo, hi, avg * avg * static_cast<double>(count)});
                }
                if (low > high) low = high = 0;
                measurements.push_back(names[j] + "," + std::to_string(id) + "#" + std::to_string(passedOf_[j]) +
                                       "#" + FloatToStr(low) + "#" + FloatToStr(high) + "#0");
            }
        } else if (type == "es_tr_runtime_vusers") {
            measurements.push_back("Running," + std::to_string(ids_.running));
            for (int32_t k = 0; k < buckets_; ++k)
                record(ids_.running, BucketTime(k), {static_cast<double>(RunningAt(BucketTime(k)))});
        } else if (type == "es_tr_tprange_pass") {
            for (size_t j = 0; j < names.size(); ++j) {
                const int32_t id = ids_.transactions + static_cast<int32_t>(j);
                measurements.push_back(names[j] + "," + std::to_string(id));
                for (int32_t k = 0; k < buckets_; ++k)
                    if (const int64_t count = Share(passedOf_[j], k))
                        record(id, BucketTime(k), {static_cast<double>(count)});
            }
        } else if (type == "es_tr_aborted") {
            // One abort for every vuser that did not end well, in the transaction of its id.
            for (size_t j = 0; j < names.size(); ++j)
                measurements.push_back(names[j] + "," + std::to_string(ids_.transactions + static_cast<int32_t>(j)));
            for (const TGenVuser& u : m_.vusers)
                if (u.endStatus != 0)
                    record(ids_.transactions + u.id % static_cast<int32_t>(names.size()), u.endTime, {1.0});
        } else if (type == "HTTP_RC") {
            measurements = {"HTTP_200," + std::to_string(ids_.http200), "NON_HTTP," + std::to_string(ids_.nonHttp)};
            for (int32_t k = 0; k < buckets_; ++k) {
                record(ids_.http200, BucketTime(k), {static_cast<double>(Share(passed_, k)) / step_});
                record(ids_.nonHttp, BucketTime(k), {0.0});
            }
        } else if (type == "mic_conn") {
            measurements = {"mic_conn," + std::to_string(ids_.connections)};
            for (int32_t k = 0; k < buckets_; ++k)
                record(ids_.connections, BucketTime(k), {static_cast<double>(RunningAt(BucketTime(k)))});
        }
        w.Close();
        Section(section, type, measurements);
        ctx_.manifest.Set("SummaryData", "Records " + section, records);
        recordsOf_[type] = records;
        records_ += records;
    }

    // Rows of a summary-mode import (no window, data/SummaryData.ini): the controller file's rows
    // and the definitions' descriptions as in a full import, and one fact row per record of every
    // loaded graph. The monitor files' writer adds their rows afterwards.
    void WriteTableCounts(const std::vector<std::string>& types) {
        const std::string section = "SummaryTables";
        auto has = [&](const char* type) { return std::find(types.begin(), types.end(), type) != types.end(); };
        for (const char* table :
             {"Result", "VuserEvent_meter", "VuserGroup", "Script", "Host", "RTSInfo", "Description"})
            ctx_.manifest.Set(section, table, ctx_.manifest.Count("Tables", table));
        // The grouped field's "Aggregated Data" row joins the vusers.
        ctx_.manifest.Set(section, "VuserId", ctx_.manifest.Count("Tables", "VuserId") + 1);
        // The controller file's share of a full import: its rows without those of the event files.
        const auto controller = [&](const char* table) {
            return ctx_.manifest.Count("Tables", table) - ctx_.manifest.Count("EventTables", table);
        };
        int64_t events = controller("Event_meter");
        // A summary-mode import writes no Event_map rows for the network definitions.
        int64_t names = controller("Event_map") - ctx_.manifest.Count("DataPointDefinitions", "NetworkEventMap");
        if (has("es_tr_response_time")) {
            events += recordsOf_["es_tr_response_time"] + recordsOf_["es_tr_aborted"];
            names += static_cast<int64_t>(m_.transactions.size());
        }
        int64_t points = 0;
        if (has("es_tr_runtime_vusers")) {
            points = recordsOf_["es_tr_runtime_vusers"];
            ++names;
        }
        // With "HTTP_RC" its graph is loaded and web hits are written ("NON_HTTP" is named "Hits");
        // without it the connections graph is loaded under the name "Hits".
        int64_t web = 0;
        if (has("HTTP_RC")) {
            web = recordsOf_["HTTP_RC"];
            names += 2;
        } else if (has("mic_conn")) {
            web = recordsOf_["mic_conn"];
            names += 1;
        }
        ctx_.manifest.Set(section, "Event_meter", events);
        ctx_.manifest.Set(section, "Event_map", names);
        ctx_.manifest.Set(section, "DataPoint_meter", points);
        ctx_.manifest.Set(section, "WebEvent_meter", web);
    }

    TGenContext& ctx_;
    const TGenRunModel& m_;
    TIds ids_;
    TGenRandom random_;
    int32_t step_ = 1;
    int32_t buckets_ = 1;
    int64_t passed_ = 0;
    std::vector<int64_t> passedOf_;
    std::map<std::string, int64_t> recordsOf_;
    int64_t records_ = 0;
    std::string text_;
};

}  // namespace

void WriteSummaryData(TGenContext& ctx) { TSummaryWriter(ctx).Write(); }

}  // namespace sba::gen
