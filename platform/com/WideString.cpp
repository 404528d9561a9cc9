/*
 * Converts between UTF-8 text and BSTRs by way of UTF-16, with a null BSTR as the empty text in
 * both directions.
 */
#include "WideString.h"

#include "SafeCall.h"
#include "Utf16.h"

namespace sba {

BSTR BstrFromUtf16(std::u16string_view text) {
    if (text.empty()) return nullptr;
    BSTR s = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    if (!s) throw EOleSysError("Out of memory", E_OUTOFMEMORY);
    return s;
}

BSTR BstrFromUtf8(std::string_view text) { return BstrFromUtf16(Utf8ToUtf16(text)); }

std::u16string_view BstrView(BSTR text) {
    // The length comes from SysStringLen, so zero units inside the text are kept.
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

std::string BstrToUtf8(BSTR text) { return Utf16ToUtf8(BstrView(text)); }

}  // namespace sba
