/*
 * Tests the file functions against real files in temporary folders: name and mask matching,
 * listing, attributes, copying, creating and deleting folders, lock probing and case-insensitive
 * path lookup. Most tests build a small tree, call one function and then check both its answer and
 * what is left on disk. Links, special files and failing writes get the closest look, because
 * there a wrong step would change data outside the path that was named. Some tests change
 * process-wide state or start another process, and they have to restore or collect it before they
 * end.
 */
#include "FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <iostream>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>

#include "PathNames.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using sba::test::ReadWholeFile;
using sba::test::TempDir;

namespace sba {
namespace {

// Keeps the order of the records, so comparing the result also checks the sorting.
std::vector<std::string> Names(const std::vector<TSearchRec>& recs) {
    std::vector<std::string> r;
    for (const auto& rec : recs) r.push_back(rec.Name);
    return r;
}

TEST(PathNames, PlainNames) {
    struct Case { const char* name; bool plain; };
    // Only the exact names "." and ".." are refused, so "..a" is plain. A backslash counts as a
    // delimiter although Linux allows it in file names.
    const Case cases[] = {
        {"Run1", true}, {"a.mdb", true}, {"..a", true}, {"", false}, {".", false}, {"..", false},
        {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/abs", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    // The length is given because construction from the bare literal would stop at the zero byte
    // and leave "a", which is a plain name.
    EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
    EXPECT_TRUE(IsPathDelimiter('/'));
    EXPECT_TRUE(IsPathDelimiter('\\'));
    EXPECT_FALSE(IsPathDelimiter(':'));
    EXPECT_EQ(ToSlashes("a\\b\\c"), "a/b/c");
}

TEST(FileSystem, MatchesMask) {
    struct Case { const char* name; const char* mask; bool match; };
    // Case is ignored, and the mask must cover the whole name, so "*.htm" does not take
    // "index.html". A mask ending in ".*" also accepts a name without a dot: "a.*" takes "a". The
    // question mark stands for one character and not one byte, as the two-byte letter in "x?.dat"
    // shows.
    const Case cases[] = {
        {"a.eve", "*.eve", true},      {"A.EVE", "*.eve", true},     {"a.eve.gzl", "*.eve", false},
        {"index.html", "*.htm", false}, {"noext", "*.*", true},      {"noext", "*", true},
        {"a", "a.*", true},            {"a.txt", "a.*", true},       {"ab.txt", "a.*", false},
        {"Result0_Graph12.png", "Result0_Graph1*", true},            {"x1.dat", "x?.dat", true},
        {"x12.dat", "x?.dat", false},  {"x\xC3\xA9.dat", "x?.dat", true}, {"abc", "a*c", true},
        {"abcd", "a*c", false},        {"aXbXc", "a*b*c", true},     {"", "*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(FileSystem, FindFilesListsMatchesSortedAndFolderOnlyWhenAsked) {
    TempDir t;
    t.write("b.TXT", "12345");
    t.write("a.txt", "1");
    t.write("c.dat", "");
    fs::create_directory(t.path() / "sub.txt");
    // The folder sub.txt fits the mask too, but is left out because faDirectory was not asked for.
    EXPECT_EQ(Names(FindFiles(t.file("*.txt"), faArchive)), (std::vector<std::string>{"a.txt", "b.TXT"}));
    auto all = FindFiles(t.file("*.*"), faAnyFile);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"a.txt", "b.TXT", "c.dat", "sub.txt"}));
    EXPECT_EQ(all[1].Size, 5);
    EXPECT_TRUE(all[3].Attr & faDirectory);
    // A missing folder gives an empty list, the same as a folder without matches.
    EXPECT_TRUE(FindFiles(t.file("missing/*.*"), faAnyFile).empty());
}

TEST(FileSystem, FindFilesReportsLinksAndReadOnly) {
    TempDir t;
    t.write("f", "x");
    fs::create_directory(t.path() / "d");
    fs::create_symlink(t.path() / "d", t.path() / "ld");
    fs::create_symlink(t.path() / "nowhere", t.path() / "dangling");
    chmod(t.file("f").c_str(), 0444);
    auto recs = FindFiles(t.file("*"), faAnyFile);
    ASSERT_EQ(Names(recs), (std::vector<std::string>{"d", "dangling", "f", "ld"}));
    // Masked to the two bits under test. A link that leads nowhere has only the link bit, while a
    // link to a folder carries both.
    EXPECT_EQ(recs[1].Attr & (faSymLink | faDirectory), faSymLink);
    EXPECT_TRUE(recs[2].Attr & faReadOnly);
    EXPECT_EQ(recs[3].Attr & (faSymLink | faDirectory), faSymLink | faDirectory);
}

TEST(FileSystem, AttributesFollowTheOwnersWriteBit) {
    TempDir t;
    std::string f = t.write("f", "x");
    EXPECT_EQ(FileGetAttr(f), faArchive);
    EXPECT_TRUE(FileSetAttr(f, faReadOnly));
    EXPECT_EQ(FileGetAttr(f), faArchive | faReadOnly);
    EXPECT_FALSE(DeleteFile(f));  // read-only files are not deleted, even by root
    EXPECT_TRUE(FileSetAttr(f, faArchive));
    EXPECT_TRUE(DeleteFile(f));
    // -1 means that there is no such file, so it must be compared before single bits are tested:
    // all bits of -1 are set.
    EXPECT_EQ(FileGetAttr(f), -1);
    EXPECT_FALSE(FileSetAttr(f, faArchive));
    EXPECT_EQ(FileGetAttr(t.str()), faDirectory);
    EXPECT_FALSE(DeleteFile(t.str()));
}

TEST(FileSystem, SetAttrNeverTouchesALinksTarget) {
    TempDir t;
    std::string target = t.write("target", "x");
    fs::create_symlink(target, t.path() / "link");
    // The call answers true for a link even though the target keeps its attributes.
    EXPECT_TRUE(FileSetAttr(t.file("link"), faReadOnly));
    EXPECT_EQ(FileGetAttr(target), faArchive);
}

TEST(FileSystem, CopyFileCases) {
    TempDir t;
    std::string src = t.write("src.txt", "content");
    std::string dst = t.file("dst.txt");
    // With true as the third argument an existing target makes the copy fail; with false it is
    // replaced.
    EXPECT_TRUE(CopyFile(src, dst, true));
    EXPECT_EQ(ReadWholeFile(dst), "content");
    t.write("src.txt", "second");
    EXPECT_FALSE(CopyFile(src, dst, true));  // exists
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadWholeFile(dst), "content");
    EXPECT_TRUE(CopyFile(src, dst, false));
    EXPECT_EQ(ReadWholeFile(dst), "second");

    // The same file under two names is never truncated.
    EXPECT_FALSE(CopyFile(src, src, false));
    // Comparing path strings would not catch these two: a hard link is another name for the same
    // inode, and a symbolic link resolves to it.
    fs::create_hard_link(src, t.path() / "hard.txt");
    EXPECT_FALSE(CopyFile(src, t.file("hard.txt"), false));
    fs::create_symlink(src, t.path() / "soft.txt");
    EXPECT_FALSE(CopyFile(src, t.file("soft.txt"), false));
    EXPECT_EQ(ReadWholeFile(src), "second");

    // A source that is a link is copied only when the caller asks for it.
    EXPECT_FALSE(CopyFile(t.file("soft.txt"), t.file("through.txt"), false));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(FileExists(t.file("through.txt")));
    EXPECT_TRUE(CopyFile(t.file("soft.txt"), t.file("through.txt"), false, true));
    EXPECT_EQ(ReadWholeFile(t.file("through.txt")), "second");
    // A FIFO or a device as the source is refused without blocking.
    ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(CopyFile(t.file("fifo"), t.file("x"), false));
    // Links may be followed in this call, so the refusal comes from the kind of file. Reading
    // /dev/zero has no end, so a copy would not finish.
    EXPECT_FALSE(CopyFile("/dev/zero", t.file("x"), false, true));
    EXPECT_EQ(errno, ENODEV);

    EXPECT_FALSE(CopyFile(t.file("missing"), t.file("x"), false));
    // None of the refused copies above may leave an empty target behind.
    EXPECT_FALSE(FileExists(t.file("x")));
    EXPECT_FALSE(CopyFile(t.str(), t.file("x"), false));  // a folder
    EXPECT_FALSE(CopyFile(src, t.file("nodir/x"), false));
    EXPECT_FALSE(CopyFile("", dst, false));

    // A read-only source gives a read-only copy; a read-only target is not overwritten.
    std::string ro = t.write("ro.txt", "ro");
    FileSetAttr(ro, faReadOnly);
    EXPECT_TRUE(CopyFile(ro, t.file("ro2.txt"), true));
    EXPECT_TRUE(FileGetAttr(t.file("ro2.txt")) & faReadOnly);
    EXPECT_FALSE(CopyFile(src, t.file("ro2.txt"), false));
    EXPECT_EQ(ReadWholeFile(t.file("ro2.txt")), "ro");
}

// Destinations that are no regular file, and a copy whose write fails: CopyFile answers false at
// once and the destination stays as it was, with nothing left beside it.
TEST(FileSystem, CopyFileDestinationKinds) {
    TempDir t;
    // 3 << 20 is 3145728 bytes, well above the limit of 1 << 20 = 1048576 set further down, so
    // that the copy there breaks off part way.
    std::string src = t.write("src.txt", std::string(3 << 20, 's'));
    struct Case {
        const char* Name;
        std::function<bool(const std::string&)> Make;  // false: cannot be made here (skipped)
        bool Copies;
    };
    const std::vector<Case> cases = {
        {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, false},
        {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }, false},
        {"link", [&](const std::string& p) { return ::symlink(t.write("target.txt", "target").c_str(), p.c_str()) == 0; },
         false},
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, false},
        {"file", [&](const std::string& p) { t.write(fs::path(p).filename().string(), "old"); return true; }, true},
    };
    for (const Case& c : cases) {
        std::string dst = t.file(std::string("dst_") + c.Name);
        // Making a device node needs privileges; without them the case is reported and passed over
        // instead of failing.
        if (!c.Make(dst)) {
            std::cout << "skipped: a " << c.Name << " cannot be made here\n";
            continue;
        }
        struct stat before {};
        // lstat describes a link itself and not its target, so a link replaced by a regular file
        // would show up as a changed type.
        ASSERT_EQ(::lstat(dst.c_str(), &before), 0);
        bool copied = CopyFile(src, dst, false);
        EXPECT_EQ(copied, c.Copies) << c.Name;
        struct stat after {};
        ASSERT_EQ(::lstat(dst.c_str(), &after), 0) << c.Name << " was removed";
        // S_IFMT keeps the file type bits and drops the permissions.
        if (!c.Copies) EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << c.Name;
        else EXPECT_EQ(ReadWholeFile(dst), ReadWholeFile(src));
    }
    EXPECT_EQ(ReadWholeFile(t.file("target.txt")), "target");

