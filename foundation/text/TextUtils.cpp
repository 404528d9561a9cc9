/*
 * Splits, joins, escapes, compares and shortens byte strings, and formats numbers with the
 * regional separators. The list splitters choose a delimiter and leave the work to SplitString,
 * which appends to the caller's list without clearing it. EscapeText and UnescapeText form a pair
 * and need the same escapeComma flag to restore a text. Utf8Head, ShortenURL and MiddleEllipsis
 * pass their byte positions through CutBefore or CutAfter, while ShortenPath cuts at separators
 * and needs no such step.
 */
#include "TextUtils.h"

#include <cmath>
#include <cstring>

#include "RegionalSettings.h"
#include "Rounding.h"
#include "SbaSettings.h"
#include "SysUtils.h"

namespace sba {

namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character, so a cut directly before one would split
// it.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The largest cut <= n that does not split a UTF-8 sequence (keeps s[0, cut)).
size_t CutBefore(const std::string& s, size_t n) {
    // This also keeps s[n] inside the text for the loop that steps back.
    if (n >= s.size()) return s.size();
    while (n > 0 && IsContinuationByte(s[n])) --n;
    return n;
}

// The smallest start >= n that does not split a UTF-8 sequence (keeps s[start, end)).
size_t CutAfter(const std::string& s, size_t n) {
    while (n < s.size() && IsContinuationByte(s[n])) ++n;
    return n;
}

}  // namespace

std::string Utf8Head(const std::string& s, size_t maxBytes) { return s.substr(0, CutBefore(s, maxBytes)); }

// ---- Splitting and joining

void SplitString(const std::string& s, TStringList& list, const std::string& delim, bool unique) {
    auto add = [&](const std::string& piece) {
        if (unique && list.IndexOf(piece) >= 0) return;
        list.Add(piece);
    };
    if (delim.empty()) {
        add(s);
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(delim, start);
        if (pos == std::string::npos) break;
        add(s.substr(start, pos - start));
        start = pos + delim.size();
    }
    // The rest is added even when nothing is left: "a," gives "a" and an empty piece, and an empty
    // text gives one empty piece.
    add(s.substr(start));
}

void SplitCommaList(const std::string& s, TStringList& list, bool unique) { SplitString(s, list, ",", unique); }

void SplitDelStrList(const std::string& s, TStringList& list, const std::string& delim, bool unique) {
    SplitString(s, list, delim.empty() ? DelStr : delim, unique);
}

void SplitDataDelimList(const std::string& s, TStringList& list, bool useComma) {
    SplitString(s, list, useComma ? std::string(",") : std::string(1, DataDelimiter), false);
}

void SplitOnColon(TStringList& list, const std::string& s) { SplitString(s, list, ":", false); }

void SplitNameValue(const std::string& s, std::string& name, std::string& value, bool nameWhenAlone) {
    // Later equal signs stay in the value, so "a=b=c" gives "a" and "b=c".
    size_t eq = s.find('=');
    if (eq != std::string::npos) {
        name = s.substr(0, eq);
        value = s.substr(eq + 1);
    } else if (nameWhenAlone) {
        name = s;
        value.clear();
    } else {
        name.clear();
        value = s;
    }
}

// Items are joined as they stand, without quoting, so an item holding a comma comes back as two
// from SplitCommaList.
std::string JoinCommaList(const TStringList& list) {
    std::string r;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0) r += ',';
        r += list[i];
    }
    return r;
}

// ---- Replacing and escaping

std::string RemoveChar(const std::string& s, char ch) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != ch) r += c;
    return r;
}

std::string ReplaceCRWithSpace(const std::string& s) {
    // Line feeds stay, so a CR LF pair becomes a blank and a line feed.
    std::string r = s;
    for (char& c : r)
        if (c == '\r') c = ' ';
    return r;
}

std::string ReplaceAll(const std::string& s, const std::string& oldText, const std::string& newText) {
    if (oldText.empty()) return s;
    return StringReplace(s, oldText, newText, true, false);
}

std::string ReplaceSpecialChars(const std::string& s) {
    static const char special[] = ";,:()*$@#![]\\/";
    std::string r = s;
    // strchr also finds the terminating null of the set, so the extra test keeps null characters
    // in the text from turning into "_".
    for (char& c : r)
        if (std::strchr(special, c) && c != '\0') c = '_';
    return r;
}

