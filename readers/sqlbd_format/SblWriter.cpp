/*
 * Writes a Siebel log: a method queues the fields of one payload in w_ and Frame then closes them
 * into a record of the given kind. The fields must go in exactly as TSblLogReader takes them out,
 * since it refuses a statement with a missing or extra field.
 */
#include "SblWriter.h"

#include "SblFormat.h"

namespace sba::sbl {

bool TSblWriter::Open(const std::string& path) {
    uint8_t header[sqlbd::FileHeaderSize];
    BuildHeader(header);
    return w_.Open(path, header);
}

void TSblWriter::Session(const std::string& sessionId, const std::string& ip, const std::string& login) {
    w_.Text(sessionId);
    w_.Text(ip);
    w_.Text(login);
    w_.Frame(KindSession);
}

void TSblWriter::Statement(double first, double second, double third, int32_t seconds, const std::string& sql) {
    w_.F64(first);
    w_.F64(second);
    w_.F64(third);
    w_.I32(seconds);
    w_.Text(sql);
    w_.Frame(KindStatement);
}

// Raw bytes will do here, since the reader skips notes without parsing them.
void TSblWriter::Note(const std::string& text) {
    w_.Bytes(text);
    w_.Frame(KindNote);
}

void TSblWriter::Tail(const std::string& sessionId, const std::string& ip) {
    TailText("Session Id: " + sessionId + ", IP Address: " + ip + "\r");
}

void TSblWriter::TailText(const std::string& text) {
    w_.Bytes(text);
    w_.Frame(KindTail);
}

}  // namespace sba::sbl
