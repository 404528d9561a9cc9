#include "OutputFolder.h"

#include <filesystem>

namespace sba {

TOutputFolderFault OutputFolderFault(const std::string& target) {
    namespace fs = std::filesystem;
    std::string named = target;
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    std::error_code ec;
    const fs::path holder = fs::absolute(fs::path(named), ec).parent_path();
    if (ec) return {3, target + ": " + ec.message()};
    // The nearest folder on the way that is there names the fault: the holder itself is all right,
    // a folder above it leaves the holder missing.
    for (fs::path folder = holder; !folder.empty(); folder = folder.parent_path()) {
        const fs::file_status status = fs::status(folder, ec);
        if (status.type() == fs::file_type::directory) {
            if (folder == holder) return {};
            const std::string given = fs::path(named).parent_path().string();
            return {3, "the folder " + (given.empty() ? holder.string() : given) + " is not there"};
        }
        if (status.type() != fs::file_type::not_found) {
            if (ec) return {3, folder.string() + ": " + ec.message()};
            return {2, folder.string() + " is no folder"};
        }
        if (folder == folder.root_path()) break;
    }
    return {3, "the folder " + holder.string() + " is not there"};
}

}  // namespace sba