std::string EscapeText(const std::string& s, bool escapeComma) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        // The backslash has to be escaped too; otherwise a text that really holds a backslash and
        // an "n" would come back as a line feed.
        if (c == '\n') r += "\\n";
        else if (c == '\\') r += "\\\\";
        else if (c == ',' && escapeComma) r += "\\c";
        else r += c;
    }
    return r;
}

std::string UnescapeText(const std::string& s, bool escapeComma) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        if (i + 1 >= s.size()) break;
        // Stepping over the escaped character here keeps the second backslash of a pair from
        // starting another escape.
        char next = s[++i];
        if (next == 'n') r += '\n';
        else if (next == 'c' && escapeComma) r += ',';
        else r += next;
    }
    return r;
}

std::string CollapseDoubleBackslashes(const std::string& s) {
    size_t start = s.find_first_not_of(' ');
    std::string t = start == std::string::npos ? std::string() : s.substr(start);
    std::string r = ReplaceAll(t, "\\\\", "\\");
    // The replacement has also halved the leading pair, so one backslash is put back:
    // \\server\\dir becomes \server\dir and then \\server\dir. The test looks at t, where leading
    // blanks are already gone.
    if (StartsWith(t, "\\\\")) r = "\\" + r;
    return r;
}

// ---- Tests and searches

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool SameUpperText(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

bool IsAllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int CountChar(const std::string& s, char ch) {
    int n = 0;
    for (char c : s)
        if (c == ch) ++n;
    return n;
}

bool FindLastTwoChars(const std::string& s, char ch, int& last, int& prev) {
    last = -1;
    prev = -1;
    // The test itself decrements the unsigned index, so the loop ends after index 0 and is skipped
    // for an empty text. For "a.b.c" and "." it sets last to 4 and prev to 2.
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] != ch) continue;
        if (last < 0) {
            last = static_cast<int>(i) + 1;
        } else {
            prev = static_cast<int>(i) + 1;
            break;
        }
    }
    return last > 0 && prev > 0;
}

int CompareAtPrecision(int decimals, double x, double y) {
    long double ix = std::trunc(static_cast<long double>(x));
    long double iy = std::trunc(static_cast<long double>(y));
    if (ix != iy) return ix > iy ? 1 : -1;
    long double scale = std::pow(10.0L, decimals);
    // The fractions keep the sign of their number, so negative values order correctly. With 2
    // decimals 1.239 and 1.231 both give 23 and count as equal, because the digits beyond are cut
    // and not rounded.
    long double fx = std::trunc((static_cast<long double>(x) - ix) * scale);
    long double fy = std::trunc((static_cast<long double>(y) - iy) * scale);
    if (fx == fy) return 0;
    return fx > fy ? 1 : -1;
}

// ---- Numbers as text

std::string FormatFloatTrimmed(int precision, int digits, double value) {
    const TRegionalSettings& regional = RegionalSettings();
    char dec = regional.DecimalSeparator();
    // At least one decimal is requested, so an ordinary number has a separator at which the
    // removal of zeros stops: 100 becomes "100.0", then "100." and finally "100".
    std::string r = FloatToStrF(value, TFloatFormat::ffNumber, precision, digits < 1 ? 1 : digits, dec,
                                regional.ThousandSeparator());
    if (r.find(dec) == std::string::npos) return r;  // an exponent or a special value
    while (!r.empty() && r.back() == '0') r.pop_back();
    if (!r.empty() && (r.back() == dec || r.back() == DecimalChar.load())) r.pop_back();
    return r;
}

int FormatIntToBuffer(int used, char* buffer, int64_t value) {
    if (!buffer || used < 0 || used >= FormatIntBufferSize) return 0;
    std::string text = IntToStr(value);
    int room = FormatIntBufferSize - used;
    int n = static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room;
    std::memcpy(buffer + used, text.data(), static_cast<size_t>(n));
    return n;
}

// ---- Null-terminated texts

std::string PCharToStr(const char* p) { return p ? std::string(p) : std::string(); }
const char* PCharOrNil(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
const char* PCharOrEmpty(const std::string& s) { return s.c_str(); }

// ---- Shortening for display

std::string ShortenPath(const std::string& path, int maxLen) {
    if (static_cast<int>(path.size()) <= maxLen) return path;
    size_t lastSep = path.find_last_of("/\\");
    if (lastSep == std::string::npos) return path;
    // The tail keeps its leading separator. For c:\work\projects\report.txt and a limit of 25, the
    // head is c:\work and the result is "c:\work ... \report.txt", 23 characters.
    std::string tail = path.substr(lastSep);
    std::string head;
    if (!path.empty() && (path[0] == '\\' || StartsWith(path, "//"))) {
        // Network path: the two leading separators and the server name.
        size_t serverEnd = path.find_first_of("/\\", 2);
        if (serverEnd == std::string::npos || serverEnd >= lastSep) return path;
        head = path.substr(0, serverEnd);
    } else {
        size_t rootEnd = 0;  // index after the root ("c:\" or "/"); the first folder follows
        if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) rootEnd = 3;
        else if (path[0] == '/') rootEnd = 1;
        size_t folderEnd = path.find_first_of("/\\", rootEnd);
        // With no folder between the first one and the name there is nothing to leave out, so
        // c:\work\a.txt is returned whole.
        if (folderEnd == std::string::npos || folderEnd >= lastSep) return path;
        head = path.substr(0, folderEnd);
    }
    return head + " ... " + tail;
}

