/*
 * Holds the default display options and the rules that limit them per display type. A
 * TDisplayAvailable starts with an empty table; once Available is filled, GetDisplayOptions
 * combines the built-in choices for a type with what its entry allows. The arrangement queries
 * look only at Current.
 */
#include "SBTypes.h"

namespace sba {

const TDisplayOptions DefaultDisplayOptions{sbNone, {}, {vtAvg}, false, false, false};

bool SameDisplayOptions(const TDisplayOptions& a, const TDisplayOptions& b) {
    return a.DisplayType == b.DisplayType && a.Values == b.Values && a.IsMsr == b.IsMsr &&
           a.AbsoluteTime == b.AbsoluteTime && a.BDMsrShow == b.BDMsrShow;
}

TDisplayAvailable::TDisplayAvailable() {
    for (TDisplayOptions& entry : Available) {
        entry.DisplayType = sbNone;
        entry.Values = {};
        entry.IsMsr = false;
        entry.BDMsrShow = false;
    }
    Current.DisplayType = sbNone;
}

TDisplayOptions TDisplayAvailable::GetDisplayOptions(TDisplayType t) const {
    TDisplayOptions result = DefaultDisplayOptions;
    if (t >= DisplayTypeCount) return result;
    const TDisplayOptions& allowed = Available[t];
    // An entry counts only when it carries its own index as type, so an unfilled entry gives back
    // the plain defaults, whose type is sbNone.
    if (allowed.DisplayType != t) return result;

    result.DisplayType = t;
    switch (t) {
        case sbLine:
        case sbScatter:
        case sbArea:
        case sbNoPoints:
            result.Values = {vtAvg};
            result.IsMsr = false;
            result.BDMsrShow = false;
            break;
        case sbBar:
            result.Values = {vtMin, vtMax, vtAvg};
            result.IsMsr = true;
            result.BDMsrShow = false;
            break;
        case sbPie:
            result.Values = {vtAvg};
            result.IsMsr = true;
            result.BDMsrShow = false;
            break;
        default:
            break;
    }
    // The built-in values are cut to the allowed ones: a bar allowed {Avg, Std} gets {Avg}.
    // Without a common value the set ends up empty. Grid and Gantt start from the default {Avg}.
    result.Values = result.Values * allowed.Values;
    return result;
}

bool TDisplayAvailable::AllowsBreakdownMsr(uint8_t graphKind) { return graphKind == 0 || graphKind == 7; }

bool TDisplayAvailable::CanArrangeByValues() const {
    switch (Current.DisplayType) {
        case sbLine:
        case sbScatter:
        case sbBar:
        case sbArea:
        case sbNoPoints:
            return true;
        default:
            return false;
    }
}

uint8_t TDisplayAvailable::GetBarArrangements() const { return CanArrangeByValues() ? 3 : 2; }

}  // namespace sba
