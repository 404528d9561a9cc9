#pragma once
// Stand-ins used by the database module until the foundation pieces they stand for are in the tree:
// the silent message wrappers, the file-copy thread and the OS layer. Each has
// the behaviour the module relies on and nothing more; replace a call by the foundation's own once
// it exists.
#include <string>
#include <utility>
#include <vector>

namespace sba::dbseam {

// The silent wrappers: nothing is shown while messages are hidden.
void SilentErrorMessage(const std::string& text);   // SilentMessageDlg(text, mtError, [mbOK])
void SilentShowMessage(const std::string& text);    // SilentShowMessage(text)

// TCopyFilesThread's road: copies each (source, target), overwriting; false with the first
// failure's text after every entry has been tried.
bool CopyFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& errorText);

// GetOSName and GetComputerNameUpper.
std::string OSName();
std::string ComputerNameUpper();

}  // namespace sba::dbseam