    // A full disk: writes beyond a size limit fail. The existing file keeps its bytes.
    std::string existing = t.write("existing.txt", "keep");
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    small.rlim_cur = 1 << 20;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. While it is
    // ignored, the write fails with EFBIG instead.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool copied = CopyFile(src, existing, false);
    // Saved at once, as the calls that restore the limit and the handler may change errno. The
    // checks wait until after the restoring, so that a failed one cannot leave the limit in force.
    int err = errno;
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(copied);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(ReadWholeFile(existing), "keep");
    // No partial copy stays in the folder.
    for (const auto& e : fs::directory_iterator(t.path()))
        EXPECT_EQ(e.path().filename().string().find(".XXX"), std::string::npos);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(t.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names.count("existing.txt"), 1u);
    // A leading dot would point to a hidden temporary file left over from a copy.
    for (const auto& n : names) EXPECT_NE(n.front(), '.') << n;
}

TEST(FileSystem, CreateAndRemoveFolders) {
    TempDir t;
    EXPECT_TRUE(ForceDirectories(t.file("a/b/c/")));
    EXPECT_TRUE(DirectoryExists(t.file("a/b/c")));
    EXPECT_TRUE(ForceDirectories(t.file("a/b/c")));
    // The root has no parent to create and already exists, so this is a success.
    EXPECT_TRUE(ForceDirectories("/"));
    EXPECT_FALSE(ForceDirectories(""));
    t.write("file", "x");
    EXPECT_FALSE(ForceDirectories(t.file("file/sub")));
    // CreateDir makes one level only and x does not exist yet; the next call creates it.
    EXPECT_FALSE(CreateDir(t.file("x/y")));
    EXPECT_TRUE(CreateDir(t.file("x")));
    EXPECT_FALSE(RemoveDir(t.file("a")));  // not empty
    EXPECT_TRUE(RemoveDir(t.file("x/")));
    EXPECT_FALSE(RemoveDir(t.file("file")));
}

