#pragma once
// The database servers the connections of this process gave up, by data source: one record for
// every module of the process that links the database layer.
#include <chrono>
#include <optional>
#include <string>

namespace sba {

// A connection gave the server up at When (it answered neither a statement nor its cancel, or a
// log-in waited its limit).
void MarkServerUnanswered(const std::string& source, std::chrono::steady_clock::time_point when);
// When a connection last gave the server up; nullopt if none did.
std::optional<std::chrono::steady_clock::time_point> ServerUnansweredAt(const std::string& source);

}  // namespace sba
