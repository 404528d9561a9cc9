/*
 * Keeps reported progress from going back while an import runs, by raising a shared maximum with
 * each read.
 */
#include "ImportProgress.h"

#include "UIProgress.h"

namespace sba {

int32_t TImportProgress::Read() {
    const int32_t position = LastProgress.load();
    if (!running_) return position;
    int32_t reached = reached_.load();
    // A failed exchange reloads reached, so a higher mark set by another thread survives.
    while (position > reached && !reached_.compare_exchange_weak(reached, position)) {
    }
    return position > reached ? position : reached;
}

TImportProgress::TRun::TRun(TImportProgress& progress) : progress_(progress) {
    progress_.reached_ = -1;
    progress_.running_ = true;
}

TImportProgress::TRun::~TRun() { progress_.running_ = false; }

}  // namespace sba
