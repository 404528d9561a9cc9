// The dialog fix for double-byte systems. Dialogs are never drawn by this engine, so the fix has
// nothing to overwrite; it counts its calls so that a caller can see it ran.
#include <atomic>

namespace {
std::atomic<int> overwriteCalls{0};
}

extern "C" {

__attribute__((visibility("default"))) void OverwriteCreateDialogIndirect(void) { ++overwriteCalls; }

// Number of OverwriteCreateDialogIndirect calls since the library was loaded.
__attribute__((visibility("default"))) int qnv_overwrite_count(void) { return overwriteCalls.load(); }

}  // extern "C"
