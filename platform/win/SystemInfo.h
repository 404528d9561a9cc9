#pragma once
// Facts about the machine as the engine asks for them: memory status, the system's version record,
// double-byte support and the calling thread's locale.
#include <cstdint>
#include <string>

namespace sba {

struct TMemoryStatus {
    uint64_t TotalPhys = 0;
    uint64_t AvailPhys = 0;
    uint64_t TotalPageFile = 0;  // memory plus swap
    uint64_t AvailPageFile = 0;  // available memory plus free swap
};

// From /proc/meminfo; false when it cannot be read.
bool GetMemoryStatus(TMemoryStatus& status);
// The same from the text of a meminfo file.
bool ParseMemInfo(const std::string& text, TMemoryStatus& status);

constexpr int32_t VER_PLATFORM_WIN32s = 0;
constexpr int32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr int32_t VER_PLATFORM_WIN32_NT = 2;

struct TOSVersionInfo {
    int32_t PlatformId = VER_PLATFORM_WIN32_NT;
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    int32_t BuildNumber = 0;
};

// The system this engine stands in for: always the NT platform, version 6.1.
TOSVersionInfo GetVersionInfo();

// Double-byte character support of the system: never on this platform.
bool IsDoubleByteSystem();

// The calling thread's locale identifier (1033 until set).
uint32_t GetThreadLocale();
void SetThreadLocale(uint32_t lcid);

}  // namespace sba