TEST(FileSystem, DeleteTreeNeverFollowsLinks) {
    // A second temporary folder holds the link targets, so anything deleted through a link is
    // missed there.
    TempDir outside;
    std::string keep = outside.write("keep.txt", "keep");
    fs::create_directory(outside.path() / "dir");
    outside.write("dir/also.txt", "also");

    TempDir t;
    t.write("tree/a.txt", "a");
    t.write("tree/sub/b.txt", "b");
    std::string ro = t.write("tree/sub/ro.txt", "ro");
    // DeleteTree has to remove this read-only file, although DeleteFile refuses such files.
    chmod(ro.c_str(), 0444);
    fs::create_symlink(outside.path() / "dir", t.path() / "tree/linkdir");
    fs::create_symlink(keep, t.path() / "tree/sub2");
    EXPECT_TRUE(DeleteTree(t.file("tree/")));
    EXPECT_FALSE(fs::exists(t.path() / "tree"));
    EXPECT_EQ(ReadWholeFile(keep), "keep");
    EXPECT_EQ(ReadWholeFile(outside.file("dir/also.txt")), "also");

    // A link given as the root is removed itself.
    fs::create_symlink(outside.path() / "dir", t.path() / "rootlink");
    EXPECT_TRUE(DeleteTree(t.file("rootlink")));
    EXPECT_TRUE(fs::exists(outside.path() / "dir/also.txt"));
    // A tree that does not exist counts as deleted, while an empty path is refused.
    EXPECT_TRUE(DeleteTree(t.file("never-there")));
    EXPECT_FALSE(DeleteTree(""));
}

