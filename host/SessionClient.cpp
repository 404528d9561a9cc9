#include "SessionClient.h"

#include "InprocServer.h"
#include "SafeCall.h"
#include "WideString.h"

namespace sba {

std::string CallFailure(const std::string& what, HRESULT hr) {
    std::string line = what + ": " + HResultToText(hr);
    const TErrorInfoTexts info = TakeErrorInfoTexts();
    if (info.present && !info.description.empty()) line += " " + info.description;
    return line;
}

bool TSessionClient::Create() {
    HRESULT hr = CreateComObject(kSessionProgID, ISba_KestrelCOMInterface::InterfaceID, Session.PutOutVoid());
    if (FAILED(hr)) {
        Error = CallFailure(std::string("the session object ") + kSessionProgID + " cannot be created", hr);
        if (hr == REGDB_E_CLASSNOTREG) Error += "; run \"sba register\" first";
        return false;
    }
    TComPtr<IDispatch> manager;
    hr = Session->GetSba_ResultManager(manager.PutOut());
    if (SUCCEEDED(hr)) Results = manager.As<ISba_ResultManager>();
    if (FAILED(hr) || !Results) {
        Error = CallFailure("GetSba_ResultManager", FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    manager = nullptr;
    hr = Session->GetSba_ReportManager(manager.PutOut());
    if (SUCCEEDED(hr)) Reports = manager.As<ISba_ReportManager>();
    if (FAILED(hr) || !Reports) {
        Error = CallFailure("GetSba_ReportManager", FAILED(hr) ? hr : E_NOINTERFACE);
        return false;
    }
    return true;
}

template <class F>
bool TSessionClient::TextCall(const char* what, F&& call, std::string& answer) {
    WideString text;
    const HRESULT hr = call(text.PutOut());
    if (FAILED(hr)) {
        Error = CallFailure(what, hr);
        return false;
    }
    answer = text.ToUtf8();
    return true;
}

bool TSessionClient::NewSession(const std::string& folder, std::string& answer) {
    return TextCall("NewSession", [&](BSTR* t) { return Session->NewSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::OpenSession(const std::string& folder, std::string& answer) {
    return TextCall("OpenSession", [&](BSTR* t) { return Session->OpenSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::SaveSession(const std::string& folder, std::string& answer) {
    return TextCall("SaveSession", [&](BSTR* t) { return Session->SaveSession(WideString(folder).Get(), t); }, answer);
}

bool TSessionClient::CheckVersion(const std::string& sessionPath, int32_t& answer) {
    const HRESULT hr = Session->CheckVersion(WideString(sessionPath).Get(), &answer);
    if (FAILED(hr)) Error = CallFailure("CheckVersion", hr);
    return SUCCEEDED(hr);
}

}  // namespace sba
