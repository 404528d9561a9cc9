// Event-file read rate: a generated file read through the three reader libraries into counting
// callbacks, against a plain buffered read of the same bytes (read() in 1 MiB blocks, every byte
// summed), in one run.
//   sba_bench_eve_read <work folder> [records]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchHelp.h"
#include "DynLib.h"
#include "EveReaderAbi.h"
#include "EveWriter.h"

namespace {

// Records delivered, by kind. The index is the callback's position in the SetAnaLoadCBs call, so
// 2, 3 and 5, whose callbacks are null, stay zero.
uint64_t counts[7];

// The comma expression counts the record and then answers 1, whatever the count is. The callbacks
// do nothing more, so the time measured is almost wholly the reader's.
int32_t OnDataPoint(double, const char*, double, int32_t, const char*) { return ++counts[0], 1; }
int32_t OnTransaction(double, double, const char*, int64_t, int64_t, double, double, int32_t, int32_t, const char*,
                      int16_t) {
    return ++counts[1], 1;
}
int32_t OnError(const char*, int32_t, int64_t, double, int32_t, const char*, int32_t, int32_t, const char*, int32_t,
                int32_t) {
    return ++counts[4], 1;
}
// The long parameter list has to match the reader's callback type exactly, as the library calls it
// through a plain function pointer.
int32_t OnWeb(double, double, const char*, int64_t, int64_t, double, double, int32_t, const char*, double, double,
              double, double, double, double, double, double, double, double, double, int16_t, const char*, int32_t,
              int32_t, int32_t, int32_t, int32_t, int32_t, const char*, int32_t) {
    return ++counts[6], 1;
}

// Takes the steady clock, so a change of the system time during a round can't bend the result.
double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_eve_read <work folder> [records]\n";

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::string work = argv[1];
    const long records = argc > 2 ? std::atol(argv[2]) : 1000000;
    std::filesystem::create_directories(work);
    const std::string path = work + "/bench.eve";

    // A mix like a run's: data points, transactions, page breakdowns, a few errors.
    sba::eve::TEveWriter w;
    if (!w.Open(path, {})) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    const double components[11] = {0.01, 0.02, 0.3, 0.04, 0, 0.2, 5120, 0.31, 0, 0, 0.05};
    const int32_t ints[6] = {200, 0, 0, 0, 0, 167772161};
    // Each i writes exactly one record, which lets the delivered count be checked against records.
    // Of 1000000 records, 400000 are data points, 300000 transactions, 200000 page breakdowns and
    // 100000 errors.
    for (long i = 0; i < records; ++i) {
        // Advances by 0.01 per record, so data points and errors are written in time order, while
        // transactions and breakdowns start a little before t.
        const double t = 1.7e9 + i * 0.01;
        switch (i % 10) {
            case 0: case 1: case 2: case 3:
                w.DataPoint(t, "HTTP_200", 1.0, static_cast<int32_t>(i % 500), "group_one");
                break;
            case 4: case 5: case 6:
                w.Transaction(t - 1.5, t, "login_transaction", i, 0, 0.5, 0.01, 0, static_cast<int32_t>(i % 500),
                              "group_one", 1);
                break;
            case 7: case 8:
                w.WebBreakdown(t - 0.5, t, "http://server.example/app/page.html", i, i - 1, 0, 0.01,
                               static_cast<int32_t>(i % 500), "group_one", components, 1, "text/html", ints, nullptr,
                               0);
                break;
            default:
                w.ErrorRecord("Error -27796: connection refused", 27796, i - 2, t, 42, "Action", 3,
                              static_cast<int32_t>(i % 500), "group_one");
        }
    }
    // Close has to succeed before the size is taken, so that the byte count is that of the
    // finished file.
    if (!w.Close()) {
        std::fprintf(stderr, "%s\n", w.Error().c_str());
        return 1;
    }
    const uint64_t bytes = std::filesystem::file_size(path);

