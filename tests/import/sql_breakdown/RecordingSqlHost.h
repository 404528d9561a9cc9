/*
 * Stands in for the result database behind the Siebel and Oracle steps. A test first fills the
 * users, the session lists and the time fields, then runs a step against the host and inspects the
 * public containers afterwards. Map lookups made by the step give each distinct key a number on
 * first use and the same number on later ones, while statement rows, transaction rows and messages
 * are appended in call order. Nothing is cleared between runs, so a second step on the same host
 * adds to what the first left.
 */
#pragma once
// A SQL breakdown host that keeps its map rows in memory and records the rows and messages the
// steps write.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SbaVuserInfo.h"
#include "SqlBreakdownHost.h"
#include "VUserTransMap.h"

namespace sba::test {

class RecordingSqlHost : public ISqlBreakdownHost {
public:
    explicit RecordingSqlHost(std::string dir) : dir_(std::move(dir)) {
        EventMapId("Transaction", "login");  // id 0
        EventMapId("Transaction", "search");  // id 1
    }
    std::string ResultDir() const override { return dir_; }
    int32_t ScenarioStart() const override { return start; }
    int32_t ScenarioEnd() const override { return end; }
    int32_t TimeZone() const override { return timeZone; }
    int32_t DaylightBias() const override { return 0; }
    // The pointers are borrowed: the host's unique_ptr entries own the users, so the addresses
    // stay valid while more users are added.
    std::vector<TSba_VuserInfo*> Vusers() const override {
        std::vector<TSba_VuserInfo*> out;
        for (const auto& u : users) out.push_back(u.get());
        return out;
    }
    TSba_VuserInfo* FindVuser(const std::string& group, int32_t id) const override {
        for (const auto& u : users)
            if (u->Group == group && u->Id == id) return u.get();
        return nullptr;
    }
    // An unknown id gives null instead of an empty list; a non-null result points into the map and
    // lasts as long as that entry.
    const std::vector<std::string>* SiebelSession(const std::string& id) const override {
        const auto it = siebel.find(id);
        return it == siebel.end() ? nullptr : &it->second;
    }
    const std::vector<std::string>* OracleSessions(const std::string& index) const override {
        const auto it = oracle.find(index);
        return it == oracle.end() ? nullptr : &it->second;
    }
    int32_t ExtendElementId(const std::string& text) override { return Id(texts, text); }
    int32_t EventMapId(const std::string& type, const std::string& name) override {
        const int32_t id = Id(events, type + "|" + name);
        // Ids are dense, so a new key's id equals the current size and its name lands at that
        // index. After the constructor, STransaction with login is a new key: it gets id 2 and
        // becomes the third name.
        if (static_cast<size_t>(id) >= eventNames.size()) eventNames.push_back(name);
        return id;
    }
    // An id that was never handed out, negative ones included, throws std::out_of_range.
    std::string EventName(int32_t id) const override { return eventNames.at(static_cast<size_t>(id)); }
    int32_t EventMapRowCount() const override { return static_cast<int32_t>(eventNames.size()); }
    int32_t ElementsMapId(const std::string& type, const std::string& name, int32_t textId) override {
        return Id(elements, type + "|" + name + "|N\\A|N\\A|N\\A|" + std::to_string(textId));
    }
    int32_t TreePathId(int32_t parent, int32_t kind, int32_t node) override {
        // The offset is added only to the answer: the first path returns 100 while paths stores 0,
        // so a test comparing the two must add 100.
        return Id(paths, std::to_string(parent) + "|" + std::to_string(kind) + "|" + std::to_string(node)) + 100;
    }
    int32_t IpAddressId(const std::string& address) override { return Id(ips, address); }
    int32_t NoneTransactionId() override { return EventMapId("Transaction", "NONE"); }
    void WriteSqlBdRow(const TSqlBdRow& row) override { sqlRows.push_back(row); }
    void WriteSqlTransactionRow(const TSqlTransactionRow& row) override { eventRows.push_back(row); }
    void WriteErrorLog(const std::string& text) override { log.push_back(text); }
    bool Cancelled() override { return cancel; }

    // A user whose map holds transactions (event id, path id, start, end) in absolute seconds.
    TSba_VuserInfo& AddUser(const std::string& group, int32_t id,
                            const std::vector<std::array<double, 4>>& transactions) {
        users.push_back(std::make_unique<TSba_VuserInfo>());
        TSba_VuserInfo& u = *users.back();
        u.Group = group;
        u.Id = id;
        u.GroupId = 7;
        u.VuserIdId = id;
        u.HostId = 8;
        u.ScriptId = 9;
        u.CreateTransMap();
        for (const auto& t : transactions)
            u.TransMap->AddTransaction(static_cast<int32_t>(t[0]), static_cast<int32_t>(t[1]), 0, t[2], t[3], "", 0);
        return u;
    }

    // Each list holds group, user id, session start and session end as text; an Oracle list
    // repeats these four for each further session.
    std::map<std::string, std::vector<std::string>> siebel, oracle;
    std::map<std::string, int32_t> texts, events, elements, paths, ips;
    std::vector<std::string> eventNames;
    std::vector<std::unique_ptr<TSba_VuserInfo>> users;
    std::vector<TSqlBdRow> sqlRows;
    std::vector<TSqlTransactionRow> eventRows;
    std::vector<std::string> log;
    int32_t timeZone = 0;
    int32_t start = 1000000;
    int32_t end = 1000000 + 3600;
    bool cancel = false;

private:
    static int32_t Id(std::map<std::string, int32_t>& m, const std::string& key) {
        // The size is taken before the insertion, and emplace leaves an existing entry alone, so a
        // repeated key keeps its first number.
        return m.emplace(key, static_cast<int32_t>(m.size())).first->second;
    }
    std::string dir_;
};

}  // namespace sba::test
