/*
 * Answers folder and host-name questions from environment variables first, then from a fixed or
 * system fallback. Env turns an unset variable into an empty string, so unset and empty take the
 * same path. GetWindowsDir builds on ConfigHome, which has no trailing delimiter so that a
 * subfolder can be appended.
 */
#include "SystemDirs.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "SysUtils.h"

namespace sba {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string ConfigHome() {
    std::string xdg = Env("XDG_CONFIG_HOME");
    if (!xdg.empty()) return ExcludeTrailingPathDelimiter(xdg);
    std::string home = Env("HOME");
    if (home.empty()) home = "/tmp";
    return ExcludeTrailingPathDelimiter(home) + "/.config";
}

std::string GetWindowsDir() {
    std::string dir = Env("SBA_WINDOWS_DIR");
    if (dir.empty()) dir = ConfigHome() + "/stormbench";
    return IncludeTrailingPathDelimiter(dir);
}

std::string GetTempDir() {
    std::string dir = Env("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    return IncludeTrailingPathDelimiter(dir);
}

std::string GetHostExeDir() {
    std::string home = Env("SBA_HOME");
    if (!home.empty()) return IncludeTrailingPathDelimiter(home);
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    // readlink adds no terminating zero, so the string must take its length from n.
    return ExtractFilePath(std::string(buf, static_cast<size_t>(n)));
}

std::string GetComputerName() {
    char buf[257] = {};
    if (::gethostname(buf, 256) != 0) return {};
    // A truncated name may come back unterminated; this last byte ends it.
    buf[256] = 0;
    return buf;
}

}  // namespace sba
