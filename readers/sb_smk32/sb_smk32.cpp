// The script component: tells the recorded data file of a virtual-user script from the script's
// ".cfg" file (see docs/formats/sb_smk32.md).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

#include "ReadBuffer.h"

namespace {

std::atomic<int> activeStarts{0};

constexpr int AedNone = 0;
constexpr int AedBadArguments = -1;
constexpr int AedUnreadable = -2;
constexpr int AedBufferTooSmall = -3;
constexpr int64_t MaxCfgBytes = int64_t{64} << 20;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool SameAscii(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One plain file name: no separators, not "." or "..", no control characters.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') return false;
    return true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void sbvu_start(void) { ++activeStarts; }

__attribute__((visibility("default"))) void sbvu_end(void) {
    if (activeStarts.load() > 0) --activeStarts;
}

// Starts not yet ended.
__attribute__((visibility("default"))) int sbvu_active(void) { return activeStarts.load(); }

// Writes the recorded data file's name named by [General] AedFile of the ".cfg" file at cfgPath into
// buffer (NUL-terminated). Answers the name's length, 0 when the file names none (or names no plain
// file name), -1 for bad arguments, -2 when the file cannot be read (no regular file, or over 64 MiB), -3 when the buffer is too small.
__attribute__((visibility("default"))) int sbvu_get_aed_file(const char* cfgPath, char* buffer, int bufferSize) {
    if (!cfgPath || !buffer || bufferSize <= 0) return AedBadArguments;
    buffer[0] = '\0';
    // A FIFO, a device or a folder in the file's place, or a file past the cap, is unreadable.
    struct stat st {};
    const int fd = sba::readers::OpenRegularFile(cfgPath, st);
    if (fd < 0) return AedUnreadable;
    std::string text;
    if (st.st_size <= MaxCfgBytes) {
        // Room for the size the file has (and a byte to see it grow), widened up to the cap while it
        // grows: a small file never costs the cap.
        const size_t cap = static_cast<size_t>(MaxCfgBytes) + 1;
        text.resize(static_cast<size_t>(st.st_size) + 1);
        size_t have = 0;
        for (;;) {
            if (have == text.size()) {
                if (text.size() >= cap) break;
                text.resize(std::min(text.size() * 2 + 4096, cap));
            }
            const ssize_t r = sba::readers::ReadFd(fd, reinterpret_cast<uint8_t*>(text.data()) + have, text.size() - have);
            if (r <= 0) {
                if (r < 0) have = cap;
                break;
            }
            have += static_cast<size_t>(r);
        }
        text.resize(std::min(have, cap));
    }
    ::close(fd);
    if (st.st_size > MaxCfgBytes || static_cast<int64_t>(text.size()) > MaxCfgBytes) return AedUnreadable;
    std::istringstream in(text);
    std::string line;
    bool inGeneral = false;
    std::string name;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            inGeneral = close != std::string::npos && SameAscii(Trim(line.substr(1, close - 1)), "General");
            continue;
        }
        if (!inGeneral) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !SameAscii(Trim(line.substr(0, eq)), "AedFile")) continue;
        name = Trim(line.substr(eq + 1));
        break;
    }
    if (!IsPlainName(name)) return AedNone;
    if (name.size() + 1 > static_cast<size_t>(bufferSize)) return AedBufferTooSmall;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<int>(name.size());
}

}  // extern "C"
