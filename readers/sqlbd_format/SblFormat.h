#pragma once
// The Siebel object-manager log (docs/formats/sbl.md): header "SBASBL", a session record, statement
// and note records, and the text tail "Session Id: <id>, IP Address: <ip>" as the file's last bytes.
#include <cstddef>
#include <cstdint>

#include "FramedFile.h"

namespace sba::sbl {

constexpr char Magic[6] = {'S', 'B', 'A', 'S', 'B', 'L'};
constexpr uint16_t Version = 1;

enum Kind : uint32_t {
    KindSession = 1,    // text session id, text IP address, text login name
    KindStatement = 2,  // f64 first, f64 second, f64 third, i32 time (whole seconds), text SQL
    KindNote = 3,       // any other line of the log: skipped
    KindTail = 0xFFFF,  // the tail text, the last bytes of the file
};

constexpr size_t InfoBufferSize = 264;  // session id, IP address, login name
constexpr size_t SqlBufferSize = 8193;

// The results of GetSQLData.
constexpr int32_t ReadStatement = 0;
constexpr int32_t ReadEnd = -1;      // the tail, or the data ended at a record boundary
constexpr int32_t ReadDamaged = -3;  // a record cut short or damaged: the end as well
constexpr int32_t ReadSkipped = 1;   // a note or a record of an unknown kind

void BuildHeader(uint8_t (&header)[sqlbd::FileHeaderSize]);
bool ParseHeader(const uint8_t (&header)[sqlbd::FileHeaderSize]);

}  // namespace sba::sbl
