/*
 * Implements the host interface by forwarding to one loader, so that a step needs no knowledge of
 * the loader's class. It holds no data of its own beyond the reference, which is why the loader
 * can create one on the stack for each step.
 */
#pragma once
// TSba_Loader7SqlHost: the current-generation loader as the SQL breakdown steps see it: its run,
// virtual users and recorded sessions, its map and fact tables, error log and cancel check.
#include "SqlBreakdownHost.h"

namespace sba {

// A declaration is enough here, since the header only holds a reference; the members are used in
// the source file.
class TSba_DbLoader7;

class TSba_Loader7SqlHost : public ISqlBreakdownHost {
public:
    explicit TSba_Loader7SqlHost(TSba_DbLoader7& loader) : loader_(loader) {}

    std::string ResultDir() const override;
    int32_t ScenarioStart() const override;
    int32_t ScenarioEnd() const override;
    int32_t TimeZone() const override;
    int32_t DaylightBias() const override;
    // The users stay the property of the loader.
    std::vector<TSba_VuserInfo*> Vusers() const override;
    TSba_VuserInfo* FindVuser(const std::string& group, int32_t vuserId) const override;
    // Null means that nothing was recorded under this id. Otherwise the list belongs to the loader
    // and isn't copied.
    const std::vector<std::string>* SiebelSession(const std::string& sessionId) const override;
    const std::vector<std::string>* OracleSessions(const std::string& fileIndex) const override;

    int32_t ExtendElementId(const std::string& text) override;
    int32_t EventMapId(const std::string& type, const std::string& name) override;
    std::string EventName(int32_t eventId) const override;
    int32_t EventMapRowCount() const override;
    int32_t ElementsMapId(const std::string& type, const std::string& name, int32_t textId) override;
    int32_t TreePathId(int32_t parentId, int32_t kind, int32_t nodeId) override;
    int32_t IpAddressId(const std::string& address) override;
    int32_t NoneTransactionId() override;
    void WriteSqlBdRow(const TSqlBdRow& row) override;
    void WriteSqlTransactionRow(const TSqlTransactionRow& row) override;

    void WriteErrorLog(const std::string& text) override;
    void ReportFileProblem(const std::string& fileName, const std::string& problem) override;
    bool Cancelled() override;

private:
    // Not owned; the loader must outlive this object.
    TSba_DbLoader7& loader_;
};

}  // namespace sba
