// The reader's initialisation library. drv_init takes the engine's command line and keeps it (read
// back by tests through drv_last_init_line); this reader needs nothing from it.
#include <cstdint>
#include <string>

namespace {
std::string lastInitLine;
}

extern "C" {

__attribute__((visibility("default"))) int32_t drv_init(const char* commandLine) {
    lastInitLine = commandLine ? commandLine : "";
    return 0;
}

// Looked up by the engine and never called.
__attribute__((visibility("default"))) int32_t drv_free(void) { return 0; }

__attribute__((visibility("default"))) const char* drv_last_init_line(void) { return lastInitLine.c_str(); }
}
