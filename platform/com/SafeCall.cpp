/*
 * Carries errors across the interface boundary in both directions. On the called side
 * HandleSafeCallException turns the exception in flight into an HRESULT and leaves its texts as
 * the thread's error info; on the calling side SafeCallCheck takes those texts and raises
 * EOleException. OleErrorText supplies the wording when no description came along. Reading the
 * error info empties it, so SafeCallCheck must run on the thread that made the call, before
 * anything else takes or replaces it.
 */
#include "SafeCall.h"

#include <cstdio>

#include "ComPtr.h"
#include "Utf16.h"
#include "WideString.h"

namespace sba {

std::string OleErrorText(HRESULT hr) {
    switch (hr) {
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "Interface not supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_FAIL: return "Unspecified error";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation";
    case E_INVALIDARG: return "The parameter is incorrect";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_DLLNOTFOUND: return "DLL for class not found";
    case RPC_E_WRONG_THREAD: return "The application called an interface that was marshalled for a different thread";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_MEMBERNOTFOUND: return "Member not found";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_OVERFLOW: return "Out of present range";
    case DISP_E_BADINDEX: return "Invalid index";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
    case DISP_E_EXCEPTION: return "Exception occurred";
    case DISP_E_NONAMEDARGS: return "Does not support named arguments";
    case DISP_E_BADVARTYPE: return "Bad variable type";
    default: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "OLE error %08X", static_cast<unsigned>(static_cast<uint32_t>(hr)));
        return buf;
    }
    }
}

void OleCheck(HRESULT hr) {
    if (FAILED(hr)) throw EOleSysError(OleErrorText(hr), hr);
}

void SetErrorInfoTexts(const std::string& description, const std::string& source, const IID& iid) {
    TComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.PutOut()))) return;
    std::u16string d = Utf8ToUtf16(description);
    std::u16string s = Utf8ToUtf16(source);
    create->SetDescription(d.c_str());
    create->SetSource(s.c_str());
    create->SetGUID(iid);
    // The object is filled through ICreateErrorInfo, but the thread's slot takes it as IErrorInfo.
    TComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    SetErrorInfo(0, info.Get());
}

TErrorInfoTexts TakeErrorInfoTexts() {
    TErrorInfoTexts texts;
    IErrorInfo* raw = nullptr;
    // S_FALSE (no error info) is a success code, so the test is against S_OK, not FAILED.
    if (GetErrorInfo(0, &raw) != S_OK || !raw) return texts;
    TComPtr<IErrorInfo> info = TComPtr<IErrorInfo>::Adopt(raw);
    texts.present = true;
    WideString d, s;
    info->GetDescription(d.PutOut());
    info->GetSource(s.PutOut());
    info->GetGUID(&texts.guid);
    texts.description = d.ToUtf8();
    texts.source = s.ToUtf8();
    return texts;
}

void SafeCallCheck(HRESULT hr) {
    if (!FAILED(hr)) return;
    TErrorInfoTexts texts = TakeErrorInfoTexts();
    // An empty description falls back to OleErrorText, yet the source is still passed on.
    if (texts.present && !texts.description.empty()) throw EOleException(texts.description, hr, texts.source);
    throw EOleException(OleErrorText(hr), hr, texts.source);
}

HRESULT HandleSafeCallException(std::string_view progId, const IID& iid) noexcept {
    HRESULT hr = E_UNEXPECTED;
    std::string message;
    try {
        try {
            // Rethrows the current exception so the handlers below can sort it by type; outside a
            // catch block this would terminate the process. EOleSysError comes first because the
            // Exception handler would catch it as well.
            throw;
        } catch (const EOleSysError& e) {
            // A success code inside the exception is ignored, so the result stays E_UNEXPECTED and
            // is a failure in every case. hr is set before the message is copied, so it survives
            // if that copy runs out of memory.
            if (FAILED(e.ErrorCode())) hr = e.ErrorCode();
            message = e.Message();
        } catch (const Exception& e) {
            message = e.Message();
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "Unknown exception";
        }
        SetErrorInfoTexts(message, std::string(progId), iid);
    } catch (...) {
        // No memory for the texts: the code alone goes back.
    }
    return hr;
}

}  // namespace sba
