/*
 * Gives the shared session references their storage; all start out null.
 */
#include "ReportProcessorRefs.h"

namespace sba {

TSba_ResultMgr* ResultManagerRef = nullptr;
TSba_ChartViewFactory* ChartViewFactoryRef = nullptr;
TComPtr<IRG_Facade> ReportGeneratorRef;
TSba_SummaryData* SummaryDataRef = nullptr;

}  // namespace sba
