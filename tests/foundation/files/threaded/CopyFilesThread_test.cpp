/*
 * Drives a copying thread through its life: entries are queued while it is suspended, Resume
 * starts the work, and WaitFor joins it before the results are read. Temporary folders hold the
 * sources and targets, so the outcome is checked both on disk and through the Done mark of each
 * entry, Success and ErrorText. Several tests also read Done from the owning thread while copies
 * run, and rely on the marks being set in entry order.
 */
#include "CopyFilesThread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "FileSystem.h"
#include "SbaTexts.h"
#include "TestSupport.h"
#include "WaitRecorder.h"

using namespace sba;
using sba::test::ReadWholeFile;
using sba::test::TempDir;

namespace fs = std::filesystem;

TEST(CopyFilesThreadTest, MissingSourceKeepsTheFirstErrorAndGoesOn) {
    TempDir src, dst;
    src.write("a.txt", "A");
    src.write("c.txt", "C");
    TCopyFilesThread t;
    t.Reset();
    EXPECT_EQ(t.AddFile("A", src.file("a.txt"), dst.file("a.txt")), 0);
    // b.txt is never written, yet the entry is accepted and gets index 1: a missing source shows
    // only when the copy runs.
    EXPECT_EQ(t.AddFile("B", src.file("b.txt"), dst.file("b.txt")), 1);
    TClientCopyDataRec rec;
    rec.Name = "C";
    rec.Src = src.file("c.txt");
    rec.Dst = dst.file("c.txt");
    EXPECT_EQ(t.AddCopyRec(rec), 2);
    t.Resume();
    t.WaitFor();
    // Done means that the entry was dealt with, not that it was copied. Entry 1 is marked although
    // its copy failed, so failure has to be read from Success and ErrorText.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.Done(i)) << i;
    EXPECT_FALSE(t.Success());
    // The later good copy of c.txt must not clear or replace this text, which carries the system's
    // message for the failed entry.
    EXPECT_EQ(t.ErrorText(),
              "Could not copy file " + src.file("b.txt") + " to " + dst.file("b.txt") + ": " + SysErrorMessage(ENOENT));
    EXPECT_EQ(ReadWholeFile(dst.file("a.txt")), "A");
    EXPECT_FALSE(fs::exists(dst.file("b.txt")));
    EXPECT_EQ(ReadWholeFile(dst.file("c.txt")), "C");
    EXPECT_EQ(t.Entries(1).Name, "B");
}

TEST(CopyFilesThreadTest, AllCopiedOverwritingAndWritable) {
    TempDir src, dst;
    const std::string a = src.write("a.txt", "new");
    fs::permissions(a, fs::perms::owner_write, fs::perm_options::remove);  // a read-only source
    dst.write("a.txt", "old");
    TCopyFilesThread t;
    t.AddFile("A", a, dst.file("a.txt"));
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(t.Success());
    EXPECT_EQ(t.ErrorText(), "");
    EXPECT_EQ(ReadWholeFile(dst.file("a.txt")), "new");
    // The new contents arrive without the source's read-only state, so the target can be
    // overwritten again by a later copy.
    EXPECT_EQ(FileGetAttr(dst.file("a.txt")) & faReadOnly, 0);
}

TEST(CopyFilesThreadTest, CancelBeforeResumeCopiesNothing) {
    TempDir src, dst;
    src.write("a.txt", "A");
    TCopyFilesThread t;
    t.AddFile("A", src.file("a.txt"), dst.file("a.txt"));
    // Cancelling the suspended thread sets both flags at once. The later Resume lets it run to its
    // end without touching entry 0.
    t.Cancel();
    EXPECT_TRUE(t.Cancelled());
    EXPECT_TRUE(t.Terminated());
    t.Resume();
    t.WaitFor();
    EXPECT_FALSE(t.Done(0));
    EXPECT_FALSE(fs::exists(dst.file("a.txt")));
}

TEST(CopyFilesThreadTest, AtMost400Entries) {
    TCopyFilesThread t;
    // Fills indexes 0 to 399. The paths need not exist because this thread is never resumed.
    for (int i = 0; i < TCopyFilesThread::MaxEntries; ++i) ASSERT_EQ(t.AddFile("n", "s", "d"), i);
    EXPECT_EQ(t.AddFile("one", "too", "many"), -1);
    EXPECT_EQ(t.Count(), 400);
    // 400 is one past the last index, and -1 is what a refused AddFile returns. Both are answered
    // with false.
    EXPECT_FALSE(t.Done(400));
    EXPECT_FALSE(t.Done(-1));
    t.Reset();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.AddFile("n", "s", "d"), 0);
}

TEST(CopyFilesThreadTest, OwnerWatchesProgressWhileItCopies) {
    TempDir src, dst;
    TCopyFilesThread t;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "f" + std::to_string(i);
        t.AddFile(name, src.write(name, std::string(10000, 'x')), dst.file(name));
    }
    t.Resume();
    int lastDone = -1;
    while (!t.Finished()) {
        // Counts the unbroken run of marks from entry 0. If entry 7 were marked before entry 6,
        // the count would stop at 6.
        int done = 0;
        while (done < t.Count() && t.Done(done)) ++done;
        EXPECT_GE(done, lastDone);  // marks only ever advance, in order
        lastDone = done;
    }
    t.WaitFor();
    EXPECT_TRUE(t.Success());
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(t.Done(i));
}

TEST(CopyFilesThreadTest, CancelWhileRunningStopsBeforeTheNextFile) {
    TempDir src, dst;
    TCopyFilesThread t;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "f" + std::to_string(i);
        t.AddFile(name, src.write(name, std::string(50000, 'y')), dst.file(name));
    }
    t.Resume();
    while (!t.Done(0)) std::this_thread::yield();
    // Entry 0 is done, so the thread is known to be running when the cancel comes. How many more
    // files get copied depends on timing, so no exact count is expected.
    t.Cancel();
    t.WaitFor();
    int done = 0;
    while (done < t.Count() && t.Done(done)) ++done;
    // After the first unmarked entry none may be marked. Should all 200 have been copied before
    // the cancel, this loop is simply empty.
    for (int i = done; i < t.Count(); ++i) EXPECT_FALSE(t.Done(i));
    // A cancel is not an error: only a failed copy clears Success.
    EXPECT_TRUE(t.Success());
}

// Each Done mark and the thread's end wake an owner's wait: with the intervals stretched to a
// minute, the waits for every entry and for the end still end by their conditions.
TEST(CopyFilesThreadTest, AnOwnersWaitEndsWithEachCopyAndTheEnd) {
    TempDir src, dst;
    TCopyFilesThread t;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        t.AddFile(name, src.write(name, std::string(100000, static_cast<char>('a' + i))), dst.file(name));
    }
    // Declared before the clock it is passed to, so it is destroyed after it.
    test::TWaitRecorder waits;
    TScopedClock stretched(waits);
    t.Resume();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Wait(1000, [&] { return t.Done(i); })) << i;
    EXPECT_TRUE(Wait(1000, [&] { return t.Finished(); }));
    EXPECT_TRUE(waits.AllEnded(1000));
    EXPECT_TRUE(t.Success());
    EXPECT_EQ(ReadWholeFile(dst.file("f4.txt")), std::string(100000, 'e'));
    t.WaitFor();
}
