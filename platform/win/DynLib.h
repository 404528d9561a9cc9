#pragma once
// Dynamic libraries, loaded by absolute path only (never through the library search path).
#include <string>

namespace sba {

class TDynLib {
public:
    TDynLib() = default;
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;
    TDynLib(TDynLib&& o) noexcept;
    TDynLib& operator=(TDynLib&& o) noexcept;

    // Loads the library at an absolute path (unloading any library held before). False, with Error()
    // telling why, when the path is relative or the library cannot be loaded.
    bool Load(const std::string& absolutePath);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

    // The address of an exported symbol, or nullptr when the library lacks it or none is loaded.
    void* Symbol(const char* name) const;
    template <class F>
    F Proc(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace sba
