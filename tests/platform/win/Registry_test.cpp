/*
 * Tests a registry kept in a text file: where the file lies, how keys are opened, listed and
 * deleted, how typed values are stored, and whether several processes can update it. Each fixture
 * test gets its own file in a temporary directory, named through SBA_REGISTRY_FILE. Separate
 * TRegistry objects see one another's writes through that store, while the open key belongs to the
 * object. A read followed by a write that depends on it must happen under one TRegistryLock, as
 * the process test shows.
 */
#include "Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "TestSupport.h"

namespace sba {

class RegistryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScopedEnv file{"SBA_REGISTRY_FILE", dir.file("reg/registry.ini")};
};

TEST_F(RegistryTest, FileNameFromEnvironmentOrConfigHome) {
    EXPECT_EQ(RegistryFileName(), dir.file("reg/registry.ini"));
    test::ScopedEnv none("SBA_REGISTRY_FILE", std::nullopt);
    test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.str());
    EXPECT_EQ(RegistryFileName(), dir.str() + "/stormbench/registry.ini");
}

TEST_F(RegistryTest, KeysAndValues) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // Nothing exists yet, so opening without the create flag fails; with the flag the whole path
    // is made.
    EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Halvardco\\Stormbench Analysis", false));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Halvardco\\Stormbench Analysis", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Halvardco\\Stormbench Analysis");
    reg.WriteString("DataPath", "  /data/dir/ ");
    reg.WriteInteger("Count", -5);
    reg.WriteString("", "default");
    EXPECT_EQ(reg.ReadString("datapath"), "  /data/dir/ ");
    EXPECT_EQ(reg.ReadInteger("COUNT"), -5);
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("missing"), "");
    EXPECT_EQ(reg.GetDataType("Count"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("DataPath"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("missing"), TRegDataType::rdUnknown);
    EXPECT_THROW(reg.ReadInteger("DataPath"), ERegistryException);
    // An integer read has no fallback: a missing value throws, whereas the string read above
    // answers an empty text.
    EXPECT_THROW(reg.ReadInteger("missing"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
    EXPECT_THROW(reg.WriteString("x", "two\nlines"), ERegistryException);
    EXPECT_TRUE(reg.ValueExists("DATAPATH"));
    EXPECT_TRUE(reg.DeleteValue("Count"));
    EXPECT_FALSE(reg.ValueExists("Count"));
    EXPECT_FALSE(reg.DeleteValue("Count"));
    TStringList names;
    reg.GetValueNames(names);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], "DataPath");
    // The default value has an empty name and is listed like the others.
    EXPECT_EQ(names[1], "");

    // Another accessor, another case, a relative path from the root.
    TRegistry other(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(other.KeyExists("software\\HALVARDCO"));
    ASSERT_TRUE(other.OpenKeyReadOnly("software\\halvardco\\stormbench analysis"));
    EXPECT_EQ(other.ReadString("DataPath"), "  /data/dir/ ");
    // A key opened read-only refuses writes, even though reg could write to the same key.
    EXPECT_THROW(other.WriteString("DataPath", "x"), ERegistryException);
    // Roots are separate.
    TRegistry user(HKEY_CURRENT_USER);
    EXPECT_FALSE(user.KeyExists("\\SOFTWARE\\Halvardco"));
    EXPECT_TRUE(user.KeyExists("\\"));  // the root itself
    EXPECT_TRUE(user.OpenKeyReadOnly(""));
    EXPECT_EQ(user.CurrentPath(), "");
}

TEST_F(RegistryTest, RelativeKeysSubkeysAndDelete) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\A\\B", true));
    ASSERT_TRUE(reg.OpenKey("C", true));  // relative to A\B
    EXPECT_EQ(reg.CurrentPath(), "A\\B\\C");
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.OpenKey("\\A", false));
    TStringList keys;
    reg.GetKeyNames(keys);
    EXPECT_EQ(keys.CommaText(), "B");
    EXPECT_TRUE(reg.CreateKey("\\A\\D"));
    reg.GetKeyNames(keys);
    EXPECT_EQ(keys.CommaText(), "B,D");
    // Deleting B takes its subkey C along and leaves the sibling D.
    EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A\\D"));
    reg.CloseKey();
    EXPECT_FALSE(reg.HasCurrentKey());
    EXPECT_THROW(reg.WriteString("v", "x"), ERegistryException);
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
    // Covers three forms: unquoted text is trimmed, quotes keep the blanks at both ends, and the
    // number after dword: is read as decimal.
    dir.write("reg/registry.ini", "[HKLM\\SOFTWARE\\X]\nPlain = some text \nQuoted=\" a \"\nNum=dword:42\n");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\X\\"));
    EXPECT_EQ(reg.ReadString("Plain"), "some text");
    EXPECT_EQ(reg.ReadString("Quoted"), " a ");
    EXPECT_EQ(reg.ReadInteger("Num"), 42);
}

TEST_F(RegistryTest, ProcessesUpdatingUnderTheLockNeverCollide) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 50;
    pid_t pids[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        pids[p] = ::fork();
        ASSERT_GE(pids[p], 0);
        if (pids[p] == 0) {
            std::ofstream out(dir.file("got" + std::to_string(p)));
            for (int r = 0; r < kRounds; ++r) {
                // Held until the end of the round, so reading N and writing N + 1 form one step.
                // Without it two processes could both read 7 and both write 8, losing an update.
                TRegistryLock lock;
                TRegistry reg(HKEY_LOCAL_MACHINE);
                if (!reg.OpenKey("\\Counter", true)) ::_exit(2);
                int32_t n = reg.ValueExists("N") ? reg.ReadInteger("N") : 0;
                reg.WriteInteger("N", n + 1);
                out << n << "\n";
            }
            // _exit runs no destructors of local objects, so the stream must be closed here for
            // its numbers to reach the file.
            out.close();
            ::_exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<int> seen;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir.file("got" + std::to_string(p)));
        int v;
        while (in >> v) EXPECT_TRUE(seen.insert(v).second) << "value " << v << " handed out twice";
    }
    // Four processes with 50 rounds each must draw 200 different numbers, 0 to 199, and leave N at
    // 200.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kProcesses * kRounds));
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Counter"));
    EXPECT_EQ(reg.ReadInteger("N"), kProcesses * kRounds);
}

}  // namespace sba
