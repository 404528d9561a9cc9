// Threads of one process sharing the registry store.
#include "Registry.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Profile.h"
#include "RegionalSettings.h"
#include "TestSupport.h"

namespace sba {

TEST(RegistryThreads, LockedUpdatesNeverCollide) {
    test::TempDir dir;
    test::ScopedEnv file("SBA_REGISTRY_FILE", dir.file("registry.ini"));
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::mutex seenMutex;
    // A multiset keeps duplicates, so comparing its size with that of the set built from it below
    // reveals a number drawn twice.
    std::multiset<int> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                // Taken before the key is opened and held through the write, so no other thread
                // can read N between this read and its increment. seenMutex guards only the
                // container.
                TRegistryLock lock;
                TRegistry reg(HKEY_LOCAL_MACHINE);
                ASSERT_TRUE(reg.OpenKey("\\Counter", true));
                int32_t n = reg.ValueExists("N") ? reg.ReadInteger("N") : 0;
                reg.WriteInteger("N", n + 1);
                std::lock_guard<std::mutex> g(seenMutex);
                seen.insert(n);
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<int> unique(seen.begin(), seen.end());
    EXPECT_EQ(unique.size(), seen.size());
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRounds));
}

TEST(RegistryThreads, ProfileWritesAndRegionalReads) {
    test::TempDir dir;
    test::ScopedEnv win("SBA_WINDOWS_DIR", dir.str());
    std::thread writer([] {
        // Alternates between point and comma. The default is a point too, so the reader may meet
        // only these two, whatever the timing.
        for (int i = 0; i < 50; ++i) WriteProfileString("Intl", "sDecimal", i % 2 ? "," : ".");
    });
    std::thread reader([] {
        for (int i = 0; i < 500; ++i) {
            char c = RegionalSettings().DecimalSeparator();
            EXPECT_TRUE(c == '.' || c == ',');
        }
    });
    writer.join();
    reader.join();
    // Comes after both joins, so no late write can change the shared settings for a following
    // test.
    RegionalSettings().Reset();
}

}  // namespace sba
