#pragma once
// TSbaCOM_Result: one result of the session handed to the client. It holds the result (not owned:
// the session data owns it) and names it by its path and its handle. The result manager takes the
// result away before it goes, so an object the client still holds never reaches a freed result.
#include "AutoObject.h"
#include "KestrelCOM_TLB.h"

namespace sba {

class TSba_Result;

class TSbaCOM_Result : public TAutoImplements<ISba_Result> {
public:
    TSbaCOM_Result() = default;
    ~TSbaCOM_Result() override;

    void SetResult(TSba_Result* result) { result_ = result; }
    TSba_Result* GetResult() const { return result_; }

    // Always 0.
    HRESULT GetDatabase(int32_t* Value) override;
    // No effect.
    HRESULT Load(BSTR ResultPath) override;
    // The path the result was imported from; "" without a result.
    HRESULT GetResultName(BSTR* Value) override;
    // The result's handle (THandleKind::Result); 0 without a result.
    HRESULT GetResultObject(int32_t* Value) override;
    // Leaves the out values and the HRESULT value as the caller set them.
    HRESULT GetScenarioTime(int32_t* StratTime, int32_t* EndTime, HRESULT* Value) override;

private:
    TSba_Result* result_ = nullptr;
};

}  // namespace sba
