#pragma once
// TSbaCOM_ResultManager: the automation face of the session's results. It owns the session data
// with its data builder and import thread, adds results by importing a result folder (the client
// is served inside the import's wait loop, so it may poll the progress and cancel meanwhile) and
// deletes them. Each result reaches the client as a TSbaCOM_Result.
#include <memory>
#include <string>
#include <vector>

#include "AutoObject.h"
#include "ImportOutcome.h"
#include "ImportProgress.h"
#include "KestrelCOM_TLB.h"
#include "SbaCOM_Result.h"

namespace sba {

class TSba_KestrelCOMInterface;
class TSba_Result;
class TSba_ResultMgr;

class TSbaCOM_ResultManager
    : public TAutoImplements<ISba_ResultManager, TComImplements<TAutoObject, ISba_ImportOutcome>> {
public:
    TSbaCOM_ResultManager();
    ~TSbaCOM_ResultManager() override;
    void Initialize() override;

    TSba_ResultMgr* GetResultMgr() const { return resultMgr_.get(); }
    // The session object that made this manager (not counted; nil for one made on its own).
    TSba_KestrelCOMInterface* SessionObject = nullptr;

    const std::vector<TComPtr<TSbaCOM_Result>>& ResultObjects() const { return results_; }
    // A new result object holding Result, appended to the list.
    TSbaCOM_Result* AppendResult(TSba_Result* result);
    // Detaches and releases every result object; the results themselves stay.
    void ReleaseResultObjects();

    HRESULT AddSba_Result(BSTR ResultPath, IDispatch** Value) override;
    HRESULT GetSba_ResultCount(int32_t* Param1) override;
    HRESULT GetSba_Result(int32_t index, IDispatch** Value) override;
    HRESULT DeleteSba_Result(int32_t index) override;
    HRESULT GetAnalysisProgress(int32_t* iProgress) override;
    HRESULT CancelDataImport() override;
    HRESULT GetLastImportFailure(BSTR* Value) override;
    HRESULT GetLastImportErrorLog(BSTR* Value) override;

private:
    TSbaCOM_Result& ResultAt(int32_t index) const;

    std::vector<TComPtr<TSbaCOM_Result>> results_;
    std::unique_ptr<TSba_ResultMgr> resultMgr_;
    // What GetAnalysisProgress answers: one import's progress never goes back.
    TImportProgress importProgress_;
    std::string lastImportFailure_;
    std::string lastImportErrorLog_;
    bool initialized_ = false;
};

}  // namespace sba
