/*
 * Turns the path and hops of a network measurement into named rows. Path starts a route and must
 * come before its hops, because Hop builds its names and differences on the source and previous
 * hop kept here.
 */
#include "SbaNetworkPathState.h"

#include <cmath>

#include "SbaLoader7Texts.h"

namespace sba {

TSba_NetworkRow TSba_NetworkPathState::Path(const std::string& sourceName, const std::string& sourceIp,
                                            const std::string& destName, const std::string& destIp, int32_t value) {
    sourceName_ = prevName_ = sourceName;
    sourceIp_ = prevIp_ = sourceIp;
    prevValue_ = 0.0;
    pending_ = true;
    return {"network", sourceIp + "->" + destIp + FormatHopPair(sourceName, destName), static_cast<double>(value), -1};
}

std::vector<TSba_NetworkRow> TSba_NetworkPathState::Hop(const std::string& hopName, const std::string& hopIp,
                                                        int32_t cumulative, bool skip, int32_t hopIndex) {
    std::vector<TSba_NetworkRow> rows;
    if (skip) {
        // The next hop then writes only its subpath, as its segment would span the gap.
        pending_ = false;
        return rows;
    }
    const double value = cumulative;
    rows.push_back({"subpath", sourceIp_ + "->" + hopIp + FormatHopPair(sourceName_, hopName), value, hopIndex});
    if (pending_) {
        // Hop values are cumulative: 30 after 12 gives a segment of 18, while 10 after 12 gives 0.
        double segment = value - prevValue_;
        if (!(segment >= 0)) segment = 0;  // negative or not a number
        rows.push_back({"segment", prevIp_ + "->" + hopIp + FormatHopPair(prevName_, hopName), segment, hopIndex});
    } else {
        pending_ = true;
    }
    prevName_ = hopName;
    prevIp_ = hopIp;
    prevValue_ = value;
    return rows;
}

}  // namespace sba
