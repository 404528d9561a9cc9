/*
 * Ends the request chain: each handler builds its own statistics engine when constructed, and both
 * requests run on that engine, which fills the caller's output object.
 */
#include "EngineRequestHandler.h"

namespace sba {

TEngineRequestHandler::TEngineRequestHandler(TApplicationRequestHandler* owner)
    : Owner(owner), Engine(std::make_unique<TSba_StatEngine>()) {}

void TEngineRequestHandler::AnalyzeSeries(const TSba_ValuesDataList& list, TSba_CorrMat& matrix) {
    Engine->CorrelateAll(list, matrix);
}

void TEngineRequestHandler::ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference,
                                       TSba_AllSuggests& suggests) {
    Engine->SuggestSegments(series, reference, suggests);
}

}  // namespace sba
