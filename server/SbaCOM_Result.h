#pragma once
// TSbaCOM_Result: one result of the session handed to the client. It holds the result (not owned:
// the session data owns it) and names it by its path and its handle.
#include "KestrelCOM_IMP.h"

namespace sba {

class TSba_Result;

class TSbaCOM_Result : public TKestrelAutoObject<ISba_Result> {
public:
    TSbaCOM_Result() : TKestrelAutoObject("TSbaCOM_Result") {}

    void SetResult(TSba_Result* result) { result_ = result; }
    TSba_Result* GetResult() const { return result_; }

    HRESULT GetDatabase(int32_t* Value) override { return NotImplemented("GetDatabase", Value); }
    HRESULT Load(BSTR ResultPath) override { return NotImplemented("Load", ResultPath); }
    // The path the result was imported from; "" without a result.
    HRESULT GetResultName(BSTR* Value) override;
    // The result's handle (THandleKind::Result); 0 without a result.
    HRESULT GetResultObject(int32_t* Value) override;
    HRESULT GetScenarioTime(int32_t* StratTime, int32_t* EndTime, HRESULT* Value) override {
        return NotImplemented("GetScenarioTime", StratTime, EndTime, Value);
    }

private:
    TSba_Result* result_ = nullptr;
};

}  // namespace sba
