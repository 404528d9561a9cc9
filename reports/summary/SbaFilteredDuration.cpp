/*
 * Works out the length of the time span that filtering leaves of a result. The result's own time
 * filter sets the first bounds, cut to the metadata's and the session's end; an elapsed-time
 * dimension then narrows them. With neither, the session's duration counts.
 */
#include "SbaFilteredDuration.h"

#include <algorithm>

#include "Rounding.h"
#include "SbaFilter.h"
#include "SbaMetadataInfo.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"

namespace sba {

int32_t GetFilteredDuration(const TSba_Result* result, const TSba_FilterData* filter) {
    if (!result) return 1;
    // A bound of -1 means not set yet, so the elapsed-time range is taken as it is.
    int64_t start = -1, end = -1, span = 1;
    bool found = false;
    const TSba_TimeFilter timeFilter = result->GetTimeFilter();
    if (timeFilter.FilterEdge) {
        start = timeFilter.From;
        end = timeFilter.To;
        if (const TSba_MetadataInfo* info = result->GetMetadataInfo()) end = std::min<int64_t>(end, info->EndTime);
        if (const TSba_ResultMgr* session = result->Owner())
            end = std::min<int64_t>(end, ShownDuration(session->SessionEndTime));
        span = end - start;
        found = true;
    }
    if (filter && filter->HasContinuousDimension()) {
        if (const TSba_Dimension* elapsed = filter->FindDimension(kScenarioElapsedTime)) {
            found = true;
            TContinuousDimensionValue range;
            elapsed->GetValueRange(0, range);
            const int64_t low = RoundHalfEven(range.Min);
            const int64_t high = RoundHalfEven(range.Max);
            start = start == -1 ? low : std::max(start, low);
            end = end == -1 ? high : std::min(end, high);
            // Bounds 10 to 60 met by a range of 40 to 90 leave 40 to 60, a span of 20; ranges that
            // do not overlap give 1.
            span = std::max<int64_t>(end - start, 1);
        }
    }
    if (!found) span = result->Owner() ? std::max(ShownDuration(result->Owner()->SessionEndTime), 1) : 1;
    return static_cast<int32_t>(std::clamp<int64_t>(span, INT32_MIN, INT32_MAX));
}

}  // namespace sba
