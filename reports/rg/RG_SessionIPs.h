#pragma once
// The session processors of caption/value tables (TabStyle "2", two columns, body rows only):
// "ResultFiles" the scenarios, the result paths and the session file; "ScenarioSummary" the
// duration, maximum Vusers, throughput and hits found in the session's evaluated summary report
// (S_FALSE without one); "SchedulerInfo" the calendar start and end of the session's results, the
// first result's scenario duration and load behaviour. A session without results shows one
// result row "N/A".
#include "RG_IPBase.h"

namespace sba {

SBA_RG_CLASS_INTERFACE(IRG_ResultFilesIP, "{E4973B18-A2D5-46CF-B174-583C2F69EADB}")
SBA_RG_CLASS_INTERFACE(IRG_ScenarioSummaryIP, "{F5A84C29-B3E6-47D0-C285-694D307AFBEC}")
SBA_RG_CLASS_INTERFACE(IRG_SchedulerInfoIP, "{06B95D3A-C4F7-48E1-D396-7A5E418B0CFD}")

class TRG_ResultFilesIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "ResultFiles"; }

protected:
    HRESULT Run() override;
};

class TRG_ScenarioSummaryIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "ScenarioSummary"; }

protected:
    HRESULT Run() override;
};

class TRG_SchedulerInfoIP : public TRG_IPBase {
public:
    const char* RegisteredName() const override { return "SchedulerInfo"; }

protected:
    HRESULT Run() override;
};

}  // namespace sba
