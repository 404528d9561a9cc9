// The current generation's event files (docs/formats/eve.md): one per host, holding the records of
// its vusers for every reader callback in turn, as many per callback as the knobs say. On request
// the first files are marked as written under disk shortage or compressed (".gzl"), and the last
// ones cut inside their last record. The manifest gets each file's amount, open code and records
// per callback, and the totals an import must see.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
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
                                 {"HTTP_200", 0}, {"dp_plain", 1}, {UserDefinedPointName, 2}};
// Counters the manifest keeps beside the records per callback.
const char* const SubNames[] = {"DataPointWeb", "DataPointPlain", "DataPointUserDefined",
                                "NetworkPath",  "NetworkSubpath", "NetworkSegmentRow"};
constexpr int SubCount = 6;

// What an import makes of the records: the Event_map keys they name, their monitor rows, errors,
// and the data-point samples (the web ones are summed per interval only once the file is done).
struct TSample {
    std::string vuser;  // group + "/" + id
    std::string name;   // as stored ("NON_HTTP" as "mic_conn")
    double time = 0;    // relative to the scenario start
    double value = 0;
};
struct TImportRows {
    std::map<std::string, int64_t> events;  // Event_map keys, counted per naming record
    int64_t monitorRows = 0, errors = 0, plain = 0, userDefined = 0;
    std::vector<TSample> web;
    // Transactions and their page breakdown: Event_meter and Breakdown_meter rows, the keys of
    // Breakdown_map rows and of tree paths.
    int64_t transactions = 0, breakdownRows = 0;
    std::set<std::string> breakdownKeys, treePaths;
    // With server_bd: each download written as a page that carries a SARM click id, as
    // "click id|transaction|URL|top-level instance".
    std::vector<std::string> sarmClicks;
};

struct TFileRecords {
    int64_t counts[KindCount] = {};
    int64_t subs[SubCount] = {};
    int lastKind = -1;
    std::vector<int> lastSubs;  // the counters the last record raised
    TImportRows rows;
    TImportRows lastRows;       // the last record's share, taken back when it is dropped
    bool lastWeb = false;
    void Count(int kind, std::initializer_list<int> sub) {
        ++counts[kind];
        lastKind = kind;
        lastSubs.assign(sub);
        for (int s : sub) ++subs[s];
    }
    // The import rows of the record counted next (call before Count).
    void Begin() {
        lastRows = TImportRows{};
        lastWeb = false;
    }
    void Event(const std::string& key) {
        ++rows.events[key];
        ++lastRows.events[key];
    }
    void Monitor(int64_t n) {
        rows.monitorRows += n;
        lastRows.monitorRows += n;
    }
    void DropLast() {
        --counts[lastKind];
        for (int s : lastSubs) --subs[s];
        for (const auto& [key, n] : lastRows.events)
            if ((rows.events[key] -= n) == 0) rows.events.erase(key);
        rows.monitorRows -= lastRows.monitorRows;
        rows.errors -= lastRows.errors;
        rows.plain -= lastRows.plain;
        rows.userDefined -= lastRows.userDefined;
        if (lastWeb) rows.web.pop_back();
    }
};

struct TWriteState {
    int64_t pointTurn = 0;
    int64_t pathTurn = 0;
    int64_t errorTurn = 0;
    int64_t transactionTurn = 0;
    std::string previousHop;  // ip|name of the hop before (the path's source after a path)
    TGenOdd* odd = nullptr;   // the run's one changed record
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
    written.Begin();
    written.Event("network|" + u.host + "|" + dest);
    written.Monitor(1);
    written.Count(2, {3});
    st.previousHop = "10.0.0.1|" + u.host;
    int32_t cumulative = 0;
    for (int64_t h = 1; h <= hops; ++h) {
        // Now and then a hop answers faster than the one before (its segment row holds 0).
        cumulative = r.Chance(0.2) ? std::max(0, cumulative - 5) : cumulative + static_cast<int32_t>(r.Range(1, 50));
        const std::string ip = "10.0.1." + std::to_string(h % 250 + 1);
        const std::string name = "hop" + std::to_string(h);
        w.NetworkSegment(name.c_str(), ip.c_str(), cumulative, 0, static_cast<int32_t>(h), end);
        written.Begin();
        written.Event("subpath|" + u.host + "|" + ip + "|" + name);
        written.Event("segment|" + st.previousHop + "|" + ip + "|" + name);
        written.Monitor(2);
        st.previousHop = ip + "|" + name;
        written.Count(3, {4, 5});
    }
}

