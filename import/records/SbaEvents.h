#pragma once
// Event records of token files: the event kinds with their codes in the file, and one class per
// kind that turns one record into typed value slots.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "SbaFileString.h"

namespace sba {

enum TEventKind : int {
    ekTransaction = 0,
    ekDataPoint = 1,
    ekVuserLoad = 2,
    ekVuserReady = 3,
    ekVuserRun = 4,
    ekVuserPause = 5,
    ekVuserEnd = 6,
    ekScenarioStart = 7,
    ekScenarioEnd = 8,
    ekRendezvousRelease = 9,
    ekSummaryData = 10,
    ekWANEmulationStart = 11,
    ekWANEmulationEnd = 12,
    ekAny = 13,
};
constexpr int EventKindCount = 13;

// The code that opens a record of each kind (index: the kind). Codes 1000 and above are written
// as the integer 28 followed by code - 1000.
extern const int32_t EventCodes[EventKindCount];
constexpr int32_t ControllerCodeEscape = 28;
constexpr int32_t ControllerCodeBase = 1000;

// Seconds cut (not rounded) to whole milliseconds, toward zero. A time of whole milliseconds keeps
// its last millisecond although a binary double holds it a little low.
double CutToMilliseconds(double seconds);

// Numbers of raw records past this magnitude are no measurement: the square of such a value,
// summed over the rows of a run, would pass the largest double (and a server's sum would fail).
constexpr double MaxMeasurement = 1e150;
// Why a time or value read from a raw record cannot be a measurement ("not a finite number",
// "beyond 1e150 in magnitude"), or nullptr when it can be one. The same rule in both generations.
const char* NoMeasurement(double value);
const char* NoMeasurement(std::initializer_list<double> values);

// Value types of the slots.
constexpr int vtInteger = 0;
constexpr int vtDouble = 1;
constexpr int vtString = 2;

class TSba_Event {
public:
    static constexpr int MaxValues = 51;

    virtual ~TSba_Event() = default;
    TSba_Event(const TSba_Event&) = delete;
    TSba_Event& operator=(const TSba_Event&) = delete;

    // Stores a double in a slot whatever the slot's type.
    virtual void SetDouble(int slot, double value);
    // Reads one record and fills the slots: 0 parsed, 1 short or bad record, 2 end of file met.
    virtual int Parse(TEveGetTokenProc getToken);

    TEventKind Kind() const { return kind_; }
    int ValueCount() const { return static_cast<int>(slots_.size()); }
    bool Complete() const { return complete_; }
    int ValueType(int slot) const;
    // Why a double slot cannot hold a measurement (NoMeasurement), or nullptr when every one can.
    const char* NoMeasurement() const;

    // Raise "The Field type must be integer" ("double", "string") when the slot has another type.
    int32_t GetInteger(int slot) const;
    double GetDouble(int slot) const;
    const std::string& GetString(int slot) const;

    // The record line of the last record.
    const TSba_FileString& Line() const { return line_; }

protected:
    // The kind and the value type of each slot.
    TSba_Event(TEventKind kind, std::initializer_list<int> types);
    // Whether a record of Count tokens can be of this kind.
    virtual bool CountFits(int count) const { return count >= 0; }
    // Fills the slots from the record line; raises on a missing token or one of the wrong type.
    virtual void Fill(const TSba_FileString& line) = 0;

    void SetInt(int slot, int32_t v) { slots_[slot].i = v; }
    void SetDbl(int slot, double v) { slots_[slot].d = v; }
    void SetStr(int slot, const std::string& v) { slots_[slot].s = v; }

private:
    struct TSlot {
        int32_t i = 0;
        double d = 0.0;
        std::string s;
        int type = vtInteger;
    };
    const TSlot& At(int slot) const;

    TEventKind kind_;
    std::vector<TSlot> slots_;
    TSba_FileString line_;
    bool complete_ = true;
};

class TSba_EventTransaction : public TSba_Event {
public:
    TSba_EventTransaction();
protected:
    bool CountFits(int count) const override { return count >= 12; }
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventDataPoint : public TSba_Event {
public:
    TSba_EventDataPoint();
protected:
    bool CountFits(int count) const override { return count == 3 || count == 6; }
    void Fill(const TSba_FileString& line) override;
};

class TSba_SummaryDataEvent : public TSba_Event {
public:
    TSba_SummaryDataEvent();
protected:
    bool CountFits(int count) const override { return count >= 3 && count <= 7; }
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventVuserLoad : public TSba_Event {
public:
    TSba_EventVuserLoad();
protected:
    void Fill(const TSba_FileString& line) override;
};

// Group name, vuser id and time: the vuser ready, run and pause records.
class TSba_EventVuserState : public TSba_Event {
protected:
    explicit TSba_EventVuserState(TEventKind kind);
    TSba_EventVuserState(TEventKind kind, std::initializer_list<int> types) : TSba_Event(kind, types) {}
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventVuserReady : public TSba_EventVuserState {
public:
    TSba_EventVuserReady() : TSba_EventVuserState(ekVuserReady) {}
};

class TSba_EventVuserRun : public TSba_EventVuserState {
public:
    TSba_EventVuserRun() : TSba_EventVuserState(ekVuserRun) {}
};

class TSba_EventVuserPause : public TSba_EventVuserState {
public:
    TSba_EventVuserPause() : TSba_EventVuserState(ekVuserPause) {}
};

class TSba_EventVuserEnd : public TSba_EventVuserState {
public:
    TSba_EventVuserEnd();
    // The end status of the file (token 4) as stored: 0, 1, 2, 3 give 0, 3, 2, 1; others stay.
    static int32_t MapEndStatus(int32_t fileStatus);
protected:
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventScenarioStart : public TSba_Event {
public:
    TSba_EventScenarioStart();
protected:
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventScenarioEnd : public TSba_Event {
public:
    TSba_EventScenarioEnd();
protected:
    void Fill(const TSba_FileString& line) override;
};

class TSba_EventRendezvousRelease : public TSba_Event {
public:
    TSba_EventRendezvousRelease();
protected:
    void Fill(const TSba_FileString& line) override;
};

class TSba_WANEmulationStart : public TSba_Event {
public:
    TSba_WANEmulationStart();
protected:
    void Fill(const TSba_FileString& line) override;
};

class TSba_WANEmulationEnd : public TSba_Event {
public:
    TSba_WANEmulationEnd();
protected:
    void Fill(const TSba_FileString& line) override;
};

}  // namespace sba
