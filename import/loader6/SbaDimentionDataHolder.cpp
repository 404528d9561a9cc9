/*
 * Keeps a running minimum and maximum for each web breakdown component in the inherited
 * value-range records, addressed by index. The constructor names the records and opens an inverted
 * range; the update methods then widen it from one array of values at a time. They share the
 * FFirst flag, which the first update of any kind clears.
 */
#include "SbaDimentionDataHolder.h"

namespace sba {
namespace {
const char* const ComponentNames[BreakdownComponentCount] = {
    "DNS Resolution", "Connection", "Network",  "Server", "First Buffer", "Receive",
    "SSL Handshaking", "FTP Authentication", "Size", "Error", "Client"};
}  // namespace

TSba_DimentionDataHolder::TSba_DimentionDataHolder() {
    // The records are named; a component no row touches keeps the untouched range 100000..-100000.
    for (int i = 0; i < BreakdownComponentCount; ++i) {
        // The 0.0 serves to set up the record; both ends are overwritten at once so that it does
        // not count as a measured value.
        UpdateRange(ComponentNames[i], i, 0.0);
        MutableRecord(i).Min = 100000;
        MutableRecord(i).Max = -100000;
    }
}

void TSba_DimentionDataHolder::UpdateMinMax(const TBreakdownValues& values) {
    for (int i = 0; i < BreakdownComponentCount; ++i) {
        TRelatedContinuousDimensionValue& r = MutableRecord(i);
        const double v = values[static_cast<size_t>(i)];
        if (FFirst) {
            r.Min = v;
            r.Max = v;
        } else if (v > r.Max) {
            r.Max = v;
        } else if (v < r.Min) {
            r.Min = v;
        }
    }
    FFirst = false;
}

// Clears FFirst although the maximum is still untouched. A later UpdateMax works all the same,
// because the maximum starts at -100000: a value of 8 replaces it.
void TSba_DimentionDataHolder::UpdateMin(const TBreakdownValues& values) {
    for (int i = 0; i < BreakdownComponentCount; ++i) {
        TRelatedContinuousDimensionValue& r = MutableRecord(i);
        const double v = values[static_cast<size_t>(i)];
        if (FFirst || v < r.Min) r.Min = v;
    }
    FFirst = false;
}

void TSba_DimentionDataHolder::UpdateMax(const TBreakdownValues& values) {
    for (int i = 0; i < BreakdownComponentCount; ++i) {
        TRelatedContinuousDimensionValue& r = MutableRecord(i);
        const double v = values[static_cast<size_t>(i)];
        if (FFirst || v > r.Max) r.Max = v;
    }
    FFirst = false;
}

}  // namespace sba
