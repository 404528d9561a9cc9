/*
 * Keeps the last reported give-up time of each data source in one map; writer and reader both hold
 * its mutex, and the reader returns a copy of the time.
 */
#include "ServerRecord.h"

#include <map>
#include <mutex>

namespace sba {

namespace {

struct TUnansweredServers {
    std::mutex Mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> At;
};

TUnansweredServers& UnansweredServers() {
    static TUnansweredServers servers;
    return servers;
}

}  // namespace

void MarkServerUnanswered(const std::string& source, std::chrono::steady_clock::time_point when) {
    TUnansweredServers& s = UnansweredServers();
    std::lock_guard lock(s.Mutex);
    // Replaces any earlier entry, even when the new time is the older one.
    s.At[source] = when;
}

std::optional<std::chrono::steady_clock::time_point> ServerUnansweredAt(const std::string& source) {
    TUnansweredServers& s = UnansweredServers();
    std::lock_guard lock(s.Mutex);
    const auto it = s.At.find(source);
    if (it == s.At.end()) return std::nullopt;
    return it->second;
}

}  // namespace sba
