#pragma once
// TOraWriter: writes an Oracle trace file (docs/formats/oratrace.md) for tests and the generator.
#include <cstdint>
#include <string>

#include "FramedFile.h"

namespace sba::ora {

class TOraWriter {
public:
    // Creates the file with the trace's scale (seconds per tick); false, with Error().
    bool Open(const std::string& path, double scale);
    void Session(int32_t serial);
    // Times in ticks, in reader order.
    void Statement(double relTime, double elapsed, double first, double second, double third, const std::string& sql);
    void TimeJump();
    // The end record (a trace may also end without it).
    void End();
    void Raw(const std::string& bytes) { w_.Raw(bytes); }
    void Record(uint32_t kind, const std::string& payload);
    bool Close() { return w_.Close(); }
    const std::string& Error() const { return w_.Error(); }
    uint64_t FileBytes() const { return w_.FileBytes(); }

private:
    sqlbd::TFramedWriter w_;
};

}  // namespace sba::ora
