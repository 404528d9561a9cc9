// Generation 6: every vuser's own event file "<group>/<vuser id>/_t_rep.eve" with its transactions
// (passed and failed, with wasted and think times) and data points in time order, and the rows an
// import makes of them, with aggregation off and on.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "EveTokenWriter.h"
#include "FileSystem.h"
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {
namespace {

constexpr int32_t TransactionCode = 27;

// A transaction length of two modes and a tail, in milliseconds: 70 % from 0.2 to 0.6 s, 25 % from
// 5 to 7 s, 5 % Pareto (shape 1.2) from 10 s, cut at 300 s.
int32_t TwoModesAndATailMs(TGenRandom& r) {
    const double pick = r.Unit();
    if (pick < 0.70) return static_cast<int32_t>(r.Range(200, 600));
    if (pick < 0.95) return static_cast<int32_t>(r.Range(5000, 7000));
    const double tail = 10.0 / std::pow(1.0 - r.Unit(), 1.0 / 1.2);
    return static_cast<int32_t>(std::min(tail, 300.0) * 1000);
}
constexpr int32_t DataPointCode = 40;
// The web granularity of an import that measured no result size, and the aggregation granularity
// the aggregated counts assume (UseAggregation=1, AggSecGran=5).
constexpr int32_t WebGranularity = 5;
constexpr int32_t AggGranularity = 5;

enum class TPointKind { Web, UserPoint, Monitor };

struct TPointName {
    std::string name;
    std::string eventName;  // the Event_map name an import gives it ("" for one written before)
    TPointKind kind;
};

struct TRecord {
    int32_t sec = 0, ms = 0;  // the record's time (transactions: the end)
    size_t seq = 0;
    bool transaction = false;
    // Transactions
    std::string name;
    int32_t startSec = 0, startMs = 0, wastedMs = 0, thinkMs = 0;
    bool passed = true;
    // Data points
    const TPointName* point = nullptr;
    double value = 0.0;

    double Time() const { return static_cast<double>(sec) + static_cast<double>(ms) / 1000.0; }
};

// The other data points a vuser reports, in turn: two web measurements besides "mic_conn", one in no
// definition set, the user-defined one, and the network, segment and timeout points defined.
std::vector<TPointName> OtherPoints(const TGenKnobs& k) {
    std::vector<TPointName> points = {{"mic_recv", "Throughput", TPointKind::Web},
                                      {"HTTP_200", "HTTP_200", TPointKind::Web},
                                      {"dp_plain", "dp_plain", TPointKind::UserPoint},
                                      {"user_defined_point", "user_defined_point", TPointKind::UserPoint}};
    if (k.networkPaths > 0) {
        points.push_back({"net_path_1", "", TPointKind::Monitor});
        points.push_back({"net_segment_1", "Segment 1   ", TPointKind::Monitor});
    }
    if (k.timeouts > 0) points.push_back({"timeout_1", "timeout_ line 1", TPointKind::Monitor});
    return points;
}

void WriteRecord(TEveTokenWriter& w, const TGenVuser& u, const TRecord& r) {
    if (r.transaction) {
        w.Integer(TransactionCode);
        w.Integer(u.id);
        w.Integer(0);
        w.Integer(0);
        w.String(r.name);
        w.Integer(r.startSec);
        w.Integer(r.startMs);
        w.Integer(r.sec);
        w.Integer(r.ms);
        w.Integer(r.wastedMs);
        w.Integer(r.thinkMs);
        w.Integer(0);
        w.Integer(0);
        w.Integer(r.passed ? 0 : 1);
    } else {
        w.Integer(DataPointCode);
        w.Integer(u.id);
        w.Integer(0);
        w.String(r.point->name);
        w.Double(r.value);
        w.Integer(r.sec);
        w.Integer(r.ms);
    }
    w.EndRecord();
}

// The record as the "odd" knob changes it, when it is the one; false for every other record.
bool OddCopy(const TRecord& rec, TGenOdd& odd, TRecord& out) {
    if (!odd.Take(rec.transaction ? "transaction." : rec.point->name == "dp_plain" ? "point." : "-")) return false;
    out = rec;
    out.value = odd.Value("point.value", rec.value);
    out.wastedMs = static_cast<int32_t>(odd.Value("transaction.wasted", rec.wastedMs));
    out.sec = static_cast<int32_t>(odd.Value(rec.transaction ? "transaction.end" : "point.time", rec.sec));
    return true;
}

// The distinct (key, aggregation slot) pairs seen: one bit per slot of each key, so that a longer run
// costs a bit per slot, not a node per row. Slots count from the scenario start, inside which every
// record lies.
template <class Key>
class TSlotCount {
public:
    void Insert(const Key& key, int64_t slot) {
        if (slot < 0) throw EConvertError("gen_run: a record before the scenario start");
        std::vector<bool>& seen = slots_[key];
        const size_t i = static_cast<size_t>(slot);
        if (i >= seen.size()) seen.resize(i + 1);
        if (seen[i]) return;
        seen[i] = true;
        ++count_;
    }
    int64_t Count() const { return count_; }

private:
    std::map<Key, std::vector<bool>> slots_;
    int64_t count_ = 0;
};

// What an import makes of all vusers' files.
struct TCounts {
    int64_t transactions = 0, webRows = 0, userPointRows = 0, monitorRows = 0;
    std::set<std::string> eventNames;
    TSlotCount<std::tuple<std::string, bool, std::string, std::string>> aggTransactions;
    TSlotCount<std::tuple<std::string, std::string, std::string>> aggWeb, aggUserPoints;
};

int64_t Slot(double secondsFromStart) { return static_cast<int64_t>(std::floor(secondsFromStart)) / AggGranularity; }

// The web rows of one vuser: per web name an interval runs from its first sample t to t + g (both
// included); the sample after it closes it (a row at its start) and opens the next at its own time;
// the last interval is written at the end when its sum is above 0.
void CountWebRows(const std::vector<TRecord>& records, const TGenVuser& u, int32_t scenarioStart, TCounts& c) {
    std::set<std::string> names;
    for (const TRecord& r : records)
        if (!r.transaction && r.point->kind == TPointKind::Web) names.insert(r.point->name);
    for (const std::string& name : names) {
        bool first = true;
        double start = 0.0, end = 0.0, sum = 0.0;
        std::string display;
        auto row = [&](double at) {
            ++c.webRows;
            c.aggWeb.Insert({display, u.group, u.host}, Slot(at - scenarioStart));
        };
        for (const TRecord& r : records) {
            if (r.transaction || r.point->name != name) continue;
            display = r.point->eventName;
            const double t = r.Time();
            if (first) {
                first = false;
                start = t;
                end = t + WebGranularity;
            }
            if (t <= end) {
                sum += r.value;
                continue;
            }
            row(start);
            sum = r.value;
            start = t;
            end = t + WebGranularity;
        }
        if (sum > 0) row(start);
    }
}

}  // namespace

void WriteVuserEventFiles(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    if (m.knobs.generation != 6) return;
    TGenRandom r = ctx.Random("vuserfiles");
    const TPointName hits{"mic_conn", "Hits", TPointKind::Web};
    const std::vector<TPointName> others = OtherPoints(m.knobs);
    const int32_t d = m.knobs.duration;
    const int webSamples = std::min(m.knobs.vuserWeb, d);
    TCounts c;
    TGenOdd odd = OddRecord(m.knobs);

    for (size_t v = 0; v < m.vusers.size(); ++v) {
        const TGenVuser& u = m.vusers[v];
        std::vector<TRecord> records;
        // Transactions end inside the vuser's run, before the scenario's last second.
        const int32_t span = std::max(1, u.endTime - u.runTime);
        for (int i = 0; i < m.knobs.iterations; ++i) {
            TRecord t;
            t.transaction = true;
            t.name = m.transactions[static_cast<size_t>(i) % m.transactions.size()];
            t.sec = std::min(u.runTime + static_cast<int32_t>(static_cast<int64_t>(i) * span / std::max(1, m.knobs.iterations)),
                             m.scenarioEnd - 1);
            t.ms = static_cast<int32_t>(r.Range(0, 999));
            const int32_t lengthMs = m.knobs.lengths == 1 ? TwoModesAndATailMs(r) : static_cast<int32_t>(r.Range(0, 4000));
            const int64_t startMs = static_cast<int64_t>(t.sec) * 1000 + t.ms - lengthMs;
            t.startSec = static_cast<int32_t>(startMs / 1000);
            t.startMs = static_cast<int32_t>(startMs % 1000);
            t.wastedMs = static_cast<int32_t>(r.Range(0, 50));
            t.thinkMs = static_cast<int32_t>(r.Range(0, 3000));
            t.passed = r.Chance(0.9);
            records.push_back(t);
        }
        for (int s = 0; s < webSamples; ++s) {
            TRecord p;
            p.point = &hits;
            p.sec = m.scenarioStart + s;
            p.value = static_cast<double>(r.Range(1, 20));
            records.push_back(p);
        }
        for (int j = 0; j < m.knobs.vuserDataPoints; ++j) {
            TRecord p;
            p.point = &others[(static_cast<size_t>(j) + v) % others.size()];
            p.sec = m.scenarioStart + static_cast<int32_t>(r.Range(0, d - 1));
            p.ms = static_cast<int32_t>(r.Range(0, 999));
            p.value = 1.0 + std::floor(r.Unit() * 1000.0) / 8.0;
            records.push_back(p);
        }
        for (size_t i = 0; i < records.size(); ++i) records[i].seq = i;
        std::stable_sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
            return std::tie(a.sec, a.ms, a.seq) < std::tie(b.sec, b.ms, b.seq);
        });

        const std::string folder = ctx.folder + u.group + "/" + std::to_string(u.id);
        if (!ForceDirectories(folder)) throw EInOutError("gen_run: cannot create " + folder);
        TEveTokenWriter w(folder + "/_t_rep.eve");
        TRecord changed;
        for (const TRecord& rec : records) WriteRecord(w, u, odd.pending && OddCopy(rec, odd, changed) ? changed : rec);
        w.Close();

        for (const TRecord& rec : records) {
            const double t = rec.Time() - m.scenarioStart;
            if (rec.transaction) {
                ++c.transactions;
                c.eventNames.insert("Transaction/" + rec.name);
                c.aggTransactions.Insert({rec.name, rec.passed, u.group, u.host}, Slot(t));
            } else if (rec.point->kind == TPointKind::UserPoint) {
                ++c.userPointRows;
                c.eventNames.insert("Point/" + rec.point->eventName);
                c.aggUserPoints.Insert({rec.point->eventName, u.group, u.host}, Slot(t));
            } else {
                if (rec.point->kind == TPointKind::Monitor) ++c.monitorRows;
                if (!rec.point->eventName.empty()) c.eventNames.insert("Point/" + rec.point->eventName);
            }
        }
        CountWebRows(records, u, m.scenarioStart, c);
        ctx.manifest.Add("VuserFiles", "Files");
    }

    const std::string s = "VuserFiles";
    ctx.manifest.Add(s, "Transactions", c.transactions);
    ctx.manifest.Add(s, "Event_meter", c.transactions);
    ctx.manifest.Add(s, "WebEvent_meter", c.webRows);
    ctx.manifest.Add(s, "DataPoint_meter", c.userPointRows);
    ctx.manifest.Add(s, "Monitor_meter", c.monitorRows);
    ctx.manifest.Add(s, "Event_map", static_cast<int64_t>(c.eventNames.size()));
    ctx.manifest.Add(s, "AggEvent_meter", c.aggTransactions.Count());
    ctx.manifest.Add(s, "AggWebEvent_meter", c.aggWeb.Count());
    ctx.manifest.Add(s, "AggDataPoint_meter", c.aggUserPoints.Count());
    for (const char* table : {"Event_meter", "WebEvent_meter", "DataPoint_meter", "Monitor_meter", "Event_map"})
        ctx.manifest.Add("Tables", table, ctx.manifest.Count(s, table));
}

}  // namespace sba::gen
