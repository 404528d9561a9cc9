// The current generation's event files (docs/formats/eve.md): one per host, holding the records of
// its vusers for every reader callback in turn, as many per callback as the knobs say. On request
// the first files are marked as written under disk shortage or compressed (".gzl"), and the last
// ones cut inside their last record. The manifest gets each file's amount, open code and records
// per callback, and the totals an import must see.
#include <filesystem>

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

struct TFileRecords {
    int64_t counts[KindCount] = {};
    int lastKind = -1;
};

void WriteRecord(eve::TEveWriter& w, int kind, TGenRandom& r, const TGenRunModel& m, const TGenVuser& u,
                 int64_t instance) {
    const double end = m.scenarioStart + r.Range(0, std::max(1, m.scenarioEnd - m.scenarioStart)) + r.Unit();
    const double start = end - r.Unit() * 5;
    const char* group = u.group.c_str();
    switch (kind) {
        case 0: {
            static const char* const names[] = {"HTTP_200", "Throughput", "NON_HTTP", "user_defined_point"};
            w.DataPoint(end, names[r.Range(0, 3)], r.Unit() * 100, u.id, group);
            break;
        }
        case 1: {
            const std::string& name = r.Pick(m.transactions);
            w.Transaction(start, end, name.c_str(), instance, 0, r.Unit(), r.Unit() * 0.1,
                          static_cast<int32_t>(r.Range(0, 1)), u.id, group, 1);
            break;
        }
        case 2:
            w.TraceRoute(u.host.c_str(), "10.0.0.1", "server", "10.0.9.9", 0, end, static_cast<int32_t>(r.Range(1, 500)));
            break;
        case 3:
            w.NetworkSegment("hop", "10.0.1.1", static_cast<int32_t>(r.Range(1, 500)), 0,
                             static_cast<int32_t>(r.Range(0, 4)), end);
            break;
        case 4:
            w.ErrorRecord("Error: connection refused", static_cast<int32_t>(r.Range(0, 3)), instance, end,
                          static_cast<int32_t>(r.Range(1, 200)), "Action", static_cast<int32_t>(r.Range(1, 10)), u.id,
                          group);
            break;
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
        int64_t left[KindCount];
        std::copy(std::begin(perKind), std::end(perKind), left);
        for (bool any = true; any;) {
            any = false;
            for (int kind = 0; kind < KindCount; ++kind) {
                if (left[kind] == 0) continue;
                --left[kind];
                any = true;
                WriteRecord(w, kind, r, m, *vusers[static_cast<size_t>(r.Range(0, static_cast<int64_t>(vusers.size()) - 1))],
                            instance++);
                ++written.counts[kind];
                written.lastKind = kind;
            }
        }
        if (!w.Close(truncated)) throw EInOutError("gen_run: " + w.Error());
        int64_t amount = static_cast<int64_t>(w.StreamBytes());
        // A plain file is cut inside its last record, which the reader then drops.
        if (truncated && !options.Compressed && written.lastKind >= 0) {
            std::filesystem::resize_file(path, static_cast<uintmax_t>(amount - CutBytes));
            amount -= CutBytes;
            --written.counts[written.lastKind];
        }

        const std::string section = "EventFile " + name;
        ctx.manifest.Set(section, "Amount", amount);
        ctx.manifest.Set(section, "OpenCode", truncated ? -43 : options.DiskShortage ? -42 : 0);
        for (int kind = 0; kind < KindCount; ++kind) {
            ctx.manifest.Set(section, KindNames[kind], written.counts[kind]);
            ctx.manifest.Add("EventRecords", KindNames[kind], written.counts[kind]);
        }
        ctx.manifest.Add("EventRecords", "Files");
    }
}

}  // namespace sba::gen
