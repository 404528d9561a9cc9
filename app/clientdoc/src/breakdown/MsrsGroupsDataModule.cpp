/*
 * Opens and closes the ADO connection to the definitions database: the path comes from the data
 * directory, is checked, quoted into a Jet connection string and opened. Failures are caught and
 * logged here, so a caller learns the outcome from GetConnected.
 */
#include "MsrsGroupsDataModule.h"

#include <sys/stat.h>

#include <exception>

#include "ConnectionString.h"
#include "SbaSettings.h"
#include "SysUtils.h"
#include "TraceLogger.h"

namespace sba {

namespace {

constexpr char kDefinitionsFile[] = "MsrBDs.mdb";

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TDataModuleMsrBDs::TDataModuleMsrBDs() { ADOConnection.LoginPrompt = false; }

void TDataModuleMsrBDs::SetConnected(bool value) {
    if (value == GetConnected()) return;
    if (!value) {
        ADOConnection.Close();
        return;
    }
    const std::string path = GetDataPath() + kDefinitionsFile;
    try {
        // Thrown inside the try, so a missing file reaches the log the same way as a failed Open.
        if (!IsRegularFile(path)) throw Exception("Could not find file '" + path + "'.");
        ADOConnection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuoteConnectionValue(path) +
                                          ";Persist Security Info=False");
        ADOConnection.Open();
    } catch (const std::exception& e) {
        LogTraceError(e.what());
    }
}

}  // namespace sba
