#pragma once
// The last link of the smart-analysis chain: owns the statistics engine (fresh parameters) and
// runs the two requests on it.
#include <memory>

#include "Persistent.h"
#include "SbaCorrInfo.h"
#include "SbaStatEngine.h"
#include "SbaValues.h"
#include "StatisticClasses.h"

namespace sba {

class TApplicationRequestHandler;

class TEngineRequestHandler : public TPersistent {
public:
    explicit TEngineRequestHandler(TApplicationRequestHandler* owner);

    // Matrix := the correlation matrix of every series of List.
    void AnalyzeSeries(const TSba_ValuesDataList& list, TSba_CorrMat& matrix);
    // The Trend and Feature ranges of Series against Reference.
    void ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference, TSba_AllSuggests& suggests);

    TApplicationRequestHandler* Owner = nullptr;  // not owned
    std::unique_ptr<TSba_StatEngine> Engine;
};

}  // namespace sba
