#pragma once
// A program run as a child process with its output captured, its wall time and its own peak
// resident memory, the peak size of a watched folder and when a watched file was written.
//
// The peak memory is the child's own: a forked copy of the benchmark counts the benchmark's pages
// until it calls exec, and Linux carries that copy's peak into the program's rusage and VmHWM. So
// the benchmark re-runs itself, freshly started and small, as a spawner that starts the program and
// reports the program's ru_maxrss (as /usr/bin/time does); a benchmark using RunProcess calls
// ServeSpawnRequest first thing in main.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "PairedRounds.h"
#include "SysUtils.h"

namespace sba::bench {

inline constexpr const char* SpawnFlag = "--sba-bench-spawn";

// The bytes of the regular files under a folder; a file that vanishes during the walk counts nothing.
inline uint64_t FolderBytes(const std::filesystem::path& folder) {
    uint64_t n = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2) || e2) continue;
        const uintmax_t size = std::filesystem::file_size(it->path(), e2);
        if (!e2) n += size;
    }
    return n;
}

// The modification time of a file; min() when there is none.
inline std::filesystem::file_time_type WriteTime(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_time_type t = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type::min() : t;
}

// In the spawner (argv: self SpawnFlag <peak file> program args...): runs the program, writes its
// peak resident kB into the peak file and answers true with the program's exit status in rc.
inline bool ServeSpawnRequest(int argc, char** argv, int& rc) {
    if (argc < 4 || std::strcmp(argv[1], SpawnFlag) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        rc = 126;
        return true;
    }
    if (child == 0) {
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (std::FILE* f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "%ld\n", usage.ru_maxrss);
        std::fclose(f);
    }
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return true;
}

struct TProcessResult {
    int Status = -1;
    double Seconds = 0;
    long PeakKb = 0;  // the program's own peak resident size
    std::string Output;
    // The most bytes the watched folder held while the child ran (looked at every 10 ms).
    uint64_t PeakFolderBytes = 0;
    // Seconds from the start until the watched file was written (created or changed), -1 if it was not.
    double Written = -1;
};

// Runs argv[0] with its arguments through the spawner; OnOutput sees the output captured so far
// after each read, with the time since the start.
template <typename OnOutput>
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& watched,
                          const std::filesystem::path& watchedFile, OnOutput&& onOutput) {
    const auto fileBefore = watchedFile.empty() ? std::filesystem::file_time_type::min() : WriteTime(watchedFile);
    char peakName[] = "/tmp/sba_bench_peak.XXXXXX";
    const int peakFd = ::mkstemp(peakName);
    if (peakFd < 0) throw sba::Exception("mkstemp failed");
    ::close(peakFd);
    std::vector<std::string> spawn = {"/proc/self/exe", SpawnFlag, peakName};
    spawn.insert(spawn.end(), argv.begin(), argv.end());
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw sba::Exception("pipe failed");
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw sba::Exception("fork failed");
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : spawn) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    TProcessResult r;
    char buf[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 10);
        if (!watched.empty()) r.PeakFolderBytes = std::max(r.PeakFolderBytes, FolderBytes(watched));
        if (!watchedFile.empty() && r.Written < 0 && WriteTime(watchedFile) != fileBefore)
            r.Written = Seconds(t0, Clock::now());
        if (ready == 0) continue;
        if (ready < 0 && errno == EINTR) continue;
        const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
        if (got <= 0) break;
        const size_t from = r.Output.size();
        r.Output.append(buf, static_cast<size_t>(got));
        onOutput(r, from, Seconds(t0, Clock::now()));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.Seconds = Seconds(t0, Clock::now());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream peak(peakName);
    peak >> r.PeakKb;
    std::remove(peakName);
    return r;
}

inline TProcessResult RunProcess(const std::vector<std::string>& argv,
                                 const std::filesystem::path& watched = std::filesystem::path(),
                                 const std::filesystem::path& watchedFile = std::filesystem::path()) {
    return RunProcess(argv, watched, watchedFile, [](TProcessResult&, size_t, double) {});
}

}  // namespace sba::bench
