// A bridge library for the tests: SBSendMessage appends its four arguments as one line
// "transaction|group|start|end" to the file that SBA_TEST_BRIDGE_LOG names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void SBSendMessage(const char* transaction, const char* group,
                                                                     int32_t start, int32_t end) {
    const char* log = std::getenv("SBA_TEST_BRIDGE_LOG");
    if (!log) return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s|%s|%d|%d\n", transaction, group, static_cast<int>(start), static_cast<int>(end));
        std::fclose(f);
    }
}
