/*
 * Small wrappers for the database module: message boxes that stay silent while HideMessages is
 * set, a multi-file copy, and the system and computer names.
 */
#include "SbaDatabaseSeams.h"

#include <filesystem>
#include <system_error>

#include "Dialogs.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "SystemDirs.h"

namespace sba::dbseam {

void SilentErrorMessage(const std::string& text) {
    if (HideMessages.load()) return;
    MessageDlg(text, mtError, MsgDlgButtons({mbOK}), 0);
}

void SilentShowMessage(const std::string& text) {
    if (HideMessages.load()) return;
    ShowMessage(text);
}

bool CopyFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& errorText) {
    bool ok = true;
    for (const auto& [source, target] : files) {
        // With an error_code a failed copy does not throw, so the loop goes on to the remaining
        // files; ok being still true marks the first failure.
        std::error_code ec;
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec && ok) {
            ok = false;
            errorText = ec.message();
        }
    }
    return ok;
}

// Unqualified, OSName would mean this function itself.
std::string OSName() { return sba::OSName.empty() ? std::string("WIN 2000") : sba::OSName; }

std::string ComputerNameUpper() { return UpperCase(GetComputerName()); }

}  // namespace sba::dbseam
