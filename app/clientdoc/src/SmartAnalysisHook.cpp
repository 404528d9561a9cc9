/*
 * Holds one process-wide function pointer in an atomic, so that threads can set and read it
 * without a data race.
 */
#include "SmartAnalysisHook.h"

#include <atomic>

namespace sba {

namespace {
std::atomic<TSmartAnalysisMatrixFunction> installed{nullptr};
}  // namespace

void SetSmartAnalysisMatrixFunction(TSmartAnalysisMatrixFunction function) { installed = function; }

TSmartAnalysisMatrixFunction SmartAnalysisMatrixFunction() { return installed; }

}  // namespace sba
