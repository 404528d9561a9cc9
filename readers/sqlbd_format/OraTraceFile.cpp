/*
 * Reads a trace one record per call and checks its structure on the way. Open validates the header
 * and takes the scale from it; Next decodes the payload by kind and turns ticks into seconds. Once
 * the end or an error is reached, stop_ holds that result and Next repeats it until the trace is
 * closed or opened again.
 */
#include "OraTraceFile.h"

#include <cmath>
#include <cstring>

namespace sba::ora {

void BuildHeader(uint8_t (&header)[sqlbd::FileHeaderSize], double scale) {
    std::memset(header, 0, sizeof header);
    std::memcpy(header, Magic, sizeof Magic);
    // The version fills bytes 6 and 7 and the scale bytes 8 to 15, right after the six magic
    // bytes.
    std::memcpy(header + 6, &Version, 2);
    std::memcpy(header + 8, &scale, 8);
}

bool ParseHeader(const uint8_t (&header)[sqlbd::FileHeaderSize], double& scale) {
    uint16_t version = 0;
    std::memcpy(&version, header + 6, 2);
    std::memcpy(&scale, header + 8, 8);
    return std::memcmp(header, Magic, sizeof Magic) == 0 && version == Version && std::isfinite(scale) &&
           scale > 0;
}

int32_t TOraTraceFile::Open(const std::string& path, int32_t sessions) {
    Close();
    uint8_t header[sqlbd::FileHeaderSize];
    if (!file_.Open(path, header) || !ParseHeader(header, scale_)) {
        // ParseHeader may already have stored a refused scale; Close puts it back to 1.0.
        Close();
        return -1;
    }
    sessions_ = sessions;
    return 0;
}

void TOraTraceFile::Close() {
    file_.Close();
    scale_ = 1.0;
    sessions_ = 0;
    records_ = 0;
    stop_ = 0;
}

int32_t TOraTraceFile::SetScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0) return -1;
    scale_ = scale;
    return 0;
}

int32_t TOraTraceFile::Next(char* sql, double& relTime, double& elapsed, double& first, double& second,
                            double& third) {
    if (!file_.IsOpen()) return ReadError;
    if (stop_ != 0) return stop_;
    uint32_t kind = 0, length = 0;
    const uint8_t* payload = nullptr;
    switch (file_.Next(kind, payload, length)) {
        case sqlbd::TFramedFile::Record:
            break;
        case sqlbd::TFramedFile::End:  // a trace may end without its end record
            return stop_ = ReadEnd;
        default:
            return stop_ = ReadError;
    }
    sqlbd::TPayload p(payload, length);
    switch (kind) {
        case KindStatement: {
            double v[5];
            const char* text = nullptr;
            uint32_t textLength = 0;
            for (double& x : v)
                if (!p.F64(x)) return stop_ = ReadError;
            // Leftover bytes count as damage too. The outputs are set only after these checks, so
            // a bad record leaves the caller's values untouched.
            if (!p.Text(text, textLength) || !p.AtEnd()) return stop_ = ReadError;
            // At a scale of 0.001, 2500 ticks become 2.5 seconds.
            relTime = v[0] * scale_;
            elapsed = v[1] * scale_;
            first = v[2] * scale_;
            second = v[3] * scale_;
            third = v[4] * scale_;
            sqlbd::CopyText(text, textLength, sql, SqlBufferSize);
            ++records_;
            return ReadStatement;
        }
        case KindSession: {
            int32_t serial = 0;
            if (!p.I32(serial) || !p.AtEnd()) return stop_ = ReadError;
            ++records_;
            return ReadNewSession;
        }
        case KindTimeJump:
            if (!p.AtEnd()) return stop_ = ReadError;
            ++records_;
            return ReadTimeJump;
        case KindEnd: {
            uint64_t count = 0;
            // The end record does not count itself: one session, two statements and a time jump
            // must give 4.
            if (!p.U64(count) || !p.AtEnd() || count != records_) return stop_ = ReadError;
            return stop_ = ReadEnd;
        }
        default:
            // Unknown kinds are counted as well, or the total in the end record would not match.
            ++records_;
            return ReadSkipped;
    }
}

}  // namespace sba::ora
