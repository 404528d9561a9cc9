// The token reader library: cuts a token file (EveTokenFormat.h) into tokens. One file is open per
// process; it is read in large blocks, so a token costs no system call. A file cut anywhere, a
// corrupt type byte or a bad argument ends in a non-zero answer, never an access outside a buffer.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "EveTokenFormat.h"

namespace {

using namespace sba::evetokens;

constexpr size_t BlockSize = 1u << 20;

// Answers of the entry points.
constexpr int Ok = 0;
constexpr int Failed = 1;        // no file, a bad argument, a read error, a cut or corrupt file
constexpr int CannotOpen = 1;    // missing, unreadable or not a plain file
constexpr int NotTokenFile = 2;  // wrong magic or version

struct Reader {
    int fd = -1;
    std::unique_ptr<unsigned char[]> buf;
    size_t pos = 0;
    size_t len = 0;
    bool ended = false;   // the end-of-file token was delivered

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        pos = len = 0;
    }

    // Makes at least `need` (at most BlockSize) unread bytes available; false when the file ends first.
    bool Fill(size_t need) {
        if (len - pos >= need) return true;
        if (fd < 0) return false;
        if (pos > 0) {
            std::memmove(buf.get(), buf.get() + pos, len - pos);
            len -= pos;
            pos = 0;
        }
        while (len < need) {
            const ssize_t got = ::read(fd, buf.get() + len, BlockSize - len);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            len += static_cast<size_t>(got);
        }
        return true;
    }

    // Copies (dst not null) or skips n bytes across blocks.
    bool Take(unsigned char* dst, size_t n) {
        while (n > 0) {
            if (pos == len && !Fill(1)) return false;
            const size_t chunk = n < len - pos ? n : len - pos;
            if (dst) {
                std::memcpy(dst, buf.get() + pos, chunk);
                dst += chunk;
            }
            pos += chunk;
            n -= chunk;
        }
        return true;
    }
};

Reader reader;

int Fail() {
    reader.Close();
    return Failed;
}

template <class T>
T LoadLE(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));  // the build targets little-endian machines only
    return v;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the token format is little-endian");

// Delivers the text (NUL bytes included) with its delivered length in *delivered and its length in
// the file in *fileLength.
int ReadString(char* text, int capacity, int* delivered, double* fileLength) {
    if (!reader.Fill(4)) return Fail();
    const uint32_t length = LoadLE<uint32_t>(reader.buf.get() + reader.pos);
    reader.pos += 4;
    size_t keep = length < static_cast<uint32_t>(capacity) ? length : static_cast<size_t>(capacity);
    auto* out = reinterpret_cast<unsigned char*>(text);
    if (!reader.Take(out, keep)) return Fail();
    if (keep < length) {
        // A cut text ends before a character whose bytes it would split.
        if (!reader.Fill(1)) return Fail();
        unsigned char next = reader.buf[reader.pos];
        const size_t copied = keep;
        while (keep > 0 && (next & 0xC0) == 0x80) {
            next = out[keep - 1];
            --keep;
        }
        if (!reader.Take(nullptr, length - copied)) return Fail();
    }
    text[keep] = '\0';
    *delivered = static_cast<int>(keep);
    *fileLength = static_cast<double>(length);
    return Ok;
}

}  // namespace

extern "C" {

// Opens a token file for reading: 0 when open, 1 when it cannot be opened or is no plain file, 2
// when it is no token file. Any file open before is closed first.
__attribute__((visibility("default"))) int eve_openfile(const char* fileName) {
    reader.Close();
    reader.ended = false;
    if (!fileName) return CannotOpen;
    // Non-blocking, so that a FIFO cannot hang the open; only plain files are read.
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return CannotOpen;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!reader.buf) reader.buf.reset(new (std::nothrow) unsigned char[BlockSize]);
    if (!reader.buf) {
        ::close(fd);
        return CannotOpen;
    }
    reader.fd = fd;
    if (!reader.Fill(HeaderSize) || std::memcmp(reader.buf.get(), Magic, sizeof(Magic)) != 0 ||
        reader.buf[sizeof(Magic)] != Version) {
        reader.Close();
        return NotTokenFile;
    }
    reader.pos = HeaderSize;
    return Ok;
}

// The next token: 0 with its type and value, non-zero when no file is open, an argument is missing,
// the capacity is negative or the file is cut or corrupt. After the end-of-file token every call
// answers the end of file again.
__attribute__((visibility("default"))) int eve_gettoken(int* tokenType, char* text, int capacity,
                                                        double* doubleValue, int* intValue) {
    if (!tokenType || !text || capacity < 0 || !doubleValue || !intValue) return Failed;
    if (reader.ended) {
        *tokenType = TokEndOfFile;
        return Ok;
    }
    if (reader.fd < 0) return Failed;
    if (reader.len - reader.pos < 9 && !reader.Fill(1)) return Fail();
    const unsigned char* p = reader.buf.get() + reader.pos;
    const size_t avail = reader.len - reader.pos;
    switch (p[0]) {
    case TokInteger:
        if (avail < 5) {
            if (!reader.Fill(5)) return Fail();
            p = reader.buf.get() + reader.pos;
        }
        *intValue = LoadLE<int32_t>(p + 1);
        reader.pos += 5;
        *tokenType = TokInteger;
        return Ok;
    case TokDouble:
        if (avail < 9) {
            if (!reader.Fill(9)) return Fail();
            p = reader.buf.get() + reader.pos;
        }
        *doubleValue = LoadLE<double>(p + 1);
        reader.pos += 9;
        *tokenType = TokDouble;
        return Ok;
    case TokString:
        reader.pos += 1;
        if (ReadString(text, capacity, intValue, doubleValue) != Ok) return Failed;
        *tokenType = TokString;
        return Ok;
    case TokEndOfRecord:
        reader.pos += 1;
        *tokenType = TokEndOfRecord;
        return Ok;
    case TokEndOfFile:
        reader.pos += 1;
        reader.Close();
        reader.ended = true;
        *tokenType = TokEndOfFile;
        return Ok;
    default:
        return Fail();
    }
}

}  // extern "C"
