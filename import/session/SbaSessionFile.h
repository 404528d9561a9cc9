#pragma once
// Reading a session file that may be damaged: whether a file is a sound session file at all, and
// the counts it holds bounded by what the file and its folder can hold, so that no damaged file
// is taken for an older session, upgraded or looped over for ever.
#include <cstdint>
#include <string>

namespace sba {

class TCustomIniFile;

inline constexpr int32_t CurrentSessionVersion = 7;

// "" when Path is a regular file (no link, FIFO or device) of text whose [Workspace] section holds
// a whole-number VerNo from 0 to the current version; else what is wrong with it, as
// "The session file <path> is damaged: <reason>".
std::string SessionFileDamage(const std::string& path);

// The number of sections Prefix + <digits> of the file (the "Result<i>" sections).
int32_t NumberedSections(const TCustomIniFile& ini, const std::string& prefix);

// Key of Section read as a count from 0 to Bound (what the file or folder holds). A missing key
// gives Def. A count that is no number, below 0 or above Bound gives the count bounded to 0 .. Bound
// and a log line; Damaged (when given) is set then.
int32_t ReadSessionCount(const TCustomIniFile& ini, const std::string& section, const std::string& key, int32_t def,
                         int32_t bound, bool* damaged = nullptr);

// [Workspace] NumResults as a count of the "Result<i>" sections the file holds: a count above them
// is bounded to them, and one below them (missing, 0) gives them all; Damaged is set for either.
int32_t ReadResultCount(const TCustomIniFile& ini, bool* damaged);

}  // namespace sba
