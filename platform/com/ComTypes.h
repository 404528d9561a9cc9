/*
 * Defines the result codes and the GUID type that the automation layer shares, with a GUID parser
 * that works both at compile time and at run time. Constants written in the source go through
 * MakeGUID, and run-time text goes through StringToGUID; both rest on TryStringToGUID, so they
 * accept the same form.
 */
#pragma once
// Result codes and GUIDs of the automation layer, with the platform's values.
#include <cstdint>
#include <string>
#include <string_view>

namespace sba {

using HRESULT = int32_t;

// Codes from 0x80000000 up become negative, which is what SUCCEEDED and FAILED test.
constexpr HRESULT MakeHResult(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED holds for it too; a yes or no answer such as CanUnloadNow's must be
// compared with S_OK.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8u);
constexpr HRESULT RPC_E_WRONG_THREAD = MakeHResult(0x8001010Eu);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHResult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = MakeHResult(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHResult(0x8002000Fu);
constexpr HRESULT DISP_E_BADCALLEE = MakeHResult(0x80020010u);
constexpr HRESULT DISP_E_NOTACOLLECTION = MakeHResult(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = MakeHResult(0x80020012u);

// "0x" followed by eight upper-case hex digits.
std::string HResultToText(HRESULT hr);

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    // Constexpr so that interface IDs can also be compared in a static_assert, as MatchInterface
    // does.
    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;

constexpr GUID GUID_NULL{};

namespace detail {
// Gives 0 to 15, or -1 for any other character, which the parser takes as a malformed text.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace detail

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in any case; false (out untouched) otherwise.
constexpr bool TryStringToGUID(std::string_view text, GUID& out) {
    // 38 is 32 digits, 4 hyphens and 2 braces. The size test comes first, so front, back and the
    // fixed positions below exist.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (size_t pos : {9u, 14u, 19u, 24u})
        if (text[pos] != '-') return false;
    uint8_t bytes[16] = {};
    size_t pos = 1;
    // Each turn reads one byte from two digits, after stepping over a hyphen. Four bytes bring pos
    // from 1 to 9, where the first hyphen stands, and the next pair is read from 10. In a
    // well-formed text the last pair is at 35 and 36. The digits "C0" give 12 * 16 + 0 = 192.
    for (int i = 0; i < 16; ++i) {
        if (text[pos] == '-') ++pos;
        int hi = detail::HexDigit(text[pos]);
        int lo = detail::HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    GUID g;
    // The text has the most significant digits first, so the first three fields are built by
    // shifts, whatever the machine's byte order: bytes 00 02 04 00 give 0x00020400. Data4 is a
    // plain byte array and keeps the order of the text.
    g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    // Assigned after the last check, so a failed parse leaves the caller's value alone.
    out = g;
    return true;
}

// A GUID written in the source; a malformed text does not compile.
consteval GUID MakeGUID(const char* text) {
    std::string_view view(text);
    GUID g;
    // A throw reached during constant evaluation is a compile error, and consteval forces that
    // evaluation at every call.
    if (!TryStringToGUID(view, g)) throw "malformed GUID text";
    return g;
}

// Raises EConvertError for a malformed text.
GUID StringToGUID(std::string_view text);
// Upper case, with braces.
std::string GUIDToString(const GUID& g);

// These three differ in Data1 alone, so a comparison has to cover the whole GUID and not just its
// tail.
constexpr IID IID_IUnknown = MakeGUID("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IDispatch = MakeGUID("{00020400-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = MakeGUID("{00000001-0000-0000-C000-000000000046}");

}  // namespace sba
