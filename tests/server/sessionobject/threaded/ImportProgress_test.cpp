// Another thread of the client follows an import's progress and cancels it; its calls are served
// inside the import's wait loop on the session object's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Apartment.h"
#include "GenRun.h"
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

TComPtr<IDispatch> ImportWatched(TSba_KestrelCOMInterface& s, int32_t cancelAt, TWatch& watch,
                                 const std::string& resultFile = SessionObjectSetting().ResultFile) {
    TSbaCOM_ResultManager* manager = s.ResultManager();
    std::atomic<bool> stop{false}, finished{false};
    std::thread watcher([&] {
        Poll(manager, stop, cancelAt, watch);
        finished = true;
    });
    TComPtr<IDispatch> result;
    const HRESULT hr = manager->AddSba_Result(WideString(resultFile).Get(), result.PutOut());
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

TEST(ImportProgress, ASecondThreadSeesTheProgressOfAnImportOfEitherGenerationRiseAndCancelsTheImport) {
    // The current generation's run beside the older one of the setting.
    const std::string current = SessionObjectSetting().Folder("run7");
    gen::GenerateRun(gen::KnobsFromArgs({"generation=7", "seed=7", "groups=2", "vusers=3", "hosts=2", "duration=300"}),
                     current);
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    const std::string resultFiles[] = {SessionObjectSetting().ResultFile, current + "/" + gen::ResultFileName(current)};
    for (const std::string& resultFile : resultFiles) {
        const std::string folder = SessionObjectSetting().Folder("watched" + std::to_string(&resultFile - resultFiles));
        ASSERT_EQ(TextOf([&](BSTR* t) { return s->NewSession(WideString(folder).Get(), t); }), "");
        TWatch watch;
        TComPtr<IDispatch> result = ImportWatched(*s, -1, watch, resultFile);
        ASSERT_TRUE(result) << resultFile << "\n" << SessionObjectSetting().Log();
        EXPECT_TRUE(watch.failures.empty());
        ASSERT_FALSE(watch.seen.empty()) << "the watcher was served during the import";
        // The load, the catalogue and the session's summary on one scale: the progress never goes back.
        for (size_t i = 0; i < watch.seen.size(); ++i) {
            EXPECT_GE(watch.seen[i], 0);
            EXPECT_LE(watch.seen[i], 100);
            if (i > 0) {
                EXPECT_GT(watch.seen[i], watch.seen[i - 1]) << resultFile << " at poll " << i;
            }
        }
        EXPECT_GE(watch.seen.back(), 80) << resultFile << ": the summary comes after the load";
        int32_t after = 0;
        ASSERT_EQ(s->ResultManager()->GetAnalysisProgress(&after), S_OK);
        EXPECT_EQ(after, -1);
    }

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
    EXPECT_EQ(count, 1) << "the session's import stands";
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
