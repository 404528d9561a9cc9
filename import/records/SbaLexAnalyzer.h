#pragma once
// The token reader library as loaded by the engine, and the delimited scan that reads token files
// record by record into arrays of variants.
#include <string>

#include "DynLib.h"
#include "SbaFileString.h"
#include "Variant.h"

namespace sba {

// File name of the token reader library in the host executable's folder.
constexpr const char* EveScanLibraryName = "libevescan.so";

class TSba_LexAnalyzer {
public:
    // Loads the library from the host executable's folder. Raises "Loading - <path> failed: <the
    // system's text>" when it cannot be loaded and "TSba_LexAnalyzer - Cann't load proc address for
    // evescan.dll" when an entry point is missing.
    TSba_LexAnalyzer();
    // The same from another folder (with or without a trailing "/").
    explicit TSba_LexAnalyzer(const std::string& libraryFolder);
    TSba_LexAnalyzer(const TSba_LexAnalyzer&) = delete;
    TSba_LexAnalyzer& operator=(const TSba_LexAnalyzer&) = delete;

    TEveOpenFileProc OpenFileProc() const { return openFile_; }
    TEveGetTokenProc GetTokenProc() const { return getToken_; }
    // eve_openfile: 0 when the file is open, 1 missing or unreadable, 2 not a token file.
    int OpenFile(const std::string& fileName) const { return openFile_(fileName.c_str()); }
    // Once the reads of a file stopped: true when it stopped at the file's end-of-file token, false
    // when a read failed (a file cut short or damaged: the reader closed it). Reads one token.
    bool EndedWhole() const;
    // Why a file that was opened with OpenCode and read until the reads stopped gave no more
    // records: "" when it ended whole, else the problem as the import error log states it ("is
    // missing", "cannot be opened", "is not of its format", "is damaged").
    std::string FileProblem(const std::string& fileName, int openCode) const;

private:
    void Load(const std::string& libraryFolder);
    TDynLib lib_;
    TEveOpenFileProc openFile_ = nullptr;
    TEveGetTokenProc getToken_ = nullptr;
};

// One record of a scan: its values (the array only grows) and how many belong to this record.
struct TSDEvent {
    TArrayOfVars Values;
    int Count = 0;
};

class TSba_DelimitedFileScan {
public:
    // The analyzer is not owned; files are opened through it before the first ReadRecord.
    explicit TSba_DelimitedFileScan(TSba_LexAnalyzer* analyzer) : analyzer_(analyzer) {}

    // Opens a file through the analyzer (its answer) and starts counting its records.
    int OpenFile(const std::string& fileName);
    // One whole record into Values[0 .. Count-1] (the array grows by 10 when full; values beyond
    // Count keep what earlier records left). False at the end of the file or on a failed token read.
    // A record with a NUL byte in a text is refused (NulTexts) and the next one read.
    bool ReadRecord(TArrayOfVars& values, int& count);
    bool ReadRecord(TSDEvent& record) { return ReadRecord(record.Values, record.Count); }
    TSba_LexAnalyzer* Analyzer() const { return analyzer_; }
    // The last ReadRecord answered false because a read failed, not at the end-of-file token.
    bool Failed() const { return failed_; }
    // Texts longer than the token capacity that were cut, over all records read.
    int CutTexts() const { return cutTexts_; }
    // The records of the file opened last that were refused for a NUL byte in a text.
    const TSba_NulTextRecords& NulTexts() const { return nulTexts_; }

private:
    TSba_LexAnalyzer* analyzer_;
    bool failed_ = false;
    int cutTexts_ = 0;
    int64_t records_ = 0;
    TSba_NulTextRecords nulTexts_;
};

}  // namespace sba
