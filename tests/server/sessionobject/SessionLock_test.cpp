// One import at a time into a saved session: the result manager locks the session from the import
// until the session is saved, against other processes; a lock this process holds already is held
// again, nested.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "IniFiles.h"
#include "SbaCOM_ResultManager.h"
#include "SbaImportMarker.h"
#include "SbaSessionLock.h"
#include "SessionObjectFixture.h"

namespace sba {
namespace {

using test::NewSessionObject;
using test::SessionObjectSetting;
using test::TextOf;

using test::Import;

std::string CallText(TSba_KestrelCOMInterface& s, HRESULT (TSba_KestrelCOMInterface::*method)(BSTR, BSTR*),
                     const std::string& path) {
    return TextOf([&](BSTR* t) { return (s.*method)(WideString(path).Get(), t); });
}

// Another process holding a lock file (when it is free), until the end of the scope.
class TLockOfAnotherProcess {
public:
    explicit TLockOfAnotherProcess(const std::string& lockFile) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(ready[1], "x", 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~TLockOfAnotherProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    TLockOfAnotherProcess(const TLockOfAnotherProcess&) = delete;
    TLockOfAnotherProcess& operator=(const TLockOfAnotherProcess&) = delete;
    bool Held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(SessionLock, AnImportIntoASavedSessionHoldsItsLockUntilTheSessionIsSaved) {
    const std::string folder = SessionObjectSetting().Folder("locked");
    const std::string sessionFile = folder + "/locked.sba";
    const std::string lockFile = TSba_SessionLock::FileName(sessionFile);
    TComPtr<TSba_KestrelCOMInterface> s = NewSessionObject();
    ASSERT_EQ(CallText(*s, &TSba_KestrelCOMInterface::NewSession, folder), "");
    ASSERT_TRUE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
    ASSERT_EQ(CallText(*s, &TSba_KestrelCOMInterface::SaveSession, folder), "");
    {
        // Another process imports into the session: no result, and the log says why.
        const TLockOfAnotherProcess other(lockFile);
        ASSERT_TRUE(other.Held());
        EXPECT_FALSE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
        EXPECT_NE(SessionObjectSetting().Log().find("AddSba_Result The session " + sessionFile +
                                                    " is in use by another import"),
                  std::string::npos);
        EXPECT_FALSE(TSba_ImportMarker::Exists(sessionFile));
    }
    // From the import to the save the session is locked against other processes and marked.
    ASSERT_TRUE(Import(*s->ResultManager(), SessionObjectSetting().ResultFile));
    EXPECT_TRUE(TSba_ImportMarker::Exists(sessionFile));
    {
        const TLockOfAnotherProcess other(lockFile);
        EXPECT_FALSE(other.Held());
    }
    ASSERT_EQ(CallText(*s, &TSba_KestrelCOMInterface::SaveSession, folder), "");
    // The lock file the other process made stays as it was: this process did not make it.
    EXPECT_TRUE(FileExists(lockFile));
    EXPECT_EQ(std::filesystem::file_size(lockFile), 0u);
    EXPECT_FALSE(TSba_ImportMarker::Exists(sessionFile));
    EXPECT_EQ(TMemIniFile(sessionFile).ReadInteger("Workspace", "NumResults", -1), 2);
}

TEST(SessionLock, ALockThisProcessHoldsIsHeldAgainAndStaysUntilItsFirstHolderLetsGo) {
    const std::string sessionFile = SessionObjectSetting().Folder("nested") + "/nested.sba";
    std::filesystem::create_directories(SessionObjectSetting().Folder("nested"));
    const std::string lockFile = TSba_SessionLock::FileName(sessionFile);
    TSba_SessionLock own, again;
    ASSERT_TRUE(own.TryLock(sessionFile));
    EXPECT_FALSE(own.Nested());
    ASSERT_TRUE(again.TryLock(sessionFile));
    EXPECT_TRUE(again.Nested());
    {
        const TLockOfAnotherProcess other(lockFile);
        EXPECT_FALSE(other.Held());
    }
    again.Unlock();
    EXPECT_TRUE(FileExists(lockFile));
    {
        const TLockOfAnotherProcess other(lockFile);
        EXPECT_FALSE(other.Held()) << "the first holder still holds it";
    }
    own.Unlock();
    EXPECT_FALSE(FileExists(lockFile));
    const TLockOfAnotherProcess other(lockFile);
    EXPECT_TRUE(other.Held());
    // Held by another process, the lock is not this process's to hold again.
    EXPECT_FALSE(again.TryLock(sessionFile));
}

}  // namespace
}  // namespace sba
