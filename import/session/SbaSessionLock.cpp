#include "SbaSessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FileSystem.h"
#include "SbaResultMgr.h"
#include "SysUtils.h"

namespace sba {

namespace {

std::string OwnProcessText() { return std::to_string(::getpid()) + "\n"; }

// Whether the lock file open as Fd names this process as its holder.
bool HeldByThisProcess(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 && std::string(text, static_cast<size_t>(n)) == OwnProcessText();
}

}  // namespace

std::string TSba_SessionLock::FileName(const std::string& sessionFile) {
    return TSba_ResultMgr::SessionStem(sessionFile) + "lck";
}

bool TSba_SessionLock::TryLock(const std::string& sessionFile) {
    Unlock();
    const std::string path = FileName(sessionFile);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0 && errno == EROFS) {
            // Nobody can write the folder, and no lock file can stand there.
            readOnly_ = true;
            path_ = path;
            return true;
        }
        if (fd < 0) throw EInOutError("Cannot open the lock file " + path + ": " + SysErrorMessage(errno));
        struct stat own {};
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
            ::close(fd);
            throw EInOutError("The lock file " + path + " is not a plain file");
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int error = errno;
            const bool own = error == EWOULDBLOCK && HeldByThisProcess(fd);
            ::close(fd);
            if (own) {
                nested_ = true;
                path_ = path;
                return true;
            }
            if (error == EWOULDBLOCK) return false;
            throw EInOutError("Cannot lock " + path + ": " + SysErrorMessage(error));
        }
        // A holder that was releasing removed the file after it was opened here: the lock belongs
        // to a file nobody else finds, so it is taken again on the one the name gives now.
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == own.st_dev && named.st_ino == own.st_ino) {
            const std::string holder = OwnProcessText();
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
                const int error = errno;
                ::unlink(path.c_str());
                ::close(fd);
                throw EInOutError("Cannot write the lock file " + path + ": " + SysErrorMessage(error));
            }
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
    }
}

void TSba_SessionLock::Unlock() {
    if (readOnly_) {
        readOnly_ = false;
        path_.clear();
        return;
    }
    if (nested_) {
        nested_ = false;
        path_.clear();
        return;
    }
    if (fd_ < 0) return;
    // Removed while still held, so that no one takes a lock on a file that is going away.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace sba
