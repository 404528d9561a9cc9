/*
 * Turns a stream of tokens into event records, one per ReadEvent call. Open starts a file and
 * resets the per-file state; ReadEvent then reads the leading code, picks the matching object from
 * a table filled at construction, and lets it parse the remaining tokens through the same token
 * procedure. A null result does not by itself mean the end: skipped and refused records give null
 * too, so a caller has to ask Eof.
 */
#include "SbaLogFile.h"

namespace sba {

TSba_LogFile::TSba_LogFile() { CreateEvents(); }

TSba_LogFile::TSba_LogFile(const std::string& libraryFolder) : lex_(libraryFolder) { CreateEvents(); }

TSba_LogFile::~TSba_LogFile() = default;

// The slot of each kind must match the position of its code in EventCodes, since ReadEvent uses
// one index for both.
void TSba_LogFile::CreateEvents() {
    events_[ekTransaction] = std::make_unique<TSba_EventTransaction>();
    events_[ekDataPoint] = std::make_unique<TSba_EventDataPoint>();
    events_[ekVuserLoad] = std::make_unique<TSba_EventVuserLoad>();
    events_[ekVuserReady] = std::make_unique<TSba_EventVuserReady>();
    events_[ekVuserRun] = std::make_unique<TSba_EventVuserRun>();
    events_[ekVuserPause] = std::make_unique<TSba_EventVuserPause>();
    events_[ekVuserEnd] = std::make_unique<TSba_EventVuserEnd>();
    events_[ekScenarioStart] = std::make_unique<TSba_EventScenarioStart>();
    events_[ekScenarioEnd] = std::make_unique<TSba_EventScenarioEnd>();
    events_[ekRendezvousRelease] = std::make_unique<TSba_EventRendezvousRelease>();
    events_[ekSummaryData] = std::make_unique<TSba_SummaryDataEvent>();
    events_[ekWANEmulationStart] = std::make_unique<TSba_WANEmulationStart>();
    events_[ekWANEmulationEnd] = std::make_unique<TSba_WANEmulationEnd>();
}

void TSba_LogFile::Open(const std::string& fileName) {
    fileName_ = fileName;
    openCode_ = lex_.OpenFile(fileName);
    // A failed open counts as the end, so ReadEvent answers null without asking the reader for a
    // token.
    eof_ = openCode_ != 0;
    cutTexts_ = 0;
    records_ = 0;
    nulTexts_.Clear();
}

bool TSba_LogFile::NextToken(int& type, int32_t& intValue) {
    double d = 0.0;
    if (lex_.GetTokenProc()(&type, text_, EveTextCapacity, &d, &intValue) != 0) {
        eof_ = true;
        return false;
    }
    return true;
}

// Reads up to the end-of-record token, so that the next ReadEvent starts at a new record. The
// skipped record still counts, so the numbers stored in nulTexts_ include it.
void TSba_LogFile::SkipRecord() {
    ++records_;
    int type = 0;
    int32_t v = 0;
    for (;;) {
        if (!NextToken(type, v)) return;
        if (type == ttEndOfRecord) return;
        if (type == ttEndOfFile) {
            eof_ = true;
            return;
        }
    }
}

TSba_Event* TSba_LogFile::ReadEvent(TEventKind kind) {
    if (eof_) return nullptr;
    TSba_Event* event = nullptr;
    if (kind != ekAny) {
        if (kind < 0 || kind >= EventKindCount) return nullptr;
        event = events_[kind].get();
    } else {
        int type = 0;
        int32_t code = 0;
        // Tokens of other types than the five are ignored.
        do {
            if (!NextToken(type, code)) return nullptr;
        } while (type > ttEndOfFile || type < ttInteger);
        if (type == ttEndOfFile) {
            eof_ = true;
            return nullptr;
        }
        if (type != ttInteger) return nullptr;  // the next call starts at the following token
        // After the escape code the real code follows as the next integer, relative to
        // ControllerCodeBase: escape, then 5, gives ControllerCodeBase + 5.
        if (code == ControllerCodeEscape) {
            do {
                if (!NextToken(type, code)) return nullptr;
            } while (type > ttEndOfFile || type < ttInteger);
            if (type == ttEndOfFile) {
                eof_ = true;
                return nullptr;
            }
            if (type != ttInteger) return nullptr;
            // Tested before the addition, because signed overflow is undefined in C++.
            if (code > INT32_MAX - ControllerCodeBase) {
                SkipRecord();
                return nullptr;
            }
            code += ControllerCodeBase;
        }
        for (int k = 0; k < EventKindCount && !event; ++k)
            if (EventCodes[k] == code) event = events_[k].get();
        if (!event) {
            SkipRecord();
            return nullptr;
        }
    }
    ++records_;
    const int result = event->Parse(lex_.GetTokenProc());
    if (event->Line().TextCut()) ++cutTexts_;
    // Tested before the result, so a NUL refuses the record even when Parse answered 0. A result
    // of 2 must set eof_ here as well, since this branch returns early.
    if (event->Line().TextHoldsNul()) {
        nulTexts_.Add(records_);
        if (result == 2) eof_ = true;
        return nullptr;
    }
    if (result == 0) return event;
    if (result == 2) eof_ = true;
    return nullptr;
}

}  // namespace sba
