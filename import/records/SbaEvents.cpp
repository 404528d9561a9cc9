/*
 * Turns the records of a token file into typed value slots, with one class per event kind. Each
 * constructor fixes the number and types of its slots. Parse then reads a record into the shared
 * line, tests its token count and hands the line to the kind's Fill, which picks tokens by
 * position. An object can be parsed into again and again, and a failed Fill does not clear the
 * slots, so Complete() has to be asked before the values are used.
 */
#include "SbaEvents.h"

#include <cmath>

#include "SysUtils.h"

namespace sba {

// The order must follow TEventKind, since the kind is the index: ekVuserLoad is 2, and entry 2 is
// 1004, written in the file as 28 and then 4.
const int32_t EventCodes[EventKindCount] = {27, 40, 1004, 1000, 1002, 1003, 1001, 1011, 1012, 1007, 1006, 1013, 1014};

// Works on the magnitude and puts the sign back at the end, so that negative times are cut toward
// zero too: -1.9996 gives 1999 ms and then -1.999, where a floor of the signed value would give
// -2.
double CutToMilliseconds(double seconds) {
    // 12.345 is 12.34499...; a relative time from absolute ones of 1.7e9 s is up to 0.3
    // microseconds low. A thousandth of a millisecond covers both.
    const double ms = std::floor(std::fabs(seconds) * 1000.0 + 1e-3);
    // Without this, -0.0004 would come back as negative zero.
    if (ms == 0.0) return 0.0;
    return seconds < 0 ? -ms / 1000.0 : ms / 1000.0;
}

const char* NoMeasurement(double value) {
    // Has to be tested by itself: a NaN compares false with the limit below and would pass.
    if (!std::isfinite(value)) return "not a finite number";
    // The limit itself is refused. Squares of smaller values stay under 1e300, which leaves room
    // for a sum of about 1e8 of them.
    if (std::fabs(value) >= MaxMeasurement) return "beyond 1e150 in magnitude";
    return nullptr;
}

// Gives the reason for the first bad value in list order, and nullptr for an empty list.
const char* NoMeasurement(std::initializer_list<double> values) {
    for (const double value : values)
        if (const char* why = NoMeasurement(value)) return why;
    return nullptr;
}

// ---- TSba_Event

TSba_Event::TSba_Event(TEventKind kind, std::initializer_list<int> types) : kind_(kind) {
    slots_.resize(types.size());
    size_t n = 0;
    for (int t : types) slots_[n++].type = t;
}

const TSba_Event::TSlot& TSba_Event::At(int slot) const {
    // The typed getters and SetDouble pass through this check. SetInt, SetDbl and SetStr do not,
    // so the slot numbers used in a Fill must stay within the type list of its constructor.
    if (slot < 0 || slot >= ValueCount())
        throw Exception("Value slot " + std::to_string(slot) + " out of bounds (" + std::to_string(ValueCount()) + ")");
    return slots_[slot];
}

int TSba_Event::ValueType(int slot) const { return At(slot).type; }

const char* TSba_Event::NoMeasurement() const {
    // Integer and string slots are passed over. The sba:: is needed because this method's name
    // hides the free functions.
    for (const TSlot& slot : slots_)
        if (slot.type == vtDouble)
            if (const char* why = sba::NoMeasurement(slot.d)) return why;
    return nullptr;
}

void TSba_Event::SetDouble(int slot, double value) {
    // Called for its bounds check alone. The slot's type stays as it is, so a double stored in an
    // integer slot is not seen by GetInteger, and GetDouble still raises.
    At(slot);
    slots_[slot].d = value;
}

int32_t TSba_Event::GetInteger(int slot) const {
    const TSlot& s = At(slot);
    if (s.type != vtInteger) throw Exception("The Field type must be integer");
    return s.i;
}

double TSba_Event::GetDouble(int slot) const {
    const TSlot& s = At(slot);
    if (s.type != vtDouble) throw Exception("The Field type must be double");
    return s.d;
}

const std::string& TSba_Event::GetString(int slot) const {
    const TSlot& s = At(slot);
    if (s.type != vtString) throw Exception("The Field type must be string");
    return s.s;
}

int TSba_Event::Parse(TEveGetTokenProc getToken) {
    // A failed token call also reads as 2 here, so the result 2 does not tell the end of the file
    // from a failure.
    const bool endOfFile = line_.ReadRecord(getToken) == 2;
    bool parsed = false;
    // A record longer than the record line is short, whatever its first tokens hold.
    if (!line_.Overflowed() && CountFits(line_.Count())) {
        // A Fill that raises midway may leave new values in some slots and old ones in the others.
        try {
            Fill(line_);
            parsed = true;
        } catch (const std::exception&) {
        }
    }
    complete_ = parsed;
    // The end of the file outranks the parse result. A last record without an end-of-record token
    // can still have filled the slots, which Complete() tells.
    if (endOfFile) return 2;
    return parsed ? 0 : 1;
}

// ---- Transactions, data points, summary data

TSba_EventTransaction::TSba_EventTransaction()
    : TSba_Event(ekTransaction, {vtString, vtDouble, vtDouble, vtInteger, vtDouble, vtDouble}) {}

void TSba_EventTransaction::Fill(const TSba_FileString& line) {
    // The positions below count from a leading number. When the record opens with a string, each
    // token sits one place lower: the name is token 2 instead of 3, the status 11 instead of 12.
    // So 12 tokens are enough for that form, while the other needs 13 and raises at the status if
    // it has fewer.
    const int b = line.FieldType(0) == ftString ? -1 : 0;
    const int64_t startSec = line.GetInteger(b + 4), startMs = line.GetInteger(b + 5);
    const int64_t endSec = line.GetInteger(b + 6), endMs = line.GetInteger(b + 7);
    const int64_t wasted = line.GetInteger(b + 8);
    const int64_t think = line.GetInteger(b + 9);
    const int32_t status = line.GetInteger(b + 12);
    // In 64 bits, so that no token values overflow the difference.
    const int64_t durationMs = (endSec - startSec) * 1000 + (endMs - startMs) - wasted;
    // The numbers were read above, before the first slot is written, so a bad token leaves the
    // earlier values whole.
    SetStr(0, line.GetString(b + 3));
    SetDbl(1, static_cast<double>(endSec) + static_cast<double>(endMs) / 1000.0);
    // Start 100 s 900 ms, end 102 s 100 ms and 200 ms wasted give 2000 - 800 - 200 = 1000 ms,
    // stored as 1.0. Wasted time above the elapsed time gives 0, not a negative duration.
    SetDbl(2, durationMs > 0 ? static_cast<double>(durationMs) / 1000.0 : 0.0);
    SetInt(3, status == 0 ? 1 : 0);
    SetDbl(4, static_cast<double>(wasted) / 1000.0);
    SetDbl(5, static_cast<double>(think) / 1000.0);
}

TSba_EventDataPoint::TSba_EventDataPoint() : TSba_Event(ekDataPoint, {vtString, vtDouble, vtDouble}) {}

void TSba_EventDataPoint::Fill(const TSba_FileString& line) {
    // The type of token 2 chooses the layout, not the token count. A number there means name,
    // seconds, value; otherwise the name is token 2, the value token 3, and the time is tokens 4
    // and 5, so 1000 and 250 give 1000.25.
    if (line.IsNumber(2)) {
        SetStr(0, line.GetString(0));
        SetDbl(1, static_cast<double>(line.GetInteger(1)));
        SetDbl(2, line.GetDouble(2));
    } else {
        SetStr(0, line.GetString(2));
        SetDbl(1, static_cast<double>(line.GetInteger(4)) + static_cast<double>(line.GetInteger(5)) / 1000.0);
        SetDbl(2, line.GetDouble(3));
    }
}

TSba_SummaryDataEvent::TSba_SummaryDataEvent()
    : TSba_Event(ekSummaryData, {vtInteger, vtDouble, vtDouble, vtDouble, vtDouble, vtDouble, vtDouble}) {}

void TSba_SummaryDataEvent::Fill(const TSba_FileString& line) {
    const int n = line.Count();
    SetInt(0, line.GetInteger(0));
    SetDbl(1, static_cast<double>(line.GetInteger(1)));
    const double value = line.GetDouble(2);
    SetDbl(2, value);
    // Values a shorter record does not hold are 0, never those of an earlier record; minimum
    // and maximum default to the value.
    SetDbl(3, n > 3 ? line.GetDouble(3) : 0.0);
    // Tokens 4 to 6 count only in a full record of seven; with five or six tokens the defaults are
    // used. A value of 2.5 in a four-token record gives 2.5 in slots 4 and 5.
    SetDbl(4, n == 7 ? line.GetDouble(4) : value);
    SetDbl(5, n == 7 ? line.GetDouble(5) : value);
    SetDbl(6, n == 7 ? line.GetDouble(6) : 0.0);
}

// ---- Controller events

TSba_EventVuserLoad::TSba_EventVuserLoad()
    : TSba_Event(ekVuserLoad, {vtString, vtInteger, vtInteger, vtString, vtString}) {}

void TSba_EventVuserLoad::Fill(const TSba_FileString& line) {
    SetStr(0, line.GetString(0));
    SetInt(1, line.GetInteger(1));
    SetInt(2, line.GetInteger(2));
    // Token 3 is passed over, so from here slot and token numbers differ by one. Reading token 5
    // makes six tokens the least this kind accepts.
    SetStr(3, line.GetString(4));
    SetStr(4, line.GetString(5));
}

TSba_EventVuserState::TSba_EventVuserState(TEventKind kind) : TSba_Event(kind, {vtString, vtInteger, vtInteger}) {}

void TSba_EventVuserState::Fill(const TSba_FileString& line) {
    SetStr(0, line.GetString(0));
    SetInt(1, line.GetInteger(1));
    SetInt(2, line.GetInteger(2));
}

// The first three types must match those of the base class, whose Fill writes slots 0 to 2.
TSba_EventVuserEnd::TSba_EventVuserEnd()
    : TSba_EventVuserState(ekVuserEnd, {vtString, vtInteger, vtInteger, vtInteger}) {}

// Swapping 1 and 3 undoes itself when repeated, so a status must be mapped once.
int32_t TSba_EventVuserEnd::MapEndStatus(int32_t fileStatus) {
    switch (fileStatus) {
    case 1: return 3;
    case 3: return 1;
    default: return fileStatus;
    }
}

void TSba_EventVuserEnd::Fill(const TSba_FileString& line) {
    // Read before the base class fills its slots, so that a record without a numeric token 4
    // changes nothing.
    const int32_t status = line.GetInteger(4);
    TSba_EventVuserState::Fill(line);
    SetInt(3, MapEndStatus(status));
}

TSba_EventScenarioStart::TSba_EventScenarioStart() : TSba_Event(ekScenarioStart, {vtInteger}) {}

void TSba_EventScenarioStart::Fill(const TSba_FileString& line) { SetInt(0, line.GetInteger(0)); }

TSba_EventScenarioEnd::TSba_EventScenarioEnd() : TSba_Event(ekScenarioEnd, {vtInteger}) {}

void TSba_EventScenarioEnd::Fill(const TSba_FileString& line) { SetInt(0, line.GetInteger(0)); }

TSba_EventRendezvousRelease::TSba_EventRendezvousRelease()
    : TSba_Event(ekRendezvousRelease, {vtString, vtInteger, vtInteger, vtInteger, vtInteger, vtInteger}) {}

void TSba_EventRendezvousRelease::Fill(const TSba_FileString& line) {
    SetStr(0, line.GetString(0));
    SetInt(1, line.GetInteger(1));
    SetInt(2, line.GetInteger(2));
    SetInt(3, line.GetInteger(4));
    SetInt(4, line.GetInteger(5));
    // Token 6 is optional: when it is absent or a string, the slot gets -1 and the record still
    // parses.
    SetInt(5, line.IsNumber(6) ? line.GetInteger(6) : -1);
}

TSba_WANEmulationStart::TSba_WANEmulationStart() : TSba_Event(ekWANEmulationStart, {vtInteger, vtString}) {}

void TSba_WANEmulationStart::Fill(const TSba_FileString& line) {
    SetInt(0, line.GetInteger(0));
    SetStr(1, line.GetString(1));
}

TSba_WANEmulationEnd::TSba_WANEmulationEnd() : TSba_Event(ekWANEmulationEnd, {vtInteger, vtString}) {}

void TSba_WANEmulationEnd::Fill(const TSba_FileString& line) {
    SetInt(0, line.GetInteger(0));
    SetStr(1, line.GetString(1));
}

}  // namespace sba
