// A driver library whose initialisation fails.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int32_t drv_init(const char*) { return -1; }
__attribute__((visibility("default"))) int32_t drv_free(void) { return 0; }
}
