#pragma once
// "--help" or "-h" as a benchmark's first argument: its usage on stdout, and nothing run.
#include <cstdio>
#include <string_view>

namespace sba::bench {

inline bool AnswersHelp(int argc, char** argv, const char* usage) {
    if (argc < 2 || (std::string_view(argv[1]) != "--help" && std::string_view(argv[1]) != "-h")) return false;
    std::fputs(usage, stdout);
    return true;
}

}  // namespace sba::bench
