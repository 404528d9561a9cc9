#pragma once
// The process-wide road to the smart-analysis document for code that the statistics library sits
// above: the statistics side installs the function that computes a graph's correlation matrix
// and, when LittleData is given, the names of the measurements with little data. Nil while none
// is installed.
#include "SbaCorrInfo.h"

namespace sba {

class TSba_ChartData;
class TStringList;

using TSmartAnalysisMatrixFunction = void (*)(TSba_ChartData& chartData, TStringList* littleData, TSba_CorrMat& matrix);

void SetSmartAnalysisMatrixFunction(TSmartAnalysisMatrixFunction function);
TSmartAnalysisMatrixFunction SmartAnalysisMatrixFunction();

}  // namespace sba
