// The server-side breakdown of a generated run (generation 7, knob server_bd=1): "j2ee_bd/j2ee.eve"
// holds J2EE transaction tree calls (paths with dots, one differing from another only in the case
// of its first part, one without a name, one 0.5 s before the scenario start), their URL requests
// (two whose short forms are the same) and method calls with and without SQL text, one outside any
// URL request; then the SARM areas as a chain of parents with one area under a parent never stored,
// and the SARM requests: one per click id that the web downloads carry, one whose click id never
// appeared and one under the unstored parent. The manifest's [ServerBreakdown] section holds the
// rows an import of a fresh session must give; its table counts are added to [EventTables].
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EveWriter.h"
#include "GenRun.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TextUtils.h"

namespace sba::gen {
namespace {

using Stats = eve::TEveWriter::TStats;

const char* const Paths[] = {"orders.cart.add", "orders.cart.remove", "orders.checkout", "ORDERS.cart.add", ""};
// Two URLs of the same 40-character short form, and one other.
const char* const Urls[] = {"http://shop.example.com/store/catalogue1/department/aisle/shelf/item.jsp",
                            "http://shop.example.com/store/catalogue2/department/aisle/shelf/item.jsp",
                            "http://shop.example.com/basket.jsp"};
const char* const Hosts[] = {"app1", nullptr, "app2"};
struct TMethod {
    const char* layer;
    const char* className;
    const char* method;
    const char* sql;  // nullptr: none
};
const TMethod Methods[] = {{"Servlet", "CartServlet", "doGet", nullptr},
                           {"JDBC", "Statement", "executeQuery", "select * from items where id = ?"},
                           {"EJB", "CartBean", "add", ""}};
constexpr int32_t UnknownClickId = 999999;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Stats MakeStats(TGenRandom& r, int32_t count) {
    Stats s;
    s.Count = count;
    s.Min = r.Unit();
    s.Max = s.Min + r.Unit();
    s.Sum = (s.Min + s.Max) / 2 * count;
    s.SumSq = s.Sum * s.Max;
    return s;
}

// What an import makes of the records, by the keys of the rows.
struct TRows {
    std::set<std::string> events, treePaths, urls, appHosts, methods, layers, classes, names, sqls;
    bool noSql = false;
    int64_t calls = 0, urlRows = 0, methodRows = 0;
};

}  // namespace

void WriteServerBreakdown(TGenContext& ctx) {
    const TGenRunModel& m = ctx.model;
    if (m.knobs.generation != 7 || !m.knobs.serverBd) return;
    TGenRandom r = ctx.Random("serverbd");
    const std::string folder = ctx.folder + "j2ee_bd/";
    std::filesystem::create_directories(folder);
    eve::TEveWriter w;
    if (!w.Open(folder + "j2ee.eve", {})) throw EInOutError("gen_run: " + w.Error());

    TRows rows;
    const double duration = std::max(1, m.scenarioEnd - m.scenarioStart);
    int turn = 0;
    for (const char* path : Paths) {
        // The first call lies half a second before the scenario start.
        const double relative = turn == 0 ? -0.5 : r.Unit() * (duration - 1);
        w.J2eeTransactionCall(path, m.scenarioStart + relative, MakeStats(r, static_cast<int32_t>(r.Range(1, 5))));
        ++rows.calls;
        const std::string named = *path ? path : "Missing Transaction Name";
        std::string tree, part;
        std::string last;
        for (size_t from = 0;;) {
            const size_t dot = named.find('.', from);
            last = named.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
            rows.events.insert("Transaction|" + Lower(last));
            tree += "/T:" + Lower(last);
            rows.treePaths.insert(tree);
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        rows.events.insert("J2EE Transaction|" + last);
        const std::string callTree = tree + "/J:" + last;
        rows.treePaths.insert(callTree);

        const double at = std::max(0.0, relative);
        auto method = [&](const TMethod& mc, bool ofUrl, const std::string& parent) {
            const int32_t count = static_cast<int32_t>(r.Range(1, 3));
            w.J2eeMethodCall(mc.layer, mc.className, mc.method, mc.sql, ofUrl, at, count, MakeStats(r, count),
                             MakeStats(r, count), static_cast<int32_t>(r.Range(0, 3)), static_cast<int32_t>(r.Range(0, 3)));
            ++rows.methodRows;
            const bool sql = mc.sql && *mc.sql;
            if (sql) rows.sqls.insert(mc.sql);
            else rows.noSql = true;
            const std::string tuple = std::string(mc.layer) + "|" + mc.className + "|" + mc.method + "|" +
                                      (sql ? mc.sql : "-1");
            rows.methods.insert(tuple);
            rows.layers.insert(mc.layer);
            rows.classes.insert(mc.className);
            rows.names.insert(mc.method);
            rows.treePaths.insert(parent + "/M:" + tuple);
        };
        for (int u = 0; u < 2; ++u) {
            const int url = (turn + u) % 3;
            const char* host = Hosts[(turn + u) % 3];
            w.J2eeUrlRequest(Urls[url], host, "java", at, MakeStats(r, 2));
            ++rows.urlRows;
            rows.urls.insert(std::string("URL Request|") + Urls[url]);
            rows.appHosts.insert(std::string(host ? host : "Unknown host") + "|java");
            const std::string urlTree = callTree + "/U:" + Urls[url];
            rows.treePaths.insert(urlTree);
            method(Methods[(turn + u) % 3], true, urlTree);
            method(Methods[(turn + u + 1) % 3], true, urlTree);
        }
        method(Methods[turn % 3], false, callTree);
        ++turn;
    }

    // SARM: areas 0 <- 1 <- 2 (2 under 1 under the root 0) and 3 under the never stored 7.
    w.SarmArea("Siebel", "Object Manager", "Session", nullptr, nullptr, 0, -1);
    w.SarmArea("Siebel", "Business Service", "Invoke", "svc", nullptr, 1, 0);
    w.SarmArea("Siebel", "Database", "Query", "sql", "fetch", 2, 1);
    w.SarmArea("Siebel", "Lost", "Orphan", nullptr, nullptr, 3, 7);
    // The clicks of the event files' downloads: the SARM transaction of the transaction, the SARM
    // request of the URL under it, the request's three area nodes, a URL_meter row per click and
    // an Event_meter row per transaction instance.
    std::vector<int32_t> clicks;
    std::set<std::string> servers, scripts, occurrences;
    int64_t clickRows = 0;
    for (int64_t i = 0, n = ctx.manifest.Count("SarmClicks", "Count"); i < n; ++i) {
        TStringList parts;
        SplitString(ctx.manifest.Value("SarmClicks", "Click_" + std::to_string(i)), parts, "|", false);
        if (parts.Count() != 4) throw EInOutError("gen_run: a SARM click without its fields");
        const int32_t click = static_cast<int32_t>(StrToInt(parts[0]));
        clicks.push_back(click);
        const std::string sarm = "sarm|" + Lower(parts[1]), request = sarm + "|" + parts[2];
        rows.events.insert("SARM Transaction|" + parts[1]);
        rows.urls.insert("SARM Request|" + parts[2]);
        for (const std::string& path : {sarm, request, request + "|0", request + "|0|1", request + "|0|1|2"})
            rows.treePaths.insert(path);
        occurrences.insert(parts[3]);
        ++clickRows;
        const char* server = click % 2 ? "siebsrvr1" : nullptr;
        servers.insert(server ? server : "N/A");
        scripts.insert("Order Entry");
        w.SarmRequest(2, click, r.Unit(), r.Unit() * 0.1, server, "Order Entry");
    }
    w.SarmRequest(2, UnknownClickId, 0.5, 0.05, "siebsrvr1", "Order Entry");
    if (!clicks.empty()) w.SarmRequest(3, clicks.front(), 0.5, 0.05, "siebsrvr1", "Order Entry");
    if (!w.Close()) throw EInOutError("gen_run: " + w.Error());

    const std::string s = "ServerBreakdown";
    const int64_t sarmRows = static_cast<int64_t>(clicks.size());
    const std::map<std::string, int64_t> tables = {
        {"Event_meter", rows.calls + static_cast<int64_t>(occurrences.size())},
        {"Event_map", static_cast<int64_t>(rows.events.size())},
        {"MsrsTreePath", static_cast<int64_t>(rows.treePaths.size())},
        {"URL_map", static_cast<int64_t>(rows.urls.size())},
        {"URL_meter", rows.urlRows + clickRows},
        {"AppHost", static_cast<int64_t>(rows.appHosts.size())},
        {"J2EE_Methods", static_cast<int64_t>(rows.methods.size())},
        {"J2EE_LayerNames", static_cast<int64_t>(rows.layers.size())},
        {"J2EE_ClassNames", static_cast<int64_t>(rows.classes.size())},
        {"J2EE_MethodNames", static_cast<int64_t>(rows.names.size())},
        {"J2EE_SQLs", static_cast<int64_t>(rows.sqls.size()) + (rows.noSql ? 1 : 0)},
        {"J2EETBD_meter", rows.methodRows},
        {"J2EETBD_Net_meter", rows.methodRows},
        {"SARM_Areas", 4},
        {"SARM_meter", sarmRows},
        {"SARM_Net_meter", sarmRows},
        {"Siebel_Servers", static_cast<int64_t>(servers.size())},
        {"Siebel_Scripts", static_cast<int64_t>(scripts.size())},
    };
    for (const auto& [table, count] : tables) {
        ctx.manifest.Set(s, table, count);
        ctx.manifest.Add("EventTables", table, count);
    }
    ctx.manifest.Set(s, "Files", 1);
    ctx.manifest.Set(s, "SarmRequests", static_cast<int64_t>(clicks.size()) + 1 + (clicks.empty() ? 0 : 1));
    ctx.manifest.Set(s, "SarmRequestsRefused", clicks.empty() ? 1 : 2);
}

}  // namespace sba::gen