// One download of a tree: its URL, content type and whether it is its page's main URL.
struct TDownload {
    std::string url;
    const char* contentType;
    const char* type;  // as the loader types it
    bool main;
};
std::vector<TDownload> Downloads(int pattern, int count) {
    const std::string stem = "http://s.example/p" + std::to_string(pattern);
    std::vector<TDownload> all = {{stem + ".html", "text/html", "Text", true},
                                  {stem + "_1.gif", "image/gif", "Image", false},
                                  {stem + "_2.css", "N/A", "Resource", false}};
    all.resize(static_cast<size_t>(count));
    return all;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A transaction tree in one of four shapes, its children before it:
//   0  a kind-5 transaction measuring its own page of three resources, one the main URL;
//   1  a transaction with a page record of two resources and an error inside it;
//   2  a transaction with a nested transaction;
//   3  a failed transaction with a resource, which is not written as a page.
void WriteTransactionTree(eve::TEveWriter& w, TGenRandom& r, const TGenRunModel& m, const TGenVuser& u,
                          int64_t turn, int64_t instance, TGenOdd& odd, TFileRecords& written) {
    const int pattern = static_cast<int>(turn % 4);
    // The tree's children end up to 1.5 s before it; the loader refuses a record ending more than 1 s
    // before the scenario start, so a tree ends at least 2 s after it.
    const double end = std::max(EndTime(r, m), m.scenarioStart + 2.0);
    const double start = end - 1 - r.Unit();
    const char* group = u.group.c_str();
    const int64_t top = 2000000000LL + instance * 8;
    const std::string& name = m.transactions[static_cast<size_t>(turn / 4) % m.transactions.size()];
    TImportRows& rows = written.rows;
    const std::string topPath = "0|root|" + Lower(name);
    auto downloads = [&](int count, int64_t father, const std::string& pageKey, bool rowsWritten) {
        int64_t child = father + 1;
        for (const TDownload& d : Downloads(pattern, count)) {
            double components[11];
            for (double& c : components) c = 0.01 + r.Unit() * 0.1;
            const int32_t ints[6] = {200, 0, 0, 0, 0, 167772161};
            // Click ids, unique in the run, on the downloads written as pages of a passed transaction.
            const int32_t click = m.knobs.serverBd && rowsWritten ? static_cast<int32_t>(instance * 8 + (child - top)) : 0;
            if (click) rows.sarmClicks.push_back(std::to_string(click) + "|" + name + "|" + d.url + "|" + std::to_string(top));
            w.WebBreakdown(start, start + 0.5, d.url.c_str(), child++, father, 0, 0, u.id, group, components,
                           d.main ? 1 : 0, d.contentType, ints, nullptr, click);
            written.Count(6, {});
            const std::string key = std::string(d.type) + "|" + d.url;
            rows.breakdownKeys.insert(key);
            if (rowsWritten) {
                ++rows.breakdownRows;
                rows.treePaths.insert("1|" + pageKey + "|" + key);
            }
        }
    };
    const std::string pageKey = "Page|" + Downloads(pattern, 1)[0].url;
    const std::string pagePath = "1|" + topPath + "|" + pageKey;
    ++rows.events["Transaction|" + name];
    switch (pattern) {
        case 0:
            downloads(3, top, pagePath, true);
            w.Transaction(start, end, name.c_str(), top, 0, 0, 0, 0, u.id, group, 5);
            rows.breakdownKeys.insert(pageKey);
            rows.treePaths.insert(pagePath);
            ++rows.breakdownRows;
            break;
        case 1: {
            const int64_t page = top + 4;
            downloads(2, page, pagePath, true);
            const double components[11] = {};
            const int32_t ints[6] = {200, 0, 0, 0, 0, 0};
            w.WebBreakdown(start, start + 0.6, "step_page", page, top, 0, 0, u.id, group, components, 0, nullptr, ints,
                           nullptr, 0);
            written.Count(6, {});
            rows.breakdownKeys.insert(pageKey);
            rows.treePaths.insert(pagePath);
            ++rows.breakdownRows;
            w.ErrorRecord("Error:\tconnection refused", 2, top, start + 0.7, 10, "Action", 1, u.id, group);
            written.Count(4, {});
            ++rows.errors;
            ++rows.events["Error|2"];
            w.Transaction(start, end, name.c_str(), top, 0, 0, 0, 0, u.id, group, 1);
            break;
        }
        case 2: {
            const std::string nested = name + "_step";
            w.Transaction(start, start + 0.5, nested.c_str(), top + 1, top, 0, 0, 0, u.id, group, 1);
            written.Count(1, {});
            ++rows.events["Transaction|" + nested];
            ++rows.transactions;
            rows.treePaths.insert("0|" + topPath + "|" + Lower(nested));
            w.Transaction(start, end, name.c_str(), top, 0, 0, 0, 0, u.id, group, 1);
            break;
        }
        default: {
            downloads(1, top, "", false);
            const bool changed = odd.Take("transaction.");
            w.Transaction(start, changed ? odd.Value("transaction.end", end) : end, name.c_str(), top, 0,
                          changed ? odd.Value("transaction.think", 0) : 0, 0, 1, u.id, group, 5);
            break;
        }
    }
    written.Count(1, {});
    ++rows.transactions;
    if (pattern != 3) rows.treePaths.insert(topPath);
}

void WriteRecord(eve::TEveWriter& w, int kind, TGenRandom& r, const TGenRunModel& m, const TGenVuser& u,
                 int64_t instance, TWriteState& st, TFileRecords& written) {
    const double end = EndTime(r, m);
    const double start = end - r.Unit() * 5;
    const char* group = u.group.c_str();
    if (kind == 1 || kind > 5) written.Begin();  // transactions and page records: no rows here
    switch (kind) {
        case 0: {
            const TPointName& p = PointNames[st.pointTurn++ % std::size(PointNames)];
            const double value = r.Unit() * 100;
            if (p.sub == 1 && st.odd->Take("point."))
                w.DataPoint(st.odd->Value("point.time", end), p.name, st.odd->Value("point.value", value), u.id, group);
            else
                w.DataPoint(end, p.name, value, u.id, group);
            written.Begin();
            const std::string name = std::string(p.name) == "NON_HTTP" ? "mic_conn" : p.name;
            if (p.sub == 0) {
                // Web event names: "Hits" for the connections, "HTTP_200" with "Hits", "Throughput".
                if (name == "mic_recv") written.Event("Web|Throughput");
                else written.Event("Web|Hits");
                if (name == "HTTP_200") written.Event("Web|HTTP_200");
                written.rows.web.push_back({u.group + "/" + std::to_string(u.id), name, end - m.scenarioStart, value});
                written.lastWeb = true;
            } else if (p.sub == 1) {
                written.Event("DataPoint|" + name);
                ++written.rows.plain;
                ++written.lastRows.plain;
            } else {
                written.Event(std::string("UserDefined|") + UserDefinedPointTitle);
                ++written.rows.userDefined;
                ++written.lastRows.userDefined;
            }
            written.Count(kind, {p.sub});
            return;
        }
        case 1:
            WriteTransactionTree(w, r, m, u, st.transactionTurn++, instance, *st.odd, written);
            return;
        case 3:  // a hop without a path before it (only when the run has no paths)
            w.NetworkSegment("hop", "10.0.1.1", static_cast<int32_t>(r.Range(1, 500)), 0,
                             static_cast<int32_t>(r.Range(0, 4)), end);
            written.Begin();
            written.Event("subpath|->10.0.1.1|hop");
            written.Event("segment|" + st.previousHop + "|10.0.1.1|hop");
            st.previousHop = "10.0.1.1|hop";
            written.Monitor(2);
            break;
        case 4: {
            // Tabs and colons in the text; every third error has no message id.
            const int32_t id = st.errorTurn++ % 3 == 0 ? 0 : static_cast<int32_t>(r.Range(1, 3));
            const double at = st.odd->Take("error.") ? st.odd->Value("error.time", end) : end;
            w.ErrorRecord("Error:\tconnection refused", id, instance, at, static_cast<int32_t>(r.Range(1, 200)),
                          "Action", static_cast<int32_t>(r.Range(1, 10)), u.id, group);
            written.Begin();
            written.Event("Error|" + std::to_string(id));
            ++written.rows.errors;
            ++written.lastRows.errors;
            break;
        }
        case 5:
            w.SqlBreakdownInfo("ora_bd file_ind=1,wasted_time_padding=0", instance);
            written.Begin();
            break;
        default: {
            // A download outside any transaction: a page of its own.
            double components[11];
            for (double& c : components) c = r.Unit();
            const int32_t ints[6] = {200, 0, 0, 0, 0, 167772161};
            double at = end;
            if (st.odd->Take("download.")) {
                at = st.odd->Value("download.time", end);
                components[3] = st.odd->Value("download.component", components[3]);
            }
            w.WebBreakdown(start, at, "http://server.example/page.html", instance + 1000000, 0, 0, r.Unit() * 0.1,
                           u.id, group, components, 0, "text/html", ints, nullptr, 0);
            written.rows.breakdownKeys.insert("Text|http://server.example/page.html");
            ++written.rows.breakdownRows;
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
    TImportRows run;
    std::string previousHop;  // the loader's path state runs on from file to file
    TGenOdd odd = OddRecord(k);
    for (int f = 0; f < files; ++f) {
        const std::string& host = m.hosts[static_cast<size_t>(f)];
        std::vector<const TGenVuser*> vusers;
        const std::vector<const TGenVuser*> breakdown = SqlBreakdownVusers(m);
        for (const TGenVuser& u : m.vusers)
            if (u.host == host && std::find(breakdown.begin(), breakdown.end(), &u) == breakdown.end())
                vusers.push_back(&u);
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
        WriteSqlBreakdownEvents(w, m, host, [&written](int kind, const std::string& transaction) {
            written.Count(kind, {});
            if (kind != 1) return;
            // A top-level transaction that ended well: its row and its root tree path.
            ++written.rows.events["Transaction|" + transaction];
            ++written.rows.transactions;
            written.rows.treePaths.insert("0|root|" + Lower(transaction));
        });
        TWriteState state;
        state.previousHop = previousHop;
        state.odd = &odd;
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
        // The record cut off is one that leaves no rows behind.
        if (truncated && written.lastKind >= 0) {
            w.SqlBreakdownInfo("", instance++);
            written.Begin();
            written.Count(5, {});
        }
        if (!w.Close(truncated)) throw EInOutError("gen_run: " + w.Error());
        int64_t amount = static_cast<int64_t>(w.StreamBytes());
        // A plain file is cut inside its last record, which the reader then drops.
        if (truncated && !options.Compressed && written.lastKind >= 0) {
            std::filesystem::resize_file(path, static_cast<uintmax_t>(amount - CutBytes));
            amount -= CutBytes;
            written.DropLast();
        }

        previousHop = state.previousHop;
        for (const auto& [key, n] : written.rows.events) run.events[key] += n;
        run.monitorRows += written.rows.monitorRows;
        run.errors += written.rows.errors;
        run.plain += written.rows.plain;
        run.userDefined += written.rows.userDefined;
        run.web.insert(run.web.end(), written.rows.web.begin(), written.rows.web.end());
        run.transactions += written.rows.transactions;
        run.breakdownRows += written.rows.breakdownRows;
        run.breakdownKeys.insert(written.rows.breakdownKeys.begin(), written.rows.breakdownKeys.end());
        run.treePaths.insert(written.rows.treePaths.begin(), written.rows.treePaths.end());
        run.sarmClicks.insert(run.sarmClicks.end(), written.rows.sarmClicks.begin(), written.rows.sarmClicks.end());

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

    // The rows of the event files in the session tables. Web samples are summed per vuser and
    // point over intervals of the web granularity: a sample after an interval's end closes it (one
    // row) and opens the next at its own time; an open interval with a positive sum gives a row at
    // the end.
    struct TInterval {
        double end = 0, sum = 0;
    };
    std::map<std::pair<std::string, std::string>, TInterval> intervals;
    int64_t webRows = 0;
    for (const TSample& sample : run.web) {
        auto [it, first] = intervals.try_emplace({sample.vuser, sample.name});
        TInterval& iv = it->second;
        if (first) iv.end = sample.time + WebGranularity;
        if (sample.time <= iv.end) {
            iv.sum += sample.value;
        } else {
            ++webRows;
            iv.sum = sample.value;
            iv.end = sample.time + WebGranularity;
        }
    }
    for (const auto& [key, iv] : intervals)
        if (iv.sum > 0) ++webRows;
    if (k.serverBd) {
        ctx.manifest.Set("SarmClicks", "Count", static_cast<int64_t>(run.sarmClicks.size()));
        for (size_t i = 0; i < run.sarmClicks.size(); ++i)
            ctx.manifest.Set("SarmClicks", "Click_" + std::to_string(i), run.sarmClicks[i]);
    }
    ctx.manifest.Set("EventTables", "WebEvent_meter", webRows);
    ctx.manifest.Set("EventTables", "DataPoint_meter", run.plain);
    ctx.manifest.Set("EventTables", "Monitor_meter", run.monitorRows);
    ctx.manifest.Set("EventTables", "Error_meter", run.errors);
    ctx.manifest.Set("EventTables", "Event_meter", run.userDefined + run.transactions);
    ctx.manifest.Set("EventTables", "Breakdown_meter", run.breakdownRows);
    ctx.manifest.Set("EventTables", "Breakdown_map", static_cast<int64_t>(run.breakdownKeys.size()));
    ctx.manifest.Set("EventTables", "MsrsTreePath", static_cast<int64_t>(run.treePaths.size()));
    ctx.manifest.Set("EventTables", "Event_map", static_cast<int64_t>(run.events.size()));
    ctx.manifest.Set("EventTables", "ErrorMessage", run.errors > 0 ? 1 : 0);
    ctx.manifest.Set("EventTables", "ScriptActions", run.errors > 0 ? 1 : 0);
}

void WriteUserDefinedPoints(TGenContext& ctx) {
    if (ctx.model.knobs.generation != 7) return;
    std::string text = "[UserDefinedDataPoints]\r\nNumOfDataPoints=1\r\n";
    text += std::string("DataPointLabel_0=") + UserDefinedPointName + "\r\n";
    text += std::string("MeasurementName_0=") + UserDefinedPointTitle + "\r\n";
    text += "MeasurementType_0=UserDefined\r\nDPFactTableCode_0=0\r\nGranulartyMode_0=0\r\n";
    WriteTextFile(ctx.folder + UserDefinedPointsFile, text);
}

}  // namespace sba::gen
