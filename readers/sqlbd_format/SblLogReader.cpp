/*
 * Builds and checks the header of a Siebel log and reads its records one per call. Open reads one
 * record ahead: a session record is unpacked into the id, address and login strings, while another
 * kind is held and handed to the first Next. Next turns a record into a result code and remembers
 * an end or damage in stop_, so later calls repeat that answer until Close. FirstTimeStamp runs a
 * second reader over the same path and so leaves this one's position alone.
 */
#include "SblLogReader.h"

#include <cstring>

namespace sba::sbl {

void BuildHeader(uint8_t (&header)[sqlbd::FileHeaderSize]) {
    std::memset(header, 0, sizeof header);
    std::memcpy(header, Magic, sizeof Magic);
    // Stored in the machine's own byte order, the way ParseHeader copies it back.
    std::memcpy(header + 6, &Version, 2);
}

bool ParseHeader(const uint8_t (&header)[sqlbd::FileHeaderSize]) {
    uint16_t version = 0;
    std::memcpy(&version, header + 6, 2);
    return std::memcmp(header, Magic, sizeof Magic) == 0 && version == Version;
}

int32_t TSblLogReader::Open(const std::string& path) {
    Close();
    uint8_t header[sqlbd::FileHeaderSize];
    if (!file_.Open(path, header) || !ParseHeader(header)) {
        Close();
        return -1;
    }
    // Set only once the header is accepted, so an empty path_ tells FirstTimeStamp that no log is
    // open.
    path_ = path;
    // The session record comes first; any other first record is kept for the first read.
    uint32_t kind = 0, length = 0;
    const uint8_t* payload = nullptr;
    // When this read gives no record, Open still answers 0 and the first Next asks the file again.
    if (file_.Next(kind, payload, length) == sqlbd::TFramedFile::Record) {
        sqlbd::TPayload p(payload, length);
        const char *id = nullptr, *ip = nullptr, *login = nullptr;
        uint32_t idLength = 0, ipLength = 0, loginLength = 0;
        if (kind == KindSession && p.Text(id, idLength) && p.Text(ip, ipLength) && p.Text(login, loginLength) &&
            p.AtEnd()) {
            sessionId_.assign(id, idLength);
            ip_.assign(ip, ipLength);
            login_.assign(login, loginLength);
            hasSession_ = true;
        } else {
            held_ = true;
            heldKind_ = kind;
            // Copied, because the record has to outlive this call.
            heldPayload_.assign(reinterpret_cast<const char*>(payload), length);
        }
    }
    return 0;
}

// timeDiff_ keeps its value, so a shift set before Open still applies although Open calls Close.
void TSblLogReader::Close() {
    file_.Close();
    path_.clear();
    sessionId_.clear();
    ip_.clear();
    login_.clear();
    hasSession_ = held_ = false;
    heldPayload_.clear();
    stop_ = 0;
}

int32_t TSblLogReader::Info(const std::string& value, char* buffer) {
    if (!buffer || value.empty()) return -1;
    sqlbd::CopyText(value.data(), static_cast<uint32_t>(value.size()), buffer, InfoBufferSize);
    return 0;
}

// The output parameters are written only after the whole payload has parsed, so a skipped or
// damaged record leaves them as they were. sql needs room for SqlBufferSize bytes.
int32_t TSblLogReader::Next(char* sql, double& first, double& second, double& third, int32_t& seconds) {
    if (!file_.IsOpen()) return ReadEnd;
    if (stop_ != 0) return stop_;
    uint32_t kind = 0, length = 0;
    const uint8_t* payload = nullptr;
    if (held_) {
        held_ = false;
        kind = heldKind_;
        payload = reinterpret_cast<const uint8_t*>(heldPayload_.data());
        length = static_cast<uint32_t>(heldPayload_.size());
    } else {
        switch (file_.Next(kind, payload, length)) {
            case sqlbd::TFramedFile::Record:
                break;
            case sqlbd::TFramedFile::End:
                return stop_ = ReadEnd;
            default:
                return stop_ = ReadDamaged;
        }
    }
    if (kind == KindTail) return stop_ = ReadEnd;
    if (kind != KindStatement) return ReadSkipped;
    sqlbd::TPayload p(payload, length);
    double f = 0, s = 0, t = 0;
    int32_t at = 0;
    const char* text = nullptr;
    uint32_t textLength = 0;
    if (!p.F64(f) || !p.F64(s) || !p.F64(t) || !p.I32(at) || !p.Text(text, textLength) || !p.AtEnd())
        return stop_ = ReadDamaged;
    first = f;
    second = s;
    third = t;
    // Added in 64 bits so that the sum cannot overflow: a time of 5000 with a shift of -3600 gives
    // 1400.
    seconds = static_cast<int32_t>(static_cast<int64_t>(at) + timeDiff_);
    sqlbd::CopyText(text, textLength, sql, SqlBufferSize);
    return ReadStatement;
}

// The answer includes timeDiff_, as the times from Next do. Notes and unknown kinds before the
// first statement are passed over.
int32_t TSblLogReader::FirstTimeStamp(int32_t& seconds) {
    if (path_.empty()) return -1;
    TSblLogReader probe;
    if (probe.Open(path_) != 0) return -1;
    probe.SetTimeDiff(timeDiff_);
    std::string sql(SqlBufferSize, '\0');
    double a, b, c;
    for (;;) {
        const int32_t r = probe.Next(sql.data(), a, b, c, seconds);
        if (r == ReadStatement) return 0;
        if (r != ReadSkipped) return -1;
    }
}

}  // namespace sba::sbl
