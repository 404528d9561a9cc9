/*
 * Owns at most one dlopen handle, which Load replaces, a move hands over and Unload closes;
 * addresses from Symbol must not be used after that.
 */
#include "DynLib.h"

#include <dlfcn.h>

#include <utility>

namespace sba {

TDynLib::~TDynLib() { Unload(); }

TDynLib::TDynLib(TDynLib&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)), path_(std::move(o.path_)), error_(std::move(o.error_)) {}

TDynLib& TDynLib::operator=(TDynLib&& o) noexcept {
    if (this != &o) {
        Unload();
        handle_ = std::exchange(o.handle_, nullptr);
        path_ = std::move(o.path_);
        error_ = std::move(o.error_);
    }
    return *this;
}

bool TDynLib::Load(const std::string& absolutePath) {
    Unload();
    error_.clear();
    // The earlier library is already gone here, so a failed Load leaves nothing loaded.
    if (absolutePath.empty() || absolutePath[0] != '/') {
        error_ = "Not an absolute library path: " + absolutePath;
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    void* h = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror clears its message when read, so it is called once.
        const char* why = dlerror();
        error_ = why ? why : ("Cannot load " + absolutePath);
        return false;
    }
    handle_ = h;
    path_ = absolutePath;
    return true;
}

void TDynLib::Unload() {
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    path_.clear();
}

void* TDynLib::Symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
    return dlsym(handle_, name);
}

}  // namespace sba
