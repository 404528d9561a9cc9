/*
 * Gives each long URL a short name that fits the column and stays the same for the whole import.
 * ShortName looks for a known pair first, then tries longer forms and at last a counter; Store
 * records the result in two tables, full names and short names in use. SetNameLimit and
 * AddExisting must come before the first ShortName, or new names may be too long or repeat stored
 * ones.
 */
#include "SbaBDURLHandler.h"

#include <algorithm>
#include <cstring>

#include "SysUtils.h"
#include "TextUtils.h"

namespace sba {

void TBDURLHandler::Store(const std::string& shortName, const std::string& fullName) {
    used_.Add(shortName);
    if (FindText<TBDURLInfo>(fullName)) return;
    AppendText<TBDURLInfo>(fullName)->Short = shortName;
}

std::string TBDURLHandler::ShortName(const std::string& fullName) {
    if (const TBDURLInfo* info = FindText<TBDURLInfo>(fullName)) return info->Short;
    int32_t length = ShortLength;
    std::string candidate = ShortenURL(fullName, length);
    // With the defaults the lengths 25, 29, 33 and 37 are tried; 41 exceeds 39, so the 37 form
    // gets a counter.
    while (TStrLocInfo* inUse = used_.Find(candidate)) {
        length += 4;
        if (length > LongestShort) {
            ++inUse->Counter;
            candidate += "<" + std::to_string(inUse->Counter) + ">";
            break;
        }
        candidate = ShortenURL(fullName, length);
    }
    Store(candidate, fullName);
    return candidate;
}

void TBDURLHandler::SetNameLimit(int32_t columnSize) {
    // An unknown size keeps the defaults.
    if (columnSize <= static_cast<int32_t>(std::strlen(MainURLSuffix)) + InstanceRoom) return;
    // The suffix has 11 characters: a column of 40 with room 8 leaves 21, and ShortLength drops
    // from 25 to 21.
    LongestShort = columnSize - static_cast<int32_t>(std::strlen(MainURLSuffix)) - InstanceRoom;
    if (ShortLength > LongestShort) ShortLength = LongestShort;
}

void TBDURLHandler::AddExisting(const std::string& shortName, const std::string& fullName) {
    if (!shortName.empty() && shortName.back() == '>') {
        const size_t open = shortName.rfind('<');
        if (open != std::string::npos) {
            const std::string base = shortName.substr(0, open);
            const std::string digits = shortName.substr(open + 1, shortName.size() - open - 2);
            int32_t counter = 0;
            // A stored "abc<3>" raises the counter of "abc" to at least 3, so the next clash gives
            // "<4>". The base must have been added before.
            if (TStrLocInfo* inUse = used_.Find(base); inUse && TryStrToInt(digits, counter))
                inUse->Counter = std::max(inUse->Counter, counter);
        }
    }
    Store(shortName, fullName);
}

}  // namespace sba
