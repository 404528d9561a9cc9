// Files the system did not write: whatever stands in a file's place, the readers answer at once.
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Kind {
    const char* Name;
    std::function<void(const TempDir&, const std::string&)> Make;
    int Errno;
    const char* Reason;
};

// Each kind of entry that may stand where a result folder's ini file or list should be.
const std::vector<Kind>& HostileKinds() {
    static const std::vector<Kind> kinds = {
        {"fifo", [](const TempDir&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, ENODEV,
         "is not a regular file"},
        {"character device", [](const TempDir&, const std::string& p) { fs::create_symlink("/dev/zero", p); },
         ENODEV, "is not a regular file"},
        {"folder", [](const TempDir&, const std::string& p) { fs::create_directory(p); }, EISDIR, "is a folder"},
        {"link to a folder", [](const TempDir& t, const std::string& p) { fs::create_directory_symlink(t.str(), p); },
         EISDIR, "is a folder"},
        {"over the cap",
         [](const TempDir&, const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, MaxSideFileBytes + 1), 0);  // sparse: takes no space
             ::close(fd);
         },
         EFBIG, "is larger than 64 MiB"},
        {"missing", [](const TempDir&, const std::string&) {}, ENOENT, "No such file or directory"},
    };
    return kinds;
}

TEST(RegularFile, HostileEntriesAreRefusedAtOnce) {
    for (const Kind& k : HostileKinds()) {
        SCOPED_TRACE(k.Name);
        TempDir t;
        const std::string path = t.file("RunInfo.ini");
        k.Make(t, path);
        std::string text = "old";
        errno = 0;
        EXPECT_FALSE(ReadRegularFile(path, text));
        EXPECT_EQ(errno, k.Errno);
        EXPECT_EQ(RegularFileRefusal(errno), k.Reason);
        EXPECT_TRUE(text.empty());

        // The ini files read such an entry as empty and tell why; a missing file has no reason.
        TMemIniFile mem(path);
        EXPECT_FALSE(mem.SectionExists("TimeSync"));
        EXPECT_EQ(mem.ReadError(), k.Errno == ENOENT ? "" : k.Reason);
        TIniFile disk(path);
        EXPECT_EQ(disk.ReadString("TimeSync", "TimeDiff", "none"), "none");
        EXPECT_EQ(disk.ReadError(), k.Errno == ENOENT ? "" : k.Reason);

        TStringList list;
        try {
            list.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EInOutError& e) {
            EXPECT_NE(e.Message().find(path), std::string::npos);
            EXPECT_NE(e.Message().find(k.Reason), std::string::npos) << e.Message();
        }
    }
}

TEST(RegularFile, ReadsRegularFilesAndFollowsLinksOnlyWhenAsked) {
    TempDir t;
    const std::string file = t.write("notes.txt", "[TimeSync]\nTimeDiff=2.5\n");
    fs::create_symlink(file, t.path() / "link.txt");
    std::string text;
    EXPECT_TRUE(ReadRegularFile(file, text));
    EXPECT_EQ(text, "[TimeSync]\nTimeDiff=2.5\n");
    EXPECT_TRUE(ReadRegularFile(t.file("link.txt"), text));
    EXPECT_EQ(text, "[TimeSync]\nTimeDiff=2.5\n");
    EXPECT_FALSE(ReadRegularFile(t.file("link.txt"), text, MaxSideFileBytes, false));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(RegularFileRefusal(ELOOP), "is a symbolic link");
    EXPECT_LT(OpenRegularFile(t.file("link.txt"), false), 0);

    // The cap counts bytes: a file of exactly the cap is read, one byte more is not.
    t.write("cap.txt", "12345");
    EXPECT_TRUE(ReadRegularFile(t.file("cap.txt"), text, 5));
    EXPECT_EQ(text, "12345");
    EXPECT_FALSE(ReadRegularFile(t.file("cap.txt"), text, 4));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(RegularFileRefusal(EFBIG, 4), "is larger than 4 bytes");
    t.write("empty.txt", "");
    EXPECT_TRUE(ReadRegularFile(t.file("empty.txt"), text));
    EXPECT_TRUE(text.empty());

    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString("TimeSync", "TimeDiff", ""), "2.5");
    EXPECT_TRUE(ini.ReadError().empty());
}

// A proc file reports size 0 but has contents: it is read up to its end.
TEST(RegularFile, FilesThatGrowPastTheirReportedSizeAreReadWhole) {
    std::string text;
    ASSERT_TRUE(ReadRegularFile("/proc/self/status", text));
    EXPECT_NE(text.find("Name:"), std::string::npos);
}

}  // namespace
}  // namespace sba

namespace sba {
namespace {

// Lines split at every place a block can end: each line comes out whole, the last one also without
// its line feed, and lines longer than a block grow the buffer.
TEST(RegularFile, BlocksGiveEveryLineWholeWhereverABlockEnds) {
    test::TempDir dir;
    std::string text;
    for (int i = 0; i < 60; ++i) text += std::string(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26)) + "\n";
    text += std::string(70, 'z') + "\n" + "last";
    const std::string path = dir.write("lines.txt", text);
    for (size_t block : {size_t{2}, size_t{3}, size_t{8}, size_t{64}, TFileBlocks::DefaultBlock}) {
        SCOPED_TRACE(block);
        const int fd = OpenRegularFile(path);
        ASSERT_GE(fd, 0);
        TFileBlocks blocks(fd, block);
        std::string joined;
        int lines = 0;
        for (;;) {
            const char* p = blocks.begin();
            for (const char* nl; (nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(blocks.end() - p))));
                 p = nl + 1) {
                joined.append(p, nl + 1);
                ++lines;
            }
            blocks.Consume(p);
            if (blocks.eof()) {
                joined.append(p, blocks.end());
                break;
            }
            ASSERT_TRUE(blocks.Fill());
        }
        EXPECT_EQ(joined, text);
        EXPECT_EQ(lines, 61);
    }
}

// The buffer is sized by the file's size at the open: a file that grows after it is read whole.
TEST(RegularFile, BlocksOfAFileThatGrowsAfterTheOpenGiveAllOfIt) {
    test::TempDir dir;
    const std::string head = "first\n", tail = std::string(3 * 4096, 't') + "\nend\n";
    const std::string path = dir.write("growing.txt", head);
    const int fd = OpenRegularFile(path);
    ASSERT_GE(fd, 0);
    TFileBlocks blocks(fd);
    dir.write("growing.txt", head + tail);
    std::string joined;
    while (!blocks.eof()) {
        ASSERT_TRUE(blocks.Fill());
        joined.append(blocks.begin(), blocks.end());
        blocks.Consume(blocks.end());
    }
    EXPECT_EQ(joined, head + tail);
    EXPECT_FALSE(blocks.CutShort());
}

}  // namespace
}  // namespace sba
