#pragma once
// The process-wide references that the report processors read the session through. The session
// object created last sets them and clears each one that is still its own when it goes.
#include "ComPtr.h"
#include "ReportGeneratorLib.h"

namespace sba {

class TSba_ChartViewFactory;
class TSba_ResultMgr;
class TSba_SummaryData;

extern TSba_ResultMgr* ResultManagerRef;
extern TSba_ChartViewFactory* ChartViewFactoryRef;
extern TComPtr<IRG_Facade> ReportGeneratorRef;
extern TSba_SummaryData* SummaryDataRef;

}  // namespace sba
