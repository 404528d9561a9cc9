/*
 * Answers from three sources: memory figures parsed out of /proc/meminfo, constants for the
 * version and double-byte support, and a per-thread variable for the locale. GetMemoryStatus only
 * fetches the text; ParseMemInfo does the work and accepts a string from elsewhere. A locale set
 * on one thread is not seen by the others.
 */
#include "SystemInfo.h"

#include <fstream>
#include <sstream>

namespace sba {

namespace {

thread_local uint32_t threadLocale = 1033;

}  // namespace

bool ParseMemInfo(const std::string& text, TMemoryStatus& status) {
    std::istringstream in(text);
    std::string line;
    uint64_t memTotal = 0, memAvail = 0, memFree = 0, swapTotal = 0, swapFree = 0;
    bool haveTotal = false, haveAvail = false, haveFree = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kb = 0;
        // Lines without a number after the key are passed over, and a unit after the number stays
        // unread.
        if (!(fields >> key >> kb)) continue;
        if (key == "MemTotal:") {
            memTotal = kb;
            haveTotal = true;
        } else if (key == "MemAvailable:") {
            memAvail = kb;
            haveAvail = true;
        } else if (key == "MemFree:") {
            memFree = kb;
            haveFree = true;
        } else if (key == "SwapTotal:") {
            swapTotal = kb;
        } else if (key == "SwapFree:") {
            swapFree = kb;
        }
    }
    // Status is written only after this test, so a failed parse leaves the caller's values alone.
    if (!haveTotal || (!haveAvail && !haveFree)) return false;
    if (!haveAvail) memAvail = memFree;
    status.TotalPhys = memTotal * 1024;
    status.AvailPhys = memAvail * 1024;
    // The figures count units of 1024 bytes: memTotal 1000 and swapTotal 500 give 1536000.
    status.TotalPageFile = (memTotal + swapTotal) * 1024;
    status.AvailPageFile = (memAvail + swapFree) * 1024;
    return true;
}

bool GetMemoryStatus(TMemoryStatus& status) {
    std::ifstream in("/proc/meminfo");
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    return ParseMemInfo(text.str(), status);
}

TOSVersionInfo GetVersionInfo() {
    TOSVersionInfo v;
    v.PlatformId = VER_PLATFORM_WIN32_NT;
    v.MajorVersion = 6;
    v.MinorVersion = 1;
    v.BuildNumber = 7601;
    return v;
}

bool IsDoubleByteSystem() { return false; }

uint32_t GetThreadLocale() { return threadLocale; }

void SetThreadLocale(uint32_t lcid) { threadLocale = lcid; }

}  // namespace sba
