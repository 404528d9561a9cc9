// Another thread of the client follows an import's progress and cancels it; its calls are served
// inside the import's wait loop on the session object's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Apartment.h"
#include "SbaCOM_ResultManager.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

struct TWatch {
    std::vector<int32_t> seen;
    std::vector<HRESULT> failures;
    std::chrono::steady_clock::duration cancelTook{};
};

// Polls until stopped; with CancelAt >= 0 cancels once a value of at least CancelAt was seen.
void Poll(ISba_ResultManager* manager, const std::atomic<bool>& stop, int32_t cancelAt, TWatch& watch) {
    bool cancelled = false;
    while (!stop) {
        int32_t p = -2;
        const HRESULT hr = manager->GetAnalysisProgress(&p);
        if (FAILED(hr)) watch.failures.push_back(hr);
        else if (p >= 0 && (watch.seen.empty() || watch.seen.back() != p)) watch.seen.push_back(p);
        if (!cancelled && cancelAt >= 0 && p >= cancelAt) {
            const auto start = std::chrono::steady_clock::now();
            if (FAILED(manager->CancelDataImport())) watch.failures.push_back(E_FAIL);
            watch.cancelTook = std::chrono::steady_clock::now() - start;
            cancelled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TComPtr<IDispatch> ImportWatched(TSba_KestrelCOMInterface& s, int32_t cancelAt, TWatch& watch) {
    TSbaCOM_ResultManager* manager = s.ResultManager();
    std::atomic<bool> stop{false}, finished{false};
    std::thread watcher([&] {
        Poll(manager, stop, cancelAt, watch);
        finished = true;
    });
    TComPtr<IDispatch> result;
    const HRESULT hr = manager->AddSba_Result(WideString(SessionObjectSetting().ResultFile).Get(), result.PutOut());
    stop = true;
    // The watcher's last call may wait for this thread: serve the queue until the watcher is done.
    while (!finished) {
        ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watcher.join();
    EXPECT_EQ(hr, S_OK);
    return result;
}

TEST(ImportProgress, ASecondThreadSeesRisingProgressAndCancelsTheImport) {
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(SessionObjectSetting().Folder("watched")).Get(), t); }),
              "");
    TWatch watch;
    TComPtr<IDispatch> result = ImportWatched(*s, -1, watch);
    ASSERT_TRUE(result) << SessionObjectSetting().Log();
    EXPECT_TRUE(watch.failures.empty());
    ASSERT_FALSE(watch.seen.empty()) << "the watcher was served during the import";
    // The load rises, is reset to 0 when it ends, and the session's summary rises again from there.
    for (size_t i = 0; i < watch.seen.size(); ++i) {
        EXPECT_GE(watch.seen[i], 0);
        EXPECT_LE(watch.seen[i], 100);
        if (i > 0 && watch.seen[i] != 0) {
            EXPECT_GT(watch.seen[i], watch.seen[i - 1]);
        }
    }
    EXPECT_GT(*std::max_element(watch.seen.begin(), watch.seen.end()), 0);
    int32_t after = 0;
    ASSERT_EQ(s->ResultManager()->GetAnalysisProgress(&after), S_OK);
    EXPECT_EQ(after, -1);

    TWatch cancelling;
    TComPtr<IDispatch> none = ImportWatched(*s, 0, cancelling);
    EXPECT_FALSE(none);
    EXPECT_TRUE(cancelling.failures.empty());
    EXPECT_LT(cancelling.cancelTook, std::chrono::seconds(10)) << "the cancel only asks";
    EXPECT_NE(SessionObjectSetting().Log().find("AddSba_Result Analysis of result directory " +
                                                SessionObjectSetting().ResultFile + " aborted by user"),
              std::string::npos)
        << SessionObjectSetting().Log();
    int32_t count = 0;
    ASSERT_EQ(s->ResultManager()->GetSba_ResultCount(&count), S_OK);
    EXPECT_EQ(count, 1) << "the first import stands";
}

TEST(ImportProgress, ProgressAndCancelAreAnsweredWhileTheSessionObjectsThreadServesNothing) {
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    TSbaCOM_ResultManager* manager = s->ResultManager();
    // This thread waits without serving its queue, as it does in a database call of a server that
    // stopped answering.
    std::atomic<bool> answered{false};
    HRESULT progressHr = E_FAIL, cancelHr = E_FAIL;
    int32_t progress = -2;
    std::thread watcher([&] {
        progressHr = manager->GetAnalysisProgress(&progress);
        cancelHr = manager->CancelDataImport();
        answered = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool inTime = answered;
    // A hung watcher is served now, so that the test ends.
    while (!answered) ProcessMessages();
    watcher.join();
    EXPECT_TRUE(inTime);
    EXPECT_EQ(progressHr, S_OK);
    EXPECT_EQ(progress, -1);
    EXPECT_EQ(cancelHr, S_OK);
}

}  // namespace
}  // namespace sba
