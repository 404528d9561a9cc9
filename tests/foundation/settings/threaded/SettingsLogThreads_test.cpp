/*
 * Lets six threads write to one settings log at the same time and checks that each line arrives
 * whole and that none is lost. The settings are loaded once before the threads start, and the file
 * is read after they have all been joined.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "SettingsLog.h"
#include "TestSupport.h"

using namespace sba;
using sba::test::ReadWholeFile;
using sba::test::ScopedEnv;
using sba::test::TempDir;

TEST(SettingsLogThreadsTest, LinesOfConcurrentWritersNeverMix) {
    TempDir windows, temp;
    ScopedEnv w("SBA_WINDOWS_DIR", windows.str());
    const std::string file = temp.file("log.txt");
    windows.write(ProductIniName, "[Log]\nEnabled=1\nFileName=" + file + "\n");
    LoadLogSettings();
    constexpr int kThreads = 6, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread repeats its own letter 300 times, so a piece of another thread's line
            // would show.
            const std::string line = "thread " + std::to_string(t) + " " + std::string(300, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) WriteLogLine(line, llFlow);
        });
    for (auto& th : threads) th.join();
    std::istringstream in(ReadWholeFile(file));
    int count = 0;
    for (std::string l; std::getline(in, l); ++count) {
        ASSERT_FALSE(l.empty());
        ASSERT_EQ(l.back(), '\r');
        // The last character is '\r', so the one before it tells the writer: a 'c' means thread 2,
        // and the whole line is rebuilt from that.
        const char c = l[l.size() - 2];
        ASSERT_EQ(l, "thread " + std::to_string(c - 'a') + " " + std::string(300, c) + "\r");
    }
    EXPECT_EQ(count, kThreads * kLines);
    windows.write(ProductIniName, "");
    LoadLogSettings();
}
