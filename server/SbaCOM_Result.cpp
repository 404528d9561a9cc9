#include "SbaCOM_Result.h"

#include "SbaResult.h"
#include "WideString.h"

namespace sba {

HRESULT TSbaCOM_Result::GetResultName(BSTR* Value) {
    return Guard(ISba_Result::InterfaceID, [&] { *Value = BstrFromUtf8(result_ ? result_->ResultPath : ""); }, Value);
}

HRESULT TSbaCOM_Result::GetResultObject(int32_t* Value) {
    return Guard(ISba_Result::InterfaceID, [&] { *Value = result_ ? result_->GetHandle() : 0; });
}

}  // namespace sba
