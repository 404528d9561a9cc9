#pragma once
// The smart-analysis document of a graph: the correlation matrix of every series of its chart
// data, and the suggested time ranges of one measurement.
#include "SbaCorrInfo.h"
#include "SmartDocument.h"
#include "StringList.h"

namespace sba {

class TSba_ChartData;

class TSmartAnalysisDoc : public TSmartDoc {
public:
    // Matrix := one row and column per series of every series info, in order. Gantt series take
    // part with R 0 against everything, themselves included. LittleData (when given) receives the
    // names of the other series with fewer than 15 points.
    void GetCorrelationMatrix(TSba_ChartData& chartData, TStringList* littleData);
    void ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference, TSba_AllSuggests& suggests);

    TSba_CorrMat Matrix;
};

// Installs the document as the chart data's road to the correlation matrix.
void InstallSmartAnalysis();

}  // namespace sba
