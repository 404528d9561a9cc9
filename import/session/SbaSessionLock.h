#pragma once
// TSba_SessionLock: an exclusive lock of one session across processes: flock on a lock file beside
// the session file ("<session stem>lck"), taken without waiting. The lock file is made anew
// (O_EXCL) and holds nothing; a file found under its name is locked as it stands when it is a plain
// file of one link, and refused otherwise: it is never written, truncated or removed, since this
// process did not make it. A lock file this process made is removed with its lock. Whether this
// process holds the lock already (the host and the automation server it loaded each keep their own
// lock object) comes from the process's own table: such a lock is held again, nested, and neither
// blocks nor removes the file when released. A session on a read-only file system can be locked by
// no one, so that nothing can write it: it is held read-only, without a lock file.
#include <string>

namespace sba {

class TSba_SessionLock {
public:
    TSba_SessionLock() = default;
    ~TSba_SessionLock() { Unlock(); }
    TSba_SessionLock(const TSba_SessionLock&) = delete;
    TSba_SessionLock& operator=(const TSba_SessionLock&) = delete;

    static std::string FileName(const std::string& sessionFile);
    // True when the lock is held now (read-only on a read-only file system); false when another
    // holder has it. EInOutError when the lock file cannot be created or opened (a missing folder,
    // a link, a folder or a file of several links in its place, a full file system).
    bool TryLock(const std::string& sessionFile);
    void Unlock();
    bool Locked() const { return fd_ >= 0 || nested_ || readOnly_; }
    // Held on a read-only file system: the session can be read, not saved.
    bool ReadOnly() const { return readOnly_; }
    // Held through another lock object of this process.
    bool Nested() const { return nested_; }
    // False when the lock file this lock holds no longer stands under its name (removed or replaced
    // meanwhile): another command may then hold a lock of the session too.
    bool StillHeld() const;

private:
    int fd_ = -1;
    bool made_ = false;  // this lock object made the lock file
    bool nested_ = false;
    bool readOnly_ = false;
    std::string path_;
    std::string key_;  // of the process's table of locks it holds
};

}  // namespace sba
