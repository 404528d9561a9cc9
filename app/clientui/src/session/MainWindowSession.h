#pragma once
// Saving, reloading and closing the open session from the main window and writing its HTML
// report: the main window's counterparts of the automation server's save and report. They work
// on the main window's graph tabs and tree; saving uploads the session to the test-management
// product when the main window holds a connection to it.
#include <cstdint>
#include <string>

namespace sba {

class TMainWindowParts;

// Writes the session file, one definition file per graph tab in tree order (hidden ones too,
// all under result 0), the summary beside the session file, then uploads when connected.
void SaveWorkspace(TMainWindowParts* mainForm);
// Every graph tab and node goes; the results stay.
void CloseSession(TMainWindowParts* mainForm, bool save);
// CloseSession, then every result is deleted.
void ReloadSession(TMainWindowParts* mainForm, bool save);
void DeleteResultAndRefresh(TMainWindowParts* mainForm, int32_t index, bool removeRow);
// Every chart not yet saved is marked saved and commits its chart data.
void CommitOpenGraphs(TMainWindowParts* mainForm);
// The report of the graph tabs into FileName (empty: the user chooses). The report's folder
// (FileName without its extension) is removed before only when it holds a report's
// "contents.html" and is neither a root nor the session folder.
bool CreateHtmlReportFromGui(TMainWindowParts* mainForm, const std::string& fileName, bool interactive,
                             bool noSummaryLinks);
void UploadSessionToTestManagement(TMainWindowParts* mainForm, const std::string& rootDir, std::string& errorText);
// The session folder two levels up, with a trailing separator: the session file's path cut three
// times at its last separator.
std::string TestManagementRootDir(const std::string& sessionFile);
// Code 1 of the notifications reaches ReloadSession from then on.
void InstallSessionServices(TMainWindowParts& parts);

}  // namespace sba
