/*
 * Relays both analysis requests to the engine handler it creates and owns, passing the caller's
 * objects on by reference, so results land directly in the caller's matrix or suggestions.
 */
#include "ApplicationRequestHandler.h"

namespace sba {

TApplicationRequestHandler::TApplicationRequestHandler(TSmartDoc* owner)
    : Owner(owner), EngineHandler(std::make_unique<TEngineRequestHandler>(this)) {}

void TApplicationRequestHandler::AnalyzeSeries(const TSba_ValuesDataList& list, TSba_CorrMat& matrix) {
    EngineHandler->AnalyzeSeries(list, matrix);
}

void TApplicationRequestHandler::ScoreRange(const TSba_ValuesData& series, const TSba_ValuesData& reference,
                                            TSba_AllSuggests& suggests) {
    EngineHandler->ScoreRange(series, reference, suggests);
}

}  // namespace sba
