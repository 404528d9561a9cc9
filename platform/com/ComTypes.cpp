/*
 * Turns result codes and GUIDs into text, and wraps the GUID parser in a form that raises on bad
 * input.
 */
#include "ComTypes.h"

#include <cstdio>

#include "SysUtils.h"

namespace sba {

std::string HResultToText(HRESULT hr) {
    char buf[16];
    // The unsigned cast prints E_FAIL as 0x80004005 instead of passing a negative number to %X.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(hr)));
    return buf;
}

GUID StringToGUID(std::string_view text) {
    GUID g;
    if (!TryStringToGUID(text, g))
        throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    return g;
}

std::string GUIDToString(const GUID& g) {
    // The text takes 38 characters and a terminator, so 40 is enough.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), unsigned(g.Data2), unsigned(g.Data3), unsigned(g.Data4[0]),
                  unsigned(g.Data4[1]), unsigned(g.Data4[2]), unsigned(g.Data4[3]), unsigned(g.Data4[4]),
                  unsigned(g.Data4[5]), unsigned(g.Data4[6]), unsigned(g.Data4[7]));
    return buf;
}

}  // namespace sba
