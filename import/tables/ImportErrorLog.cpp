/*
 * Collects the problems of one import in a text file and counts them against a limit. Open comes
 * first: it reads the settings, creates the file when the log is on and resets the counters. The
 * writers then share FErrorCount, which decides when messages are refused and whether the file is
 * kept. CloseErrorLog adds the database errors and hands out the file name; without that call the
 * destructor closes the file.
 */
#include "ImportErrorLog.h"

#include <atomic>

#include "DateTime.h"
#include "FileUtils.h"
#include "IniFiles.h"
#include "RegionalSettings.h"
#include "SbaLoaderMetadataDataModule.h"
#include "SbaSettings.h"
#include "SettingsLog.h"
#include "SysUtils.h"

namespace sba {
namespace {

// Read only in Open, so a change affects logs opened afterwards, not one already open.
std::atomic<bool> alwaysOn{false};

}  // namespace

void SetImportErrorLogAlwaysOn(bool on) { alwaysOn = on; }

// After CloseErrorLog has closed the file there is nothing left to do here.
TSba_ImportErrorLog::~TSba_ImportErrorLog() {
    // A log nobody closed (a successful import) is closed here, and deleted when no line was counted.
    if (!file_.IsOpen()) return;
    file_.Close();
    if (FErrorCount == 0 && !FLogFileName.empty()) PrepareFileForWrite(FLogFileName);
}

void TSba_ImportErrorLog::Open() {
    {
        TMemIniFile product(GetWindowsDir(true) + ProductIniName);
        FLogEnabled = alwaysOn || product.ReadBool("General", "EnableLog", false);
    }
    if (FLogEnabled) {
        FLogFileName = GetTempDir() + "Ana_" + GetUniqueName() + ".log";
        if (!file_.Create(FLogFileName)) throw EInOutError(file_.Error());
        const TRegionalSettings& regional = RegionalSettings();
        WriteLine("Analysis Error log: <" +
                  FormatDateTime("m/d/yyyy tt", Now(), regional.DateSeparator(), regional.TimeSeparator()) + ">");
    }
    FLogHasContent = false;
    FMaxErrInLog = GetGeneralSettingsIni()->ReadInteger("General", "MaxErrInLog", DefaultMaxErrInLog);
    FErrorCount = 0;
    FFileProblems = 0;
    FFileProblemLines.clear();
}

bool TSba_ImportErrorLog::WriteLine(std::string_view text) {
    if (!file_.IsOpen()) return false;
    file_.PutRaw(text);
    file_.EndLine();
    // Flushed line by line, so a write failure shows at once and the caller can leave the line
    // uncounted.
    return file_.Flush();
}

// With a limit of 3, three lines are written and the fourth call gives false. A failed write also
// gives false and is not counted.
bool TSba_ImportErrorLog::WriteErrorLog(const std::string& text) {
    if (!FLogEnabled || FErrorCount >= FMaxErrInLog) return false;
    FLogHasContent = true;
    if (!WriteLine(text)) return false;
    ++FErrorCount;
    return true;
}

// The count and the kept lines come before WriteErrorLog, whose refusal therefore does not affect
// them.
void TSba_ImportErrorLog::WriteFileProblem(const std::string& text) {
    ++FFileProblems;
    if (FFileProblemLines.size() < KeptFileProblemLines) FFileProblemLines.push_back(text);
    WriteErrorLog(text);
}

bool TSba_ImportErrorLog::WriteWarning(std::initializer_list<std::string_view> pieces) {
    if (!FLogEnabled || FErrorCount >= FMaxErrInLog) return false;
    FLogHasContent = true;
    std::string line;
    for (std::string_view piece : pieces) line.append(piece);
    if (!WriteLine(line)) throw EInOutError("Cannot write the error log " + FLogFileName + ": " + file_.Error());
    ++FErrorCount;
    return true;
}

// The limit is not checked: with a limit of 5 and a count of 4, a list of three lines brings the
// count to 7, and later single messages are refused.
void TSba_ImportErrorLog::WriteWarningList(const std::vector<std::string>& lines) {
    if (!FLogEnabled || lines.empty()) return;
    FLogHasContent = true;
    for (const std::string& line : lines) {
        if (!WriteLine(line)) throw EInOutError("Cannot write the error log " + FLogFileName + ": " + file_.Error());
        ++FErrorCount;
    }
}

// With the log off, fileName keeps what the caller passed in. Any exception is swallowed and gives
// an empty name.
void TSba_ImportErrorLog::CloseErrorLog(std::string& fileName, const TSba_LoaderMetadataDataModule* loaderMetadata) {
    if (!FLogEnabled) return;
    try {
        if (loaderMetadata) {
            const TStringList& errors = loaderMetadata->GetSqlErrors();
            if (errors.Count() > 0) {
                FErrorCount += errors.Count();
                FLogHasContent = true;
                // Statements that failed lost what they wrote: the host says the result is incomplete.
                WriteLine("75018 Database : " + IntToStr(errors.Count()) +
                          (errors.Count() == 1 ? " statement" : " statements") +
                          " of the import failed in the database (below): their rows are missing");
                for (int i = 0; i < errors.Count(); ++i) WriteLine(errors[i]);
            }
            for (const std::string& line : loaderMetadata->CutTextWarnings()) {
                ++FErrorCount;
                FLogHasContent = true;
                WriteLine(line);
            }
        }
        // Tested after the database errors are added, because they count towards the limit too.
        if (FErrorCount >= FMaxErrInLog) WriteLine("Max error number reached: <" + IntToStr(FMaxErrInLog) + ">");
        file_.Close();
        // Nothing was counted, so the file goes and its name is cleared, which makes the answer
        // empty.
        if (FErrorCount == 0) {
            PrepareFileForWrite(FLogFileName);
            FLogFileName.clear();
        }
        if (!FLogHasContent) FLogFileName.clear();
        fileName = FLogFileName;
    } catch (...) {
        fileName.clear();
    }
}

}  // namespace sba
