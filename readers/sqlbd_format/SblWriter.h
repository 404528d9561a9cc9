#pragma once
// TSblWriter: writes a Siebel object-manager log (docs/formats/sbl.md) for tests and the generator.
#include <cstdint>
#include <string>

#include "FramedFile.h"

namespace sba::sbl {

class TSblWriter {
public:
    // Creates the file and writes the header; false, with Error(), when it cannot be created.
    bool Open(const std::string& path);
    // The session record (written first by a complete log).
    void Session(const std::string& sessionId, const std::string& ip, const std::string& login);
    // One statement: its three times in reader order and its time in whole seconds.
    void Statement(double first, double second, double third, int32_t seconds, const std::string& sql);
    void Note(const std::string& text);
    // "Session Id: <id>, IP Address: <ip>" followed by a carriage return, as the last bytes.
    void Tail(const std::string& sessionId, const std::string& ip);
    // Any tail text, as it stands.
    void TailText(const std::string& text);
    void Raw(const std::string& bytes) { w_.Raw(bytes); }
    bool Close() { return w_.Close(); }
    const std::string& Error() const { return w_.Error(); }
    uint64_t FileBytes() const { return w_.FileBytes(); }

private:
    sqlbd::TFramedWriter w_;
};

}  // namespace sba::sbl
