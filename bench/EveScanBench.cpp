// The token reader over a generated token file (event records in the mix of the event files),
// against a plain buffered read of the same bytes (read() in 1 MiB blocks, every byte summed).
//   sba_bench_evescan <work folder> [tokens] [repeats]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "GenTokenFile.h"
#include "SbaLogFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The reference: every byte of the file read in 1 MiB blocks and summed.
uint64_t PlainRead(const std::string& path) {
    // A file that cannot be opened ends the whole process, so a returned sum comes from a file
    // that was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<unsigned char> block(1u << 20);
    uint64_t sum = 0;
    for (;;) {
        // A read may return fewer bytes than the block holds, so the sum below covers only the
        // bytes of this call, not the older contents behind them.
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) sum += block[static_cast<size_t>(i)];
    }
    ::close(fd);
    // The sum is handed back through Best and printed by main, which keeps the compiler from
    // dropping the summing loop.
    return sum;
}

// Reopens the file on each call with the same analyzer, so the cost of opening is part of the
// measured time.
uint64_t GetTokens(sba::TSba_LexAnalyzer& lex, const std::string& path) {
    if (lex.OpenFile(path) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    char text[2048];
    int type = 0, iv = 0;
    double dv = 0;
    uint64_t tokens = 0;
    auto get = lex.GetTokenProc();
    // Stops at the end-of-file token or at the first nonzero return; neither is counted.
    while (get(&type, text, sba::EveTextCapacity, &dv, &iv) == 0 && type != sba::ttEndOfFile) {
        ++tokens;
    }
    // Adds the low bit of the last iv, so the result can be one above the token count. The printed
    // rates use the generator's count instead.
    return tokens + static_cast<uint64_t>(iv & 1);
}

// Counts only the calls of ReadEvent that return true; main compares this count with the records
// written.
uint64_t ReadEvents(sba::TSba_LogFile& log, const std::string& path) {
    log.Open(path);
    uint64_t events = 0;
    while (!log.Eof())
        if (log.ReadEvent(sba::ekAny)) ++events;
    return events;
}

template <class F>
double Best(int repeats, F run, uint64_t& result) {
    // Starts above any real time, so the first run replaces it. The fastest run counts, as it was
    // disturbed least, while result holds the value of the last run.
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = Clock::now();
        result = run();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    return best;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_evescan <work folder> [tokens] [repeats]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const uint64_t tokens = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench_tokens.eve").string();
    const auto counts = sba::gen::WriteTokenFile(path, tokens, 1);
    // Megabytes here are 10^6 bytes, although the blocks of the reference are 1 MiB.
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    uint64_t expectedRecords = 0;
    // The records of all kinds together are what ReadEvents must find with ekAny.
    for (const auto& [kind, n] : counts.records) expectedRecords += n;

    sba::TSba_LexAnalyzer lex;
    sba::TSba_LogFile log;
    uint64_t sum = 0, got = 0, events = 0;
    PlainRead(path);  // the file in the page cache for every run
    const double plain = Best(repeats, [&] { return PlainRead(path); }, sum);
    const double scan = Best(repeats, [&] { return GetTokens(lex, path); }, got);
    const double read = Best(repeats, [&] { return ReadEvents(log, path); }, events);
    std::filesystem::remove(path);

    std::printf("token file: %llu tokens, %.1f MB, %llu records (byte sum %llu)\n",
                static_cast<unsigned long long>(counts.tokens), mb, static_cast<unsigned long long>(expectedRecords),
                static_cast<unsigned long long>(sum));
    std::printf("reference  plain read() in 1 MiB blocks, bytes summed: %8.1f MB/s (%.3f s)\n", mb / plain, plain);
    // The ratio is plain time over scan time: 0.1 s against 0.4 s gives 0.25, so the goal allows
    // four times the plain read.
    std::printf("eve_gettoken:                                         %8.1f MB/s (%.3f s, %.1f M tokens/s)  ratio %.2f  goal >= 0.25\n",
                mb / scan, scan, static_cast<double>(counts.tokens) / scan / 1e6, plain / scan);
    std::printf("TSba_LogFile.ReadEvent:                               %8.1f MB/s (%.3f s, %.1f M events/s)  ratio %.2f  goal >= 0.10\n",
                mb / read, read, static_cast<double>(events) / read / 1e6, plain / read);
    // Only a wrong event count makes the exit code 1; the goals are printed but not enforced.
    bool ok = events == expectedRecords;
    if (!ok) std::fprintf(stderr, "ReadEvent gave %llu events, expected %llu\n", static_cast<unsigned long long>(events),
                          static_cast<unsigned long long>(expectedRecords));
    return ok ? 0 : 1;
}
