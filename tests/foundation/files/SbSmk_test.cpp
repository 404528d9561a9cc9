/*
 * Checks the wrapper that loads libsb_smk32.so and asks it for the AedFile entry of a script's
 * ".cfg" file. Constructing a T_sb_smk loads and starts the library, and destroying it ends that
 * use. GetAedFile answers with the length of the name, 0 when there is no usable entry, or a
 * negative number when the file cannot be read or the name does not fit.
 */
#include "SbSmk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "SbaOS.h"
#include "TestSupport.h"

namespace sba {
namespace {

class SbSmkTest : public ::testing::Test {
protected:
    // Held without a value, so that the library folder is not taken from the environment.
    test::ScopedEnv home_{"SBA_HOME", std::nullopt};
    test::TempDir dir_;
};

TEST_F(SbSmkTest, StartsOnLoadAndEndsOnDestruction) {
    // A second handle on the same library makes its counter readable before, during and after the
    // life of smk.
    TDynLib watch;
    ASSERT_TRUE(watch.Load(OutsideLibraryFolder() + "libsb_smk32.so")) << watch.Error();
    auto active = watch.Proc<int (*)()>("sbvu_active");
    ASSERT_NE(active, nullptr);
    const int before = active();
    {
        T_sb_smk smk;
        EXPECT_TRUE(smk.Loaded());
        EXPECT_EQ(active(), before + 1);
    }
    EXPECT_EQ(active(), before);
}

TEST_F(SbSmkTest, AedFileOfAScript) {
    T_sb_smk smk;
    ASSERT_TRUE(smk.Loaded());
    struct Case {
        const char* cfg;
        int32_t result;
        const char* aed;
    };
    // The result 9 is the length of the name. Section and key ignore case and surrounding blanks,
    // the blank inside "rec 1.aed" stays, and a name that is a path counts as no entry.
    const Case cases[] = {
        {"[General]\r\nAedFile=login.aed\r\n", 9, "login.aed"},
        {"; script\n[other]\nAedFile=no.aed\n[ general ]\n aedfile = rec 1.aed \n", 9, "rec 1.aed"},
        {"[General]\nOther=1\n", 0, ""},
        {"[General]\nAedFile=../../etc/passwd\n", 0, ""},
        {"[General]\nAedFile=/abs.aed\n", 0, ""},
        {"", 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string cfg = dir_.write("s" + std::to_string(n++) + ".cfg", c.cfg);
        std::string aed = "unchanged";
        EXPECT_EQ(smk.GetAedFile(cfg, aed), c.result) << c.cfg;
        EXPECT_EQ(aed, c.aed) << c.cfg;
    }
    std::string aed = "unchanged";
    EXPECT_LT(smk.GetAedFile(dir_.file("missing.cfg"), aed), 0);
    EXPECT_EQ(aed, "");
}

// A FIFO, a device or a folder in the ".cfg" file's place, or a file past the cap, is unreadable
// at once.
TEST_F(SbSmkTest, ACfgThatIsNoRegularFileIsUnreadable) {
    T_sb_smk smk;
    ASSERT_TRUE(smk.Loaded());
    // Opening a FIFO to read normally waits for a writer, and /dev/zero never ends, so a plain
    // open and read would hang here.
    ASSERT_EQ(::mkfifo(dir_.file("fifo.cfg").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir_.file("zero.cfg"));
    std::filesystem::create_directory(dir_.file("folder.cfg"));
    const std::string big = dir_.write("big.cfg", "[General]\nAedFile=x.aed\n");
    // One byte past 64 MB. The entry at the start is valid, so the size alone makes the file
    // unreadable.
    std::filesystem::resize_file(big, (uint64_t{64} << 20) + 1);
    for (const char* name : {"fifo.cfg", "zero.cfg", "folder.cfg", "big.cfg"}) {
        std::string aed = "unchanged";
        EXPECT_LT(smk.GetAedFile(dir_.file(name), aed), 0) << name;
        EXPECT_EQ(aed, "") << name;
    }
}

TEST_F(SbSmkTest, AedNameLongerThanTheBuffer) {
    T_sb_smk smk;
    const std::string cfg = dir_.write("long.cfg", "[General]\nAedFile=" + std::string(1500, 'a') + "\n");
    std::string aed = "unchanged";
    EXPECT_LT(smk.GetAedFile(cfg, aed), 0);
    EXPECT_LT(aed.size(), static_cast<size_t>(T_sb_smk::AedBufferSize));
}

TEST_F(SbSmkTest, MissingLibraryDisablesTheComponent) {
    T_sb_smk smk(dir_.str());
    EXPECT_FALSE(smk.Loaded());
    std::string aed = "unchanged";
    // Without the library the answer is 0 and the caller's text is left alone, whereas a loaded
    // library clears it.
    EXPECT_EQ(smk.GetAedFile(dir_.write("a.cfg", "[General]\nAedFile=x.aed\n"), aed), 0);
    EXPECT_EQ(aed, "unchanged");
}

}  // namespace
}  // namespace sba
