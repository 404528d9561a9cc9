/*
 * Hands out a growing poll pause from one counter shared by all threads, so a reset by one wait
 * also restarts the others.
 */
#include "PollInterval.h"

#include <mutex>

namespace sba {

namespace {
std::mutex pollMutex;
int32_t pollInterval = 50;
int32_t pollCounter = 1;
}  // namespace

uint32_t NextPollInterval() {
    std::lock_guard lock(pollMutex);
    if (pollInterval < 500) {
        // The counter starts at 1, so the 200th call after a reset is the first to return 100.
        if (pollCounter % 200 == 0) {
            pollInterval += 50;
            pollCounter = 1;
        }
        ++pollCounter;
    }
    return static_cast<uint32_t>(pollInterval);
}

void ResetPollInterval() {
    std::lock_guard lock(pollMutex);
    pollInterval = 50;
    pollCounter = 1;
}

}  // namespace sba
