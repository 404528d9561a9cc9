#pragma once
// The automation boundary: exceptions become failing HRESULTs with the calling thread's error
// info, and failing HRESULTs become exceptions again on the caller's side.
//
//   HRESULT TThing::GetName(BSTR* name) {
//       return SafeCall("Lib.Thing", IThing::InterfaceID, [&] { *name = BstrFromUtf8(name_); }, name);
//   }
//
// On entry the out BSTRs, VARIANTs and interface pointers listed after the body are emptied
// (out numbers and HRESULTs are left as they are). When the body raises, they are freed and
// emptied again, and the result is the EOleSysError's code or else E_UNEXPECTED. A body that
// returns an HRESULT (a plain-HRESULT method) gives that result when it does not raise.
#include <string>
#include <string_view>
#include <type_traits>

#include "OleAuto.h"
#include "SysUtils.h"

namespace sba {

// An exception that carries an HRESULT.
class EOleSysError : public Exception {
public:
    EOleSysError(std::string message, HRESULT code) : Exception(std::move(message)), code_(code) {}
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

// A failing HRESULT raised again on the caller's side, with the error info's texts.
class EOleException : public EOleSysError {
public:
    EOleException(std::string message, HRESULT code, std::string source)
        : EOleSysError(std::move(message), code), source_(std::move(source)) {}
    const std::string& Source() const { return source_; }

private:
    std::string source_;
};

// The platform's text for an HRESULT ("OLE error 80041234" for codes it has none for).
std::string OleErrorText(HRESULT hr);

// Raises EOleSysError (with OleErrorText) for a failing HRESULT.
void OleCheck(HRESULT hr);

// Raises EOleException for a failing HRESULT, with the text of the calling thread's error info
// when there is one (it is taken), else OleErrorText.
void SafeCallCheck(HRESULT hr);

// The calling thread's error info with these texts.
void SetErrorInfoTexts(const std::string& description, const std::string& source, const IID& iid);

struct TErrorInfoTexts {
    bool present = false;
    std::string description;
    std::string source;
    GUID guid{};
};
// Takes the calling thread's error info (it is cleared).
TErrorInfoTexts TakeErrorInfoTexts();

// In a catch block: the HRESULT for the exception in flight, with the thread's error info set
// to its message, the ProgID and the IID.
HRESULT HandleSafeCallException(std::string_view progId, const IID& iid) noexcept;

namespace detail {
template <class T>
void ClearOutOnEntry(T* p) noexcept {
    if (!p) return;
    if constexpr (std::is_same_v<T, BSTR>) {
        *p = nullptr;
    } else if constexpr (std::is_same_v<T, VARIANT>) {
        VariantInit(p);
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
        *p = nullptr;
    }
}

template <class T>
void FreeOut(T* p) noexcept {
    if (!p) return;
    if constexpr (std::is_same_v<T, BSTR>) {
        SysFreeString(*p);
        *p = nullptr;
    } else if constexpr (std::is_same_v<T, VARIANT>) {
        VariantClear(p);
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
        if (*p) (*p)->Release();
        *p = nullptr;
    }
}

template <class F, class... Outs>
HRESULT RunGuarded(std::string_view progId, const IID& iid, F& body, Outs*... outs) noexcept {
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, HRESULT>) {
            return body();
        } else {
            body();
            return S_OK;
        }
    } catch (...) {
        (FreeOut(outs), ...);
        return HandleSafeCallException(progId, iid);
    }
}
}  // namespace detail

template <class F, class... Outs>
HRESULT SafeCall(std::string_view progId, const IID& iid, F&& body, Outs*... outs) noexcept {
    (detail::ClearOutOnEntry(outs), ...);
    return detail::RunGuarded(progId, iid, body, outs...);
}

}  // namespace sba
