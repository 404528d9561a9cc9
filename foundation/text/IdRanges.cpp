/*
 * Converts between id-range texts and flag vectors and merges two texts. Reading strips the
 * markers, spaces the dashes, splits the text into runs and marks their ids in a vector; writing
 * walks the vector and emits the longest runs it finds. A merge of two readable, non-empty texts
 * goes through both, so its result is ascending, without duplicates and with touching runs joined.
 */
#include "IdRanges.h"

#include <algorithm>
#include <utility>

#include "SysUtils.h"

namespace sba {

namespace {

using Run = std::pair<int32_t, int32_t>;

std::string RemoveMarkers(const std::string& s) {
    return StringReplace(StringReplace(s, "Dummy1", ""), ",Dummy2", "");
}

std::string Spaced(const std::string& s) { return StringReplace(s, "-", " - "); }

// One id of a part; false (with the offending text) when it is no number or out of range.
bool ReadId(const std::string& text, int32_t& id, std::string& bad) {
    std::string t = Trim(text);
    if (!TryStrToInt(t, id) || id < 0 || id > MaxRangeId) {
        bad = t;
        return false;
    }
    return true;
}

// The runs of a text whose "-" are already written as " - ".
bool ReadRuns(const std::string& spaced, std::vector<Run>& runs, std::string& bad) {
    size_t start = 0;
    for (;;) {
        size_t end = spaced.find('#', start);
        std::string part = spaced.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t dash = part.find(" - ");
        int32_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!ReadId(part, first, bad)) return false;
            last = first;
        } else {
            // In "1 - 3" the dash match is at 1 and the last blank at 3, so the second id starts
            // at 4. Searching from the end also copes with a text that already had blanks around
            // its dash and was spaced twice.
            size_t blank = part.find_last_of(' ');
            if (!ReadId(part.substr(0, dash), first, bad) || !ReadId(part.substr(blank + 1), last, bad))
                return false;
        }
        runs.emplace_back(first, last);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Overlapping runs are joined first, so that every id is marked once however many parts repeat it.
std::vector<bool> RunsToFlags(std::vector<Run> runs) {
    int32_t maxId = -1;
    for (const Run& r : runs) maxId = std::max({maxId, r.first, r.second});
    // ReadId limits ids to MaxRangeId, so maxId + 1 cannot overflow.
    std::vector<bool> flags(static_cast<size_t>(maxId + 1), false);
    std::sort(runs.begin(), runs.end());
    int32_t next = 0;  // ids below are marked already
    for (const Run& r : runs) {
        // With runs 1-5 and 3-8 the first marks 1 to 5 and sets next to 6, so the second marks
        // only 6 to 8.
        for (int32_t id = std::max(r.first, next); id <= r.second; ++id) flags[static_cast<size_t>(id)] = true;
        next = std::max(next, r.second + 1);
    }
    return flags;
}

}  // namespace

std::string FlagsToIdRanges(const std::vector<bool>& flags) {
    std::string r;
    size_t i = 0;
    while (i < flags.size()) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        // j moves to the last set flag of the run; flags 1, 2, 3 and 5 give "1-3#5".
        size_t j = i;
        while (j + 1 < flags.size() && flags[j + 1]) ++j;
        if (!r.empty()) r += '#';
        r += std::to_string(i);
        if (j > i) r += "-" + std::to_string(j);
        i = j + 1;
    }
    return r;
}

std::string MergeIdRanges(const std::string& a, const std::string& b) {
    std::string ca = RemoveMarkers(a);
    std::string cb = RemoveMarkers(b);
    // The other text comes back without its markers but otherwise as given: it is neither checked
    // nor sorted.
    if (ca.empty()) return cb;
    if (cb.empty()) return ca;
    std::string sa = Spaced(ca);
    std::vector<Run> runs;
    std::string bad;
    // Joining with "#" lets one read collect the runs of both texts: "1-3" and "3-5#9" give
    // "1-5#9".
    if (!ReadRuns(sa + "#" + Spaced(cb), runs, bad)) return sa;
    return FlagsToIdRanges(RunsToFlags(runs));
}

std::vector<bool> IdRangesToFlags(const std::string& text) {
    std::string t = RemoveMarkers(text);
    if (t.empty()) return {};
    std::vector<Run> runs;
    std::string bad;
    if (!ReadRuns(Spaced(t), runs, bad)) throw EConvertError("'" + bad + "' is not a valid integer value");
    return RunsToFlags(runs);
}

}  // namespace sba
