#include "SbaSessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FileSystem.h"
#include "MadeHere.h"
#include "SbaResultMgr.h"
#include "SysUtils.h"

namespace sba {

namespace {

// The key of a lock file open in this process, in the table of the locks the process holds. The
// file stays open as long as the key is in the table, so no other file can take its numbers.
std::string LockKey(const struct stat& st) {
    return "lock:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::string TSba_SessionLock::FileName(const std::string& sessionFile) {
    return TSba_ResultMgr::SessionStem(sessionFile) + "lck";
}

bool TSba_SessionLock::TryLock(const std::string& sessionFile) {
    Unlock();
    const std::string path = FileName(sessionFile);
    for (;;) {
        bool made = true;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT) continue;  // its holder removed it meanwhile
        }
        if (fd < 0 && errno == EROFS) {
            // Nobody can write the folder, and no lock file can stand there.
            readOnly_ = true;
            path_ = path;
            return true;
        }
        if (fd < 0) {
            if (errno == ELOOP) throw EInOutError("The lock file " + path + " is a link: it is not this session's lock file");
            throw EInOutError("Cannot open the lock file " + path + ": " + SysErrorMessage(errno));
        }
        struct stat own {};
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || (!made && own.st_nlink != 1)) {
            const bool plain = S_ISREG(own.st_mode);
            ::close(fd);
            throw EInOutError("The lock file " + path + (plain ? " has other names (links): it is not this session's lock file"
                                                               : " is not a plain file"));
        }
        const std::string key = LockKey(own);
        if (MadeHere(key)) {
            // Held by another lock object of this process.
            ::close(fd);
            nested_ = true;
            path_ = path;
            return true;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) return false;
            throw EInOutError("Cannot lock " + path + ": " + SysErrorMessage(error));
        }
        // A holder that was releasing removed the file after it was opened here: the lock belongs
        // to a file nobody else finds, so it is taken again on the one the name gives now.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == own.st_dev && named.st_ino == own.st_ino) {
            fd_ = fd;
            made_ = made;
            path_ = path;
            key_ = key;
            RememberMade(key_);
            return true;
        }
        ::close(fd);
    }
}

bool TSba_SessionLock::StillHeld() const {
    if (fd_ < 0) return Locked();
    struct stat own {}, named {};
    return ::fstat(fd_, &own) == 0 && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == own.st_dev &&
           named.st_ino == own.st_ino;
}

void TSba_SessionLock::Unlock() {
    if (readOnly_ || nested_) {
        readOnly_ = nested_ = false;
        path_.clear();
        return;
    }
    if (fd_ < 0) return;
    // A lock file this process made is removed while still held, so that no one takes a lock on a
    // file that is going away; only when the name still gives that file.
    if (made_ && StillHeld()) ::unlink(path_.c_str());
    ForgetMade(key_);
    ::close(fd_);
    fd_ = -1;
    made_ = false;
    path_.clear();
    key_.clear();
}

}  // namespace sba
