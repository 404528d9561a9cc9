/*
 * Writes trace records by appending their fields in the order TOraTraceFile reads them and then
 * framing them, so Open comes first and End last.
 */
#include "OraWriter.h"

#include <initializer_list>

#include "OraFormat.h"

namespace sba::ora {

bool TOraWriter::Open(const std::string& path, double scale) {
    uint8_t header[sqlbd::FileHeaderSize];
    BuildHeader(header, scale);
    return w_.Open(path, header);
}

void TOraWriter::Session(int32_t serial) {
    w_.I32(serial);
    w_.Frame(KindSession);
}

void TOraWriter::Statement(double relTime, double elapsed, double first, double second, double third,
                           const std::string& sql) {
    for (double v : {relTime, elapsed, first, second, third}) w_.F64(v);
    w_.Text(sql);
    w_.Frame(KindStatement);
}

void TOraWriter::TimeJump() { w_.Frame(KindTimeJump); }

void TOraWriter::End() {
    // Records is read before Frame raises it, so the stored count leaves out the end record.
    w_.U64(w_.Records());
    w_.Frame(KindEnd);
}

void TOraWriter::Record(uint32_t kind, const std::string& payload) {
    w_.Bytes(payload);
    w_.Frame(kind);
}

}  // namespace sba::ora
