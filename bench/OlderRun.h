#pragma once
// The generated older-generation run of the import benchmarks: 10 vusers in 2 groups on 2 hosts,
// 5 transaction names, `samples` transactions in all over `duration` seconds, nothing else.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GenRun.h"

namespace sba::bench {

inline constexpr int OlderRunUsers = 10;

inline std::filesystem::path GenerateOlderRun(const std::filesystem::path& folder, int64_t samples, int duration) {
    std::filesystem::remove_all(folder);
    const std::vector<std::string> knobs = {
        "generation=6", "seed=11", "groups=2", "vusers=" + std::to_string(OlderRunUsers / 2), "hosts=2",
        "duration=" + std::to_string(duration), "transactions=5", "iterations=" + std::to_string(samples / OlderRunUsers),
        "rendezvous=0", "monitors=0", "network=0", "timeouts=0", "wan=0", "pauses=0", "vuser_web=0",
        "vuser_datapoints=0", "monitor_samples=0", "sum_graphs=0"};
    gen::GenerateRun(gen::KnobsFromArgs(knobs), folder.string());
    return folder;
}

// The bin folder of the build: the one the benchmark runs from.
inline std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

}  // namespace sba::bench
