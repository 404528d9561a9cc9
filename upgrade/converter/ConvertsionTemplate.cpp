#include "ConvertsionTemplate.h"

#include <set>
#include <vector>

namespace sba {

namespace {

// The built-in entries; the template files of the data directory follow them.
const std::vector<TSesVersionInfo>& VersionInfoTable() {
    static const std::vector<TSesVersionInfo> table = {{3, 4, 2}, {3, 5, 2}};
    return table;
}

}  // namespace

uint8_t ConversionPolicyOf(int32_t version) {
    if (version >= 7) return 0;
    const auto& table = VersionInfoTable();
    bool direct = false;
    uint8_t directPolicy = 0;
    for (const TSesVersionInfo& e : table)
        if (e.FVersion == version && e.TVersion == 7) {
            direct = true;
            directPolicy = e.ConvPolicy;
        }
    if (direct) return directPolicy;
    std::set<uint8_t> policies;
    bool any = false;
    for (const TSesVersionInfo& e : table) {
        if (e.FVersion < version) continue;
        any = true;
        if (e.ConvPolicy == 1) return 1;
        if (e.ConvPolicy >= 2 && e.ConvPolicy <= 7) policies.insert(e.ConvPolicy);
        if (policies.count(2) && policies.count(3)) return 1;
    }
    if (!any) return 1;
    if (policies.count(3)) return 3;
    if (policies.count(2)) return 2;
    return 0;
}

}  // namespace sba
