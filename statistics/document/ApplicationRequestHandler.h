#pragma once
// The middle link of the smart-analysis chain: passes the document's requests to its engine
// handler unchanged.
#include <memory>

#include "EngineRequestHandler.h"

namespace sba {

class TSmartDoc;

class TApplicationRequestHandler : public TPersistent {
public:
    explicit TApplicationRequestHandler(TSmartDoc* owner);

    void AnalyzeSeries(const TSba_ValuesDataList& list, TSba_CorrMat& matrix);
    void ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference, TSba_AllSuggests& suggests);

    TSmartDoc* Owner = nullptr;  // not owned
    std::unique_ptr<TEngineRequestHandler> EngineHandler;
};

}  // namespace sba
