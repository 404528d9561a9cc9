#pragma once
// An owned BSTR, and the conversions between BSTRs and UTF-8 text.
#include <string>
#include <string_view>
#include <utility>

#include "OleAuto.h"

namespace sba {

// A new BSTR holding the text (null for ""); the caller frees it. A failed allocation raises
// EOleSysError(E_OUTOFMEMORY).
BSTR BstrFromUtf8(std::string_view text);
BSTR BstrFromUtf16(std::u16string_view text);
std::string BstrToUtf8(BSTR text);
std::u16string_view BstrView(BSTR text);

class WideString {
public:
    WideString() = default;
    WideString(std::string_view utf8) : s_(BstrFromUtf8(utf8)) {}
    WideString(const char* utf8) : WideString(std::string_view(utf8 ? utf8 : "")) {}
    WideString(std::u16string_view text) : s_(BstrFromUtf16(text)) {}
    WideString(const WideString& o) : s_(BstrFromUtf16(o.View())) {}
    WideString(WideString&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    WideString& operator=(WideString o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~WideString() { SysFreeString(s_); }

    // Takes over a BSTR the caller owns (an out value).
    static WideString Adopt(BSTR s) noexcept {
        WideString w;
        w.s_ = s;
        return w;
    }

    BSTR Get() const noexcept { return s_; }
    BSTR* PutOut() noexcept {
        Clear();
        return &s_;
    }
    BSTR Detach() noexcept { return std::exchange(s_, nullptr); }
    void Clear() noexcept {
        SysFreeString(std::exchange(s_, nullptr));
    }

    uint32_t Length() const noexcept { return SysStringLen(s_); }
    bool IsEmpty() const noexcept { return Length() == 0; }
    std::u16string_view View() const noexcept { return BstrView(s_); }
    std::string ToUtf8() const { return BstrToUtf8(s_); }

    bool operator==(const WideString& o) const noexcept { return View() == o.View(); }

private:
    BSTR s_ = nullptr;
};

}  // namespace sba
