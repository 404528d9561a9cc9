/*
 * Keeps one library name for the whole process behind a mutex: the setter stores a plain file name
 * or an empty text, the getter returns a copy.
 */
#include "AppSightBridge.h"

#include <mutex>

#include "PathNames.h"
#include "SettingsLog.h"

namespace sba {
namespace {

std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}

std::string& Path() {
    static std::string path;
    return path;
}

}  // namespace

std::string GetAppSightBridgePath() {
    std::lock_guard<std::mutex> lock(PathMutex());
    return Path();
}

void SetAppSightBridgePath(const std::string& path) {
    const bool plain = path.empty() || IsPlainFileName(path);
    // Logged before the lock is taken, so readers do not wait for the log.
    if (!plain) WriteLogLine("AppSight bridge library \"" + path + "\" is not a plain file name; not configured", 3);
    std::lock_guard<std::mutex> lock(PathMutex());
    Path() = plain ? path : std::string();
}

}  // namespace sba