    // Reference: the plain buffered read, best of three (the first also warms the page cache).
    std::vector<unsigned char> block(1u << 20);
    // Higher than any real time, so the first counted round replaces it.
    double plainBest = 1e30;
    uint64_t sum = 0;
    // Four rounds for a best of three: round 0 only fills the page cache and is left out by the
    // test on round below.
    for (int round = 0; round < 4; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t n;
        // Set back in each round, so the sum printed at the end is that of one pass. Printing it
        // also keeps the compiler from dropping the summing loop.
        sum = 0;
        while ((n = ::read(fd, block.data(), block.size())) > 0)
            for (ssize_t i = 0; i < n; ++i) sum += block[static_cast<size_t>(i)];
        ::close(fd);
        if (round > 0) plainBest = std::min(plainBest, Seconds(start));
    }

    // The three libraries from this program's folder.
    const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    sba::TDynLib driver, trans, ana;
    if (!driver.Load(bin + "libdriver.so") || !trans.Load(bin + "libtrans_server.so") ||
        !ana.Load(bin + "libana_ext.so")) {
        std::fprintf(stderr, "reader libraries missing in %s\n", bin.c_str());
        return 1;
    }
    driver.Proc<Tdrv_init>("drv_init")("-out \"/tmp\"");
    // Registered once for all three rounds. The null places belong to kinds that the generated
    // file does not contain.
    ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs")(OnDataPoint, OnTransaction, nullptr, nullptr, OnError, nullptr, OnWeb,
                                              nullptr, nullptr);
    auto openEx = trans.Proc<TOpenEveFileEx>("OpenEveFileEx");
    auto next = trans.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
    auto close = trans.Proc<TCloseEveFile>("CloseEveFile");
    double readerBest = 1e30;
    uint64_t delivered = 0;
    for (int round = 0; round < 3; ++round) {
        // Cleared before the clock starts; without it the total after three rounds would be three
        // times the records.
        for (uint64_t& c : counts) c = 0;
        const auto start = std::chrono::steady_clock::now();
        int64_t amount = 0;
        if (openEx(path.c_str(), &amount) != 0) {
            std::fprintf(stderr, "open failed\n");
            return 1;
        }
        // The answer of next steers the loop: 0 to 99 means go on, 100 means the end was reached,
        // and a negative value stops it as a failure.
        int32_t p = 0;
        while (p >= 0 && p < 100) p = next();
        // Open, reading and close all lie inside the timing, as they do for the plain read.
        close();
        readerBest = std::min(readerBest, Seconds(start));
        if (p != 100) {
            std::fprintf(stderr, "read failed: %d\n", p);
            return 1;
        }
        delivered = 0;
        for (uint64_t c : counts) delivered += c;
    }
    // A rate counts only if each record written came back through a callback. The total is that of
    // the last round.
    if (delivered != static_cast<uint64_t>(records)) {
        std::fprintf(stderr, "delivered %llu of %ld records\n", static_cast<unsigned long long>(delivered), records);
        return 1;
    }
    const double mb = static_cast<double>(bytes) / 1048576.0;
    // Both rates divide the same size, so their ratio is plain time over reader time: 0.1 s
    // against 0.4 s gives 0.25, just at the goal.
    const double plainRate = mb / plainBest, readerRate = mb / readerBest;
    std::printf("file: %ld records, %.1f MiB (byte sum %llu)\n", records, mb, static_cast<unsigned long long>(sum));
    std::printf("reader libraries:   %.0f MiB/s (%.0f records/s)\n", readerRate, records / readerBest);
    std::printf("plain read (ref.):  %.0f MiB/s\n", plainRate);
    std::printf("ratio %.2f (goal >= 0.25)\n", readerRate / plainRate);
    // Reached only after a complete run; the error returns above leave the generated file in the
    // work folder.
    std::filesystem::remove(path);
    return 0;
}
