// The error info of a thread: one object answering both error-info interfaces.
#include <atomic>
#include <new>
#include <string>

#include "OleAuto.h"

namespace sba {

namespace {

// Reads up to the first zero unit; null gives an empty string.
std::u16string CopyText(const OLECHAR* text) {
    std::u16string s;
    if (text)
        for (; *text; ++text) s.push_back(*text);
    return s;
}

// Empty text goes out as a null BSTR with S_OK, so null here does not mean failure. Otherwise the
// caller owns the new string.
HRESULT OutText(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return S_OK;
}

// Both interfaces share one reference count and one set of fields, so what is set through
// ICreateErrorInfo is read back through IErrorInfo.
class TErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        // IUnknown is answered through the IErrorInfo base, so a client gets the same IUnknown
        // pointer from either interface, as COM identity requires.
        if (iid == IID_IUnknown || iid == IErrorInfo::InterfaceID)
            *object = static_cast<IErrorInfo*>(this);
        else if (iid == ICreateErrorInfo::InterfaceID)
            *object = static_cast<ICreateErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        count_.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }
    uint32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        // fetch_sub returns the count before the step, hence the - 1. The acquire-release order
        // makes writes done by other holders visible to the thread that deletes the object.
        uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return OutText(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return OutText(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return OutText(helpFile_, helpFile); }
    HRESULT GetHelpContext(uint32_t* helpContext) override {
        if (!helpContext) return E_POINTER;
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(const GUID& guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(const OLECHAR* source) override {
        source_ = CopyText(source);
        return S_OK;
    }
    HRESULT SetDescription(const OLECHAR* description) override {
        description_ = CopyText(description);
        return S_OK;
    }
    HRESULT SetHelpFile(const OLECHAR* helpFile) override {
        helpFile_ = CopyText(helpFile);
        return S_OK;
    }
    HRESULT SetHelpContext(uint32_t helpContext) override {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    // Private, so that the object can only end through Release.
    ~TErrorInfo() = default;
    // Starts at 1: that first reference belongs to the caller of CreateErrorInfo.
    std::atomic<uint32_t> count_{1};
    GUID guid_{};
    std::u16string source_, description_, helpFile_;
    uint32_t helpContext_ = 0;
};

// Holds the thread's reference and gives it back when the thread ends.
struct TThreadErrorInfo {
    IErrorInfo* info = nullptr;
    ~TThreadErrorInfo() {
        if (info) info->Release();
    }
};

thread_local TThreadErrorInfo threadErrorInfo;

}  // namespace

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (!info) return E_POINTER;
    // The nothrow form turns a failed allocation into a null result and E_OUTOFMEMORY instead of
    // an exception leaving a C function.
    auto* obj = new (std::nothrow) TErrorInfo();
    *info = obj;
    return obj ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(uint32_t, IErrorInfo* info) {
    // The new reference is taken before the old one is dropped, because both may be the same
    // object and the release could otherwise destroy it. A null info just empties the slot.
    if (info) info->AddRef();
    IErrorInfo* old = threadErrorInfo.info;
    threadErrorInfo.info = info;
    if (old) old->Release();
    return S_OK;
}

// The slot's reference moves to the caller, so no AddRef is needed, and the slot is emptied. A
// second call without a SetErrorInfo between gives null and S_FALSE.
HRESULT GetErrorInfo(uint32_t, IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = threadErrorInfo.info;
    threadErrorInfo.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

}  // extern "C"

}  // namespace sba
