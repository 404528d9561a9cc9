#pragma once
// The network-path state of the current-generation reader callbacks: a path record names its
// source; each hop after it gives a "subpath" row from the source and, while a hop is pending, a
// "segment" row from the previous hop. This class answers the rows; the loader writes them.
#include <cstdint>
#include <string>
#include <vector>

namespace sba {

struct TSba_NetworkRow {
    std::string EventType;  // "network", "subpath" or "segment"
    std::string EventName;
    double Value = 0;
    int32_t Father = -1;    // the hop index for hop rows
};

class TSba_NetworkPathState {
public:
    // The "network" row of a path; the path becomes the source and the previous hop.
    TSba_NetworkRow Path(const std::string& sourceName, const std::string& sourceIp, const std::string& destName,
                         const std::string& destIp, int32_t value);
    // The rows of a hop: none with the skip flag (the pending hop is cleared), else its subpath row
    // and, when a hop is pending, its segment row (the cumulative value less the previous hop's, 0
    // when negative or not a number).
    std::vector<TSba_NetworkRow> Hop(const std::string& hopName, const std::string& hopIp, int32_t cumulative,
                                     bool skip, int32_t hopIndex);

private:
    std::string sourceName_, sourceIp_, prevName_, prevIp_;
    double prevValue_ = 0;
    bool pending_ = true;
};

}  // namespace sba
