#pragma once
// What a client that follows an import is told of its progress. The import's phases report on one
// scale (the load and the bulk import up to 80, the summary from 80 to 95), but the data builder sets
// the reporter back to 0 when the load ends and the catalogue is built, and a cancelled load does so
// too. While an import runs, a client is answered the highest position the import reached, so that its
// progress never goes back; outside an import, the reporter's own last position (-1 without one).
#include <atomic>
#include <cstdint>

namespace sba {

class TImportProgress {
public:
    // Any thread, at any time.
    int32_t Read();

    // From its construction to its end one import runs: nothing is reached yet when it starts.
    class TRun {
    public:
        explicit TRun(TImportProgress& progress);
        ~TRun();
        TRun(const TRun&) = delete;
        TRun& operator=(const TRun&) = delete;

    private:
        TImportProgress& progress_;
    };

private:
    std::atomic<bool> running_{false};
    std::atomic<int32_t> reached_{-1};
};

}  // namespace sba
