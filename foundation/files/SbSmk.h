#pragma once
// The script component: an outside library that tells the recorded data file of a virtual-user
// script. A missing library or entry point disables it silently.
#include <cstdint>
#include <string>

#include "DynLib.h"

namespace sba {

class T_sb_smk {
public:
    // Loads "libsb_smk32.so" from the host executable's folder and starts it.
    T_sb_smk();
    // The same from another folder (with or without a trailing "/").
    explicit T_sb_smk(const std::string& libraryFolder);
    virtual ~T_sb_smk();
    T_sb_smk(const T_sb_smk&) = delete;
    T_sb_smk& operator=(const T_sb_smk&) = delete;

    bool Loaded() const { return lib_.Loaded(); }

    // The library's answer for a script's ".cfg" path, with AedFile the text it wrote; 0 and AedFile
    // unchanged when the library or its entry point is missing.
    int32_t GetAedFile(const std::string& scriptPath, std::string& aedFile);

    static constexpr int AedBufferSize = 1024;

private:
    using TVoidProc = void (*)();
    using TGetAedFileProc = int (*)(const char*, char*, int);

    void Init(const std::string& libraryFolder);

    TDynLib lib_;
    TVoidProc start_ = nullptr;
    TVoidProc end_ = nullptr;
    TGetAedFileProc getAedFile_ = nullptr;
};

}  // namespace sba