std::string ShortenURL(const std::string& url, int maxLen) {
    std::string u = url;
    if (StartsWith(u, "http://")) u.erase(0, 7);
    else if (StartsWith(u, "https://")) u.erase(0, 8);
    if (!u.empty() && u.back() == '/') u.pop_back();
    const int len = static_cast<int>(u.size());
    // A URL that fits is still returned without its scheme and without one final slash.
    if (len <= maxLen) return u;

    // Tail, taken from the end backwards; n counts every step, the stopping one included.
    int n = 0;
    int slashes = 0;
    int tailStart = len;  // the tail is u[tailStart, len)
    for (;;) {
        ++n;
        // Stopping here leaves n one above the tail's length; the other exit leaves them equal.
        // The tail then begins with the third slash from the end.
        if (slashes == 3) break;
        --tailStart;
        if (u[tailStart] == '/') ++slashes;
        if (n > maxLen - 10 || tailStart == 0) break;
    }
    bool keepSet = false;
    int keep = 0;
    // A tail without a slash lies inside one long last segment. It is then limited to two thirds
    // of maxLen, and n follows so that the head limit fits: for maxLen 30, keep is 20.
    if (u.find('/', tailStart) == std::string::npos) {
        keepSet = true;
        keep = static_cast<int>(RoundHalfEven(static_cast<long double>(maxLen) / 1.5L));
        n = keep;
        if (len - tailStart > keep) tailStart = len - keep;
    }

    // Head, taken from the start up to (not including) position len - (n + 3), 1-based.
    int headLen = 0;
    int headSlashes = 0;
    const int headLimit = len - (n + 3);
    while (headLen + 1 < headLimit && headSlashes < 3) {
        if (u[headLen] == '/') ++headSlashes;
        ++headLen;
    }

    auto total = [&] { return headLen + (len - tailStart) + 3; };
    // When the parts are too long, the head gives way first, down to headFloor, and then the tail;
    // when they are too short, the tail grows towards the head. For
    // "host/docs/guide/part/page.html" and a limit of 26, head 9, dots 3 and tail 17 make 29, so
    // the head drops to 6: "host/d...de/part/page.html".
    if (total() > maxLen) {
        // After the slashless case the head keeps maxLen - keep bytes if it has them. With 30 and
        // 20 it stops at 10, and the tail shrinks from 20 to 17 to make room for the dots.
        const int headFloor = keepSet ? maxLen - keep : 0;
        while (total() > maxLen && headLen > headFloor) --headLen;
        while (total() > maxLen && tailStart < len) ++tailStart;
    } else {
        while (total() < maxLen && tailStart > headLen) --tailStart;
    }
    // The head cut moves left and the tail cut moves right, so avoiding split characters can
    // shorten the result but not lengthen it.
    headLen = static_cast<int>(CutBefore(u, static_cast<size_t>(headLen)));
    tailStart = static_cast<int>(CutAfter(u, static_cast<size_t>(tailStart)));
    return u.substr(0, static_cast<size_t>(headLen)) + "..." + u.substr(static_cast<size_t>(tailStart));
}

std::string MiddleEllipsis(const std::string& s, int maxLen) {
    if (static_cast<int>(s.size()) <= maxLen) return s;
    // The odd byte goes to the tail: a limit of 10 gives h 3 and t 4, so "abcdefghijkl" becomes
    // "abc...ijkl".
    int h = (maxLen - 3) / 2;
    int t = maxLen - 3 - h;
    if (maxLen < 5 || h < 1 || t < 1) return s;
    size_t headLen = CutBefore(s, static_cast<size_t>(h));
    size_t tailStart = CutAfter(s, s.size() - static_cast<size_t>(t));
    return s.substr(0, headLen) + "..." + s.substr(tailStart);
}

}  // namespace sba
