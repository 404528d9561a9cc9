/*
 * Answers a client's questions about one session result through a pointer that may be null. The
 * name and handle getters test result_ on each call, so an object whose result was taken away
 * still answers, with an empty name and handle 0. A null out pointer is skipped.
 */
#include "SbaCOM_Result.h"

#include "SbaResult.h"
#include "SettingsLog.h"
#include "WideString.h"

namespace sba {

TSbaCOM_Result::~TSbaCOM_Result() {
    WriteLogLine("TSbaCOM_Result.Destroy - begin", 3);
    result_ = nullptr;
    WriteLogLine("TSbaCOM_Result.Destroy - end", 3);
}

HRESULT TSbaCOM_Result::GetDatabase(int32_t* Value) {
    return Guard(ISba_Result::InterfaceID, [&] {
        if (Value) *Value = 0;
    });
}

HRESULT TSbaCOM_Result::Load(BSTR) {
    return Guard(ISba_Result::InterfaceID, [] {});
}

HRESULT TSbaCOM_Result::GetResultName(BSTR* Value) {
    return Guard(ISba_Result::InterfaceID, [&] {
        if (Value) *Value = BstrFromUtf8(result_ ? result_->ResultPath : "");
    }, Value);
}

HRESULT TSbaCOM_Result::GetResultObject(int32_t* Value) {
    return Guard(ISba_Result::InterfaceID, [&] {
        if (Value) *Value = result_ ? result_->GetHandle() : 0;
    });
}

HRESULT TSbaCOM_Result::GetScenarioTime(int32_t*, int32_t*, HRESULT*) {
    return Guard(ISba_Result::InterfaceID, [] {});
}

}  // namespace sba
