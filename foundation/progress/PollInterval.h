#pragma once
// The sleep schedule of the polling waits: 50 ms, growing by 50 ms every 200 polls up to 500 ms.
#include <cstdint>

namespace sba {

// The pause before the next poll, in milliseconds.
uint32_t NextPollInterval();
// Back to 50 ms (done before each wait).
void ResetPollInterval();

}  // namespace sba
