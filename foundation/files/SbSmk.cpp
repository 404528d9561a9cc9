#include "SbSmk.h"

#include <cstring>

#include "SbaOS.h"

namespace sba {

T_sb_smk::T_sb_smk() { Init(OutsideLibraryFolder()); }

T_sb_smk::T_sb_smk(const std::string& libraryFolder) { Init(libraryFolder); }

void T_sb_smk::Init(const std::string& libraryFolder) {
    std::string folder = libraryFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (folder.empty() || !lib_.Load(folder + "libsb_smk32.so")) return;
    start_ = lib_.Proc<TVoidProc>("sbvu_start");
    end_ = lib_.Proc<TVoidProc>("sbvu_end");
    getAedFile_ = lib_.Proc<TGetAedFileProc>("sbvu_get_aed_file");
    if (start_) start_();
}

T_sb_smk::~T_sb_smk() {
    if (lib_.Loaded() && end_) end_();
    lib_.Unload();
}

int32_t T_sb_smk::GetAedFile(const std::string& scriptPath, std::string& aedFile) {
    if (!getAedFile_) return 0;
    // Zero-filled, and the last byte forced to zero after the call, so that whatever the library
    // writes the text ends inside the buffer.
    char buffer[AedBufferSize];
    std::memset(buffer, 0, sizeof(buffer));
    const int32_t result = getAedFile_(scriptPath.c_str(), buffer, AedBufferSize);
    buffer[AedBufferSize - 1] = '\0';
    aedFile = buffer;
    return result;
}

}  // namespace sba