TEST(FileSystem, DiskFreeSpaceOfExistingAndMissingPaths) {
    TempDir t;
    int64_t free = DiskFreeSpace(t.str());
    EXPECT_GT(free, 0);
    // None of the three levels exists, yet the answer is a real figure; -1 is returned for the
    // empty path.
    EXPECT_GT(DiskFreeSpace(t.file("not/yet/there")), 0);
    EXPECT_GT(DiskFreeSpace("/"), 0);
    EXPECT_EQ(DiskFreeSpace(""), -1);
}

TEST(FileSystem, LocallyUniqueIdsNeverRepeat) {
    std::set<uint64_t> seen;
    std::mutex m;
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Taken before the lock, so the four threads really call the function at the same
                // time. The lock only guards the set, whose insert reports a repeated id with
                // false.
                uint64_t id = NewLocallyUniqueId();
                std::lock_guard<std::mutex> lock(m);
                EXPECT_TRUE(seen.insert(id).second);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(seen.size(), 8000u);
    // The bits from 42 upwards hold the process id, which keeps the ids of two running processes
    // apart. The lower 42 bits are left to tell ids within one process apart.
    EXPECT_EQ(NewLocallyUniqueId() >> 42, static_cast<uint64_t>(getpid()));
}

TEST(FileSystem, ExclusiveOpenProbe) {
    TempDir t;
    std::string f = t.write("f", "x");
    EXPECT_TRUE(CanOpenExclusive(f));
    EXPECT_FALSE(CanOpenExclusive(t.file("missing")));
    EXPECT_FALSE(CanOpenExclusive(t.str()));

    // Another process holding a lock makes the file busy.
    int ready[2];
    // Two pipes keep the processes in step: the child writes to ready once it holds the lock, and
    // keeps it until a byte arrives on done.
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
        // The child opens the file itself, because a flock lock belongs to the open file
        // description and a descriptor of its own makes it independent of the parent.
        int fd = open(f.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit skips destructors and exit handlers. A normal return would let the child's copy of
        // the TempDir clean up the folder the parent still uses, and run the remaining tests
        // twice.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(CanOpenExclusive(f));
    (void)!write(done[1], &c, 1);
    // The lock goes when the child ends, so the file can be expected to be free only after this
    // wait.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(CanOpenExclusive(f));

    FileSetAttr(f, faReadOnly);
    EXPECT_FALSE(CanOpenExclusive(f));
}

TEST(FileSystem, ResolvePathCase) {
    TempDir t;
    t.write("Res/SBL_BD/Vuser_1.EVE", "x");
    struct Case { std::string asked; std::string found; };
    // Existing parts take their spelling from the disk. From the first missing part on, the path
    // stays as asked: res/missing/x.eve becomes Res/missing/x.eve. Backslashes turn into slashes,
    // and ".." is kept and not folded away.
    const Case cases[] = {
        {t.file("Res/SBL_BD/Vuser_1.EVE"), t.file("Res/SBL_BD/Vuser_1.EVE")},
        {t.file("res/sbl_bd/vuser_1.eve"), t.file("Res/SBL_BD/Vuser_1.EVE")},
        {t.str() + "\\res\\Sbl_Bd", t.file("Res/SBL_BD")},
        {t.file("res/missing/x.eve"), t.file("Res/missing/x.eve")},
        {t.file("res/../Res/sbl_bd"), t.file("Res/../Res/SBL_BD")},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePathCase(c.asked), c.found) << c.asked;
    EXPECT_EQ(ResolvePathCase(""), "");
}

TEST(FileSystem, SysErrorMessageNamesTheError) {
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    // A number without a known error still has to give some text.
    EXPECT_FALSE(SysErrorMessage(123456).empty());
}

}  // namespace
}  // namespace sba
