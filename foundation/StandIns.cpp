/*
 * Holds the process-wide text settings and works out folders from environment variables with
 * fallbacks. Nothing is cached, so a changed variable shows at the next call.
 */
#include "StandIns.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "SysUtils.h"

namespace sba {

std::string DelStr = "<#>";
char DataDelimiter = ',';
char DecimalChar = ' ';
int64_t ResultSize = 0;

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

char ThousandSeparatorChar() { return ','; }

std::string GetDataPath() {
    std::string dir = Env("SBA_DATA_DIR");
    // Empty stays empty; a separator added to it would name the root folder.
    return dir.empty() ? dir : IncludeTrailingPathDelimiter(dir);
}

std::string HostExeFolder() {
    std::string home = Env("SBA_HOME");
    if (!home.empty()) return IncludeTrailingPathDelimiter(home);
    char buf[PATH_MAX + 1] = {0};
    // readlink does not terminate the text, so the returned length sets its end.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    return ExtractFilePath(std::string(buf, static_cast<size_t>(n)));
}

std::string TempFolder() {
    std::string tmp = Env("TMPDIR");
    return IncludeTrailingPathDelimiter(tmp.empty() ? std::string("/tmp") : tmp);
}

std::string WindowsFolder() {
    std::string dir = Env("SBA_WINDOWS_DIR");
    if (dir.empty()) {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty()) config = Env("HOME") + "/.config";
        dir = config + "/stormbench";
    }
    return IncludeTrailingPathDelimiter(dir);
}

}  // namespace sba
