#pragma once
// TSba_SessionLock: an exclusive lock of one session across processes: flock on a lock file beside
// the session file ("<session stem>lck"), taken without waiting, removed with the lock. The file
// holds the holder's process id: a lock of the session that this process holds already (the host
// and the automation server it loaded each keep their own lock object) is held again, nested: it
// neither blocks nor removes the file when released. A session on a read-only file system can be
// locked by no one, so that nothing can write it: it is held read-only, without a lock file.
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
    // a link in its place, a full file system).
    bool TryLock(const std::string& sessionFile);
    void Unlock();
    bool Locked() const { return fd_ >= 0 || nested_ || readOnly_; }
    // Held on a read-only file system: the session can be read, not saved.
    bool ReadOnly() const { return readOnly_; }
    // Held through another lock object of this process.
    bool Nested() const { return nested_; }

private:
    int fd_ = -1;
    bool nested_ = false;
    bool readOnly_ = false;
    std::string path_;
};

}  // namespace sba
