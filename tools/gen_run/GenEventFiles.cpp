// The current generation's event files (docs/formats/eve.md): one per host, holding the records of
// its vusers for every reader callback in turn, as many per callback as the knobs say. On request
// the first files are marked as written under disk shortage or compressed (".gzl"), and the last
// ones cut inside their last record. The manifest gets each file's amount, open code and records
// per callback, and the totals an import must see.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "EveWriter.h"
#include "GenRun.h"
#include "SysUtils.h"

namespace sba::gen {

namespace {

// The record kinds as the manifest names them, in the order of the callbacks.
const char* const KindNames[] = {"DataPoint", "Transaction", "TraceRoute", "NetworkSegment",
                                 "Error",     "SqlBreakdownInfo", "WebBreakdown"};
constexpr int KindCount = 7;
constexpr int CutBytes = 3;

// The data-point names written in turn: the web points (with "NON_HTTP", stored as "mic_conn"), a
// plain point no definition set knows, and a user-defined point.
struct TPointName {
    const char* name;
    int sub;  // index into SubNames
};
const TPointName PointNames[] = {{"mic_conn", 0}, {"NON_HTTP", 0}, {"mic_recv", 0},
                                 {"HTTP_200", 0}, {"dp_plain", 1}, {"user_defined_point", 2}};
// Counters the manifest keeps beside the records per callback.
const char* const SubNames[] = {"DataPointWeb", "DataPointPlain", "DataPointUserDefined",
                                "NetworkPath",  "NetworkSubpath", "NetworkSegmentRow"};
constexpr int SubCount = 6;

struct TFileRecords {
    int64_t counts[KindCount] = {};
    int64_t subs[SubCount] = {};
    int lastKind = -1;
    std::vector<int> lastSubs;  // the counters the last record raised
    void Count(int kind, std::initializer_list<int> sub) {
        ++counts[kind];
        lastKind = kind;
        lastSubs.assign(sub);
        for (int s : sub) ++subs[s];
    }
    void DropLast() {
        --counts[lastKind];
        for (int s : lastSubs) --subs[s];
    }
};

struct TWriteState {
    int64_t pointTurn = 0;
    int64_t pathTurn = 0;
    int64_t errorTurn = 0;
};

double EndTime(TGenRandom& r, const TGenRunModel& m) {
    return m.scenarioStart + r.Range(0, std::max(1, m.scenarioEnd - m.scenarioStart)) + r.Unit();
}

// A network path and its hops; every hop after the path gives a subpath and a segment row.
void WritePath(eve::TEveWriter& w, TGenRandom& r, const TGenRunModel& m, const TGenVuser& u, int64_t hops,
               TWriteState& st, TFileRecords& written) {
    const double end = EndTime(r, m);
    const std::string dest = "10.0.9." + std::to_string(st.pathTurn++ % 250 + 1);
    w.TraceRoute(u.host.c_str(), "10.0.0.1", "server", dest.c_str(), 0, end, static_cast<int32_t>(r.Range(1, 500)));
    written.Count(2, {3});
    int32_t cumulative = 0;
    for (int64_t h = 1; h <= hops; ++h) {
        // Now and then a hop answers faster than the one before (its segment row holds 0).
        cumulative = r.Chance(0.2) ? std::max(0, cumulative - 5) : cumulative + static_cast<int32_t>(r.Range(1, 50));
        const std::string ip = "10.0.1." + std::to_string(h % 250 + 1);
        const std::string name = "hop" + std::to_string(h);
        w.NetworkSegment(name.c_str(), ip.c_str(), cumulative, 0, static_cast<int32_t>(h), end);
        written.Count(3, {4, 5});
    }
}

void WriteRecord(eve::TEveWriter& w, int kind, TGenRandom& r, const TGenRunModel& m, const TGenVuser& u,
                 int64_t instance, TWriteState& st, TFileRecords& written) {
    const double end = EndTime(r, m);
    const double start = end - r.Unit() * 5;
    const char* group = u.group.c_str();
    switch (kind) {
        case 0: {
            const TPointName& p = PointNames[st.pointTurn++ % std::size(PointNames)];
            w.DataPoint(end, p.name, r.Unit() * 100, u.id, group);
            written.Count(kind, {p.sub});
            return;
        }
        case 1: {
            const std::string& name = r.Pick(m.transactions);
            w.Transaction(start, end, name.c_str(), instance, 0, r.Unit(), r.Unit() * 0.1,
                          static_cast<int32_t>(r.Range(0, 1)), u.id, group, 1);
            break;
        }
        case 3:  // a hop without a path before it (only when the run has no paths)
            w.NetworkSegment("hop", "10.0.1.1", static_cast<int32_t>(r.Range(1, 500)), 0,
                             static_cast<int32_t>(r.Range(0, 4)), end);
            break;
        case 4: {
            // Tabs and colons in the text; every third error has no message id.
            const int32_t id = st.errorTurn++ % 3 == 0 ? 0 : static_cast<int32_t>(r.Range(1, 3));
            w.ErrorRecord("Error:\tconnection refused", id, instance, end, static_cast<int32_t>(r.Range(1, 200)),
                          "Action", static_cast<int32_t>(r.Range(1, 10)), u.id, group);
            break;
        }
        case 5:
            w.SqlBreakdownInfo("ora_bd file_ind=1,wasted_time_padding=0", instance);
            break;
        default: {
            double components[11];
            for (double& c : components) c = r.Unit();
            const int32_t ints[6] = {200, 0, 0, 0, 0, 167772161};
            w.WebBreakdown(start, end, "http://server.example/page.html", instance + 1000000, instance, 0,
                           r.Unit() * 0.1, u.id, group, components, 1, "text/html", ints, nullptr, 0);
        }
    }
    written.Count(kind, {});
}

}  // namespace

void WriteEventFiles(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    const TGenKnobs& k = m.knobs;
    if (k.generation != 7 || m.vusers.empty()) return;
    const int64_t perKind[KindCount] = {k.eveDataPoints, k.eveTransactions, k.eveTraceRoutes, k.eveSegments,
                                        k.eveErrors,     k.eveSqlInfo,      k.eveWeb};
    TGenRandom r = ctx.Random("events");
    const int files = static_cast<int>(m.hosts.size());
    int64_t instance = 1;
    for (int f = 0; f < files; ++f) {
        const std::string& host = m.hosts[static_cast<size_t>(f)];
        std::vector<const TGenVuser*> vusers;
        for (const TGenVuser& u : m.vusers)
            if (u.host == host) vusers.push_back(&u);
        if (vusers.empty()) vusers.push_back(&m.vusers[static_cast<size_t>(f) % m.vusers.size()]);

        eve::TEveWriter::Options options;
        options.DiskShortage = f < k.eveShortage;
        options.Compressed = f < k.eveCompressed;
        const bool truncated = f >= files - k.eveTruncated;
        const std::string name = host + (options.Compressed ? ".eve.gzl" : ".eve");
        const std::string path = ctx.folder + name;
        eve::TEveWriter w;
        if (!w.Open(path, options)) throw EInOutError("gen_run: " + w.Error());

        // The callbacks in turn, one record each, while any has records left.
        TFileRecords written;
        TWriteState state;
        int64_t left[KindCount];
        std::copy(std::begin(perKind), std::end(perKind), left);
        // The hops are shared out among the paths and written right after their path.
        const int64_t paths = left[2];
        int64_t pathIndex = 0;
        const int64_t hopsTotal = paths > 0 ? left[3] : 0;
        if (paths > 0) left[3] = 0;
        for (bool any = true; any;) {
            any = false;
            for (int kind = 0; kind < KindCount; ++kind) {
                if (left[kind] == 0) continue;
                --left[kind];
                any = true;
                const TGenVuser& u = *vusers[static_cast<size_t>(r.Range(0, static_cast<int64_t>(vusers.size()) - 1))];
                if (kind == 2) {
                    const int64_t hops = hopsTotal / paths + (pathIndex++ < hopsTotal % paths ? 1 : 0);
                    WritePath(w, r, m, u, hops, state, written);
                } else {
                    WriteRecord(w, kind, r, m, u, instance++, state, written);
                }
            }
        }
        if (!w.Close(truncated)) throw EInOutError("gen_run: " + w.Error());
        int64_t amount = static_cast<int64_t>(w.StreamBytes());
        // A plain file is cut inside its last record, which the reader then drops.
        if (truncated && !options.Compressed && written.lastKind >= 0) {
            std::filesystem::resize_file(path, static_cast<uintmax_t>(amount - CutBytes));
            amount -= CutBytes;
            written.DropLast();
        }

        const std::string section = "EventFile " + name;
        ctx.manifest.Set(section, "Amount", amount);
        ctx.manifest.Set(section, "OpenCode", truncated ? -43 : options.DiskShortage ? -42 : 0);
        for (int kind = 0; kind < KindCount; ++kind) {
            ctx.manifest.Set(section, KindNames[kind], written.counts[kind]);
            ctx.manifest.Add("EventRecords", KindNames[kind], written.counts[kind]);
        }
        for (int sub = 0; sub < SubCount; ++sub) {
            ctx.manifest.Set(section, SubNames[sub], written.subs[sub]);
            ctx.manifest.Add("EventRecords", SubNames[sub], written.subs[sub]);
        }
        ctx.manifest.Add("EventRecords", "Files");
    }
}

}  // namespace sba::gen
