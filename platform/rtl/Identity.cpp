/*
 * Turns 16 bytes of kernel randomness into hexadecimal text, and checks and compares such texts by
 * that exact form.
 */
#include "Identity.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "SysUtils.h"

namespace sba {

namespace {

constexpr size_t IdentityBytes = 16;

}  // namespace

std::string NewIdentity() {
    unsigned char bytes[IdentityBytes];
    size_t got = 0;
    while (got < sizeof bytes) {
        // A call may deliver fewer bytes than asked for, so the loop goes on behind those already
        // there.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EInOutError("The system's random source cannot be read");
        got += static_cast<size_t>(n);
    }
    static const char* const Hex = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        id += Hex[b >> 4];
        id += Hex[b & 15];
    }
    return id;
}

bool IsIdentity(std::string_view text) {
    if (text.size() != 2 * IdentityBytes) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool SameIdentity(std::string_view a, std::string_view b) {
    // Fixes both lengths at 32, which keeps b[i] in range; two equal but malformed texts, such as
    // empty ones, do not match.
    if (!IsIdentity(a) || !IsIdentity(b)) return false;
    unsigned difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace sba
