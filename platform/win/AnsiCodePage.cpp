#include "AnsiCodePage.h"

#include <cerrno>
#include <iconv.h>

#include "RegionalSettings.h"
#include "SysUtils.h"

namespace sba {

uint32_t AnsiCodePageOfLanguage(uint16_t languageId) {
    switch (languageId) {
    case 0x0411: return 932;
    case 0x0412: return 949;
    case 0x0804: return 936;
    case 0x0404: return 950;
    default: return 1252;
    }
}

uint32_t AnsiCodePage() { return AnsiCodePageOfLanguage(RegionalSettings().LanguageId()); }

std::string CodePageCharsetName(uint32_t codePage) {
    switch (codePage) {
    case 932: return "CP932";
    case 949: return "CP949";
    case 936: return "CP936";
    case 950: return "CP950";
    default: return "CP1252";
    }
}

namespace {

// Length of the UTF-8 sequence that starts with Lead; 1 for a byte no sequence starts with.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

class Converter {
public:
    explicit Converter(const std::string& charset) : cd_(iconv_open(charset.c_str(), "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw Exception("No converter from UTF-8 to " + charset);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one UTF-8 sequence; false when the target lacks it or the sequence is broken.
    bool Convert(const char* in, size_t length, std::string& out) {
        char buffer[16];
        char* src = const_cast<char*>(in);
        size_t left = length;
        char* dst = buffer;
        size_t room = sizeof buffer;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return false;
        // Flush a shift state (none of the code pages here keeps one, but the call is cheap).
        if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return false;
        out.append(buffer, static_cast<size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string EncodeToCodePage(const std::string& utf8, uint32_t codePage) {
    std::string out;
    out.reserve(utf8.size());
    Converter converter(CodePageCharsetName(codePage));
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {  // ASCII is the same in every code page here
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        size_t length = SequenceLength(lead);
        if (length == 1 || i + length > utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        bool complete = true;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) complete = false;
        if (!complete) {
            out += '?';
            ++i;
            continue;
        }
        if (!converter.Convert(utf8.data() + i, length, out)) out += '?';
        i += length;
    }
    return out;
}

std::string EncodeToAnsi(const std::string& utf8) { return EncodeToCodePage(utf8, AnsiCodePage()); }

}  // namespace sba
