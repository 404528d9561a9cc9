#pragma once
// Token files of a given size: event records in the mix of the event files (transactions, data
// points, now and then a vuser event), for benchmarks and tests of the token reader.
#include <cstdint>
#include <map>
#include <string>

namespace sba::gen {

struct TGenTokenFileCounts {
    uint64_t tokens = 0;                     // every token, end-of-record and end-of-file included
    std::map<std::string, uint64_t> records; // per kind: "Transaction", "DataPoint", "VuserRun"
};

// Writes whole records until at least `tokens` tokens are written, then the end of file.
TGenTokenFileCounts WriteTokenFile(const std::string& path, uint64_t tokens, uint64_t seed);

}  // namespace sba::gen
