#pragma once
// TSba_ImportErrorLog: the plain-text log of the problems an import meets, shown to the user when
// the import does not succeed. "Ana_" + a unique number + ".log" in the temporary folder, CR LF
// lines, a header line, and a limit on the counted lines ([General] MaxErrInLog of the general
// settings); written at all only with [General] EnableLog of the product ini.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ImportTextWriter.h"

namespace sba {

class TSba_LoaderMetadataDataModule;

// Turns the log on for every import of the process whatever the product ini says (the command-line
// import, which shows the user the problems of each import).
void SetImportErrorLogAlwaysOn(bool on);

class TSba_ImportErrorLog {
public:
    static constexpr int32_t DefaultMaxErrInLog = 20000;

    TSba_ImportErrorLog() = default;
    ~TSba_ImportErrorLog();
    TSba_ImportErrorLog(const TSba_ImportErrorLog&) = delete;
    TSba_ImportErrorLog& operator=(const TSba_ImportErrorLog&) = delete;

    // Reads the settings and, with the log on, creates the file with its header (EInOutError when it
    // cannot be created).
    void Open();
    // An ordinary message: written and counted below the limit; never raises.
    bool WriteErrorLog(const std::string& text);
    // A raw file of the run that is missing, cannot be opened, is not of its format or stops at
    // damage: written as WriteErrorLog does, and counted with the first lines kept whether or not
    // the log is on or full, so that the import can say that its result is incomplete.
    void WriteFileProblem(const std::string& text);
    // A numbered warning, assembled from its pieces on one line: written and counted once below the
    // limit; EInOutError when the write fails.
    bool WriteWarning(std::initializer_list<std::string_view> pieces);
    // Warning 75001, a list written at once: every line whatever the count; the count grows by the
    // number of lines. EInOutError when a write fails.
    void WriteWarningList(const std::vector<std::string>& lines);
    // Writes the module's collected database errors and the limit line, closes the file and answers
    // its name, or "" when the log holds nothing worth showing (an uncounted log is deleted).
    void CloseErrorLog(std::string& fileName, const TSba_LoaderMetadataDataModule* loaderMetadata);

    bool FLogEnabled = false;
    bool FLogHasContent = false;
    std::string FLogFileName;
    int32_t FMaxErrInLog = DefaultMaxErrInLog;
    int32_t FErrorCount = 0;
    // The raw-file problems met and the first of their lines.
    int32_t FFileProblems = 0;
    std::vector<std::string> FFileProblemLines;
    static constexpr size_t KeptFileProblemLines = 10;

private:
    bool WriteLine(std::string_view text);

    TSba_ImportTextWriter file_;
};

}  // namespace sba
