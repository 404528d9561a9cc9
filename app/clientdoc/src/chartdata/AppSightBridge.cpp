#include "AppSightBridge.h"

#include <mutex>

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
    std::lock_guard<std::mutex> lock(PathMutex());
    Path() = path;
}

}  // namespace sba
