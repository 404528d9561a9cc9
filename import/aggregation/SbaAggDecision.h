#pragma once
// TAggDecision: whether a loader hands a record to the aggregator. A record is aggregated when its
// kind's switch is on and, with NoAggOnFailedVu set, only when its virtual user did not fail.
#include "HashTables.h"
#include "SbaVuserInfo.h"

namespace sba {

class TAggDecision {
public:
    void SetNoAggOnFailedVuser(bool flag) { NoAggOnFailedVu = flag; }

    // The user's failed flag is its end status 3.
    bool ShouldAggregate(bool kindSwitch, const TSba_VuserInfo& user) const {
        return ShouldAggregate(kindSwitch, user.IsStatus3);
    }
    // A kept error carries its user's failed flag in Extra (non-zero: failed).
    bool ShouldAggregate(bool kindSwitch, const TErrElementVar& error) const {
        return ShouldAggregate(kindSwitch, error.Extra != 0);
    }
    // A record that keeps its user's failed flag itself, such as a breakdown element.
    bool ShouldAggregate(bool kindSwitch, bool recordFailed) const {
        return kindSwitch && (!NoAggOnFailedVu || !recordFailed);
    }

    bool NoAggOnFailedVu = false;
};

}  // namespace sba
