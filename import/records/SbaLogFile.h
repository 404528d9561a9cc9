#pragma once
// Reads an event file record by record through the token reader library and hands out the
// matching event record.
#include <array>
#include <memory>
#include <string>

#include "SbaEvents.h"
#include "SbaLexAnalyzer.h"

namespace sba {

class TSba_LogFile {
public:
    // Loads the token reader library from the host executable's folder (or the given folder) and
    // builds the event table. Raises as TSba_LexAnalyzer does when the library or an entry point is
    // missing, so a missing reader never reads as an empty file.
    TSba_LogFile();
    explicit TSba_LogFile(const std::string& libraryFolder);
    ~TSba_LogFile();
    TSba_LogFile(const TSba_LogFile&) = delete;
    TSba_LogFile& operator=(const TSba_LogFile&) = delete;

    // Opens the file; Eof is true when it cannot be read.
    void Open(const std::string& fileName);
    // Once Eof: why the file gave no more records, "" when it ended at its end-of-file token (see
    // TSba_LexAnalyzer::FileProblem). Asked once per file.
    std::string Problem() const { return lex_.FileProblem(fileName_, openCode_); }
    const std::string& FileName() const { return fileName_; }
    // The next record as an event of the asked kind (ekAny: the kind the record's code names), or
    // nullptr. The event belongs to the reader and is overwritten by the next record of its kind.
    TSba_Event* ReadEvent(TEventKind kind);
    bool Eof() const { return eof_; }
    // Records of the open file with a text longer than the token capacity, which was cut.
    int CutTexts() const { return cutTexts_; }
    // Records of the open file that were refused (ReadEvent gave no event) for a NUL byte in a text.
    const TSba_NulTextRecords& NulTexts() const { return nulTexts_; }

    // The event object of a kind (0 to 12).
    TSba_Event* EventOfKind(TEventKind kind) const { return events_[kind].get(); }

private:
    void CreateEvents();
    // Reads one token; false (and Eof) on a failed call.
    bool NextToken(int& type, int32_t& intValue);
    void SkipRecord();

    TSba_LexAnalyzer lex_;
    std::array<std::unique_ptr<TSba_Event>, EventKindCount> events_;
    bool eof_ = true;
    int openCode_ = 1;
    std::string fileName_;
    int cutTexts_ = 0;
    int64_t records_ = 0;  // records of the open file met so far
    TSba_NulTextRecords nulTexts_;
    char text_[EveTextCapacity + 2] = {};
};

}  // namespace sba
