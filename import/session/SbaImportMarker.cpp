/*
 * Writes, reads, probes and removes the marker file of a running import, and keeps the descriptor
 * of each marker this process wrote in a mutex-guarded map. The open descriptor carries an
 * exclusive flock, so the lock ends with the process even when it is killed, while the file stays
 * behind. Write puts a descriptor into the map and Remove takes it out; HeldByAnother first looks
 * there for a marker of its own process and then tests the lock on the file itself.
 */
#include "SbaImportMarker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "FileSystem.h"
#include "FileUtils.h"
#include "Identity.h"
#include "IniFiles.h"
#include "SbaResultMgr.h"
#include "SysUtils.h"

namespace sba {
namespace {

constexpr const char* Section = "Import";

// The markers this process wrote and holds, by path: each open with its lock for as long as the
// import runs, so that another process tells a live import from a killed one by the lock.
struct THeldMarkers {
    std::mutex Mutex;
    std::map<std::string, int> Fds;
};

THeldMarkers& Held() {
    static THeldMarkers held;
    return held;
}

// Compares device and inode, because a path can be given to a new file while a descriptor still
// refers to the old one. lstat does not follow a symbolic link, so a link under the name does not
// count as the file it points to.
bool SameFile(int fd, const std::string& path) {
    struct stat own {}, named {};
    return ::fstat(fd, &own) == 0 && ::lstat(path.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
           own.st_ino == named.st_ino;
}

// Closing the descriptor gives up the flock with it. A path this process does not hold is left
// alone.
void Release(const std::string& path) {
    THeldMarkers& held = Held();
    std::lock_guard lock(held.Mutex);
    const auto it = held.Fds.find(path);
    if (it == held.Fds.end()) return;
    ::close(it->second);
    held.Fds.erase(it);
}

// A write may take only part of the text, so the loop goes on from the bytes already done; an
// interrupted call is repeated.
bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string TSba_ImportMarker::FileName(const std::string& sessionFile) {
    return TSba_ResultMgr::SessionStem(sessionFile) + "imp";
}

bool TSba_ImportMarker::Read(const std::string& sessionFile, TSba_ImportMarker& marker) {
    const std::string file = FileName(sessionFile);
    if (!FileExists(file)) return false;
    TMemIniFile ini(file);
    marker.ResultID = ini.ReadInteger(Section, "ResultID", -1);
    marker.NewSession = ini.ReadBool(Section, "NewSession", false);
    marker.DBType = ini.ReadInteger(Section, "DBType", 1);
    marker.CurrServer = ini.ReadString(Section, "CurrServer", "");
    marker.DataBaseName = ini.ReadString(Section, "DataBaseName", "");
    marker.DataBaseId = ini.ReadString(Section, "DataBaseId", "");
    // A file without a ResultID yields the default -1 and so counts as no marker, although the
    // other fields have been filled by then. When the file is missing, the marker passed in is not
    // touched.
    return marker.ResultID >= 0;
}

void TSba_ImportMarker::Write(const std::string& sessionFile) const {
    const std::string file = FileName(sessionFile);
    TMemIniFile ini;
    ini.WriteInteger(Section, "ResultID", ResultID);
    ini.WriteBool(Section, "NewSession", NewSession);
    ini.WriteInteger(Section, "DBType", DBType);
    ini.WriteString(Section, "CurrServer", CurrServer);
    ini.WriteString(Section, "DataBaseName", DataBaseName);
    if (!DataBaseId.empty()) ini.WriteString(Section, "DataBaseId", DataBaseId);
    const std::string text = ini.GetText();
    // A new file, locked before it takes the marker's name and held until the marker goes: never
    // half written, and never without its lock under that name.
    const std::string temp = ExtractFilePath(file) + "." + ExtractFileName(file) + "." + NewIdentity();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw EInOutError("Cannot write the import marker " + file + ": " + SysErrorMessage(errno));
    // The order matters: the lock is taken and the text is on disk before the rename, which
    // replaces an older marker in one step.
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0 &&
                         ::rename(temp.c_str(), file.c_str()) == 0;
    if (!written) {
        const int error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        throw EInOutError("Cannot write the import marker " + file + ": " + SysErrorMessage(error));
    }
    THeldMarkers& held = Held();
    std::lock_guard lock(held.Mutex);
    // An earlier marker of the same path lost its name in the rename, so its descriptor is closed
    // here; otherwise it would leak when the map entry is overwritten.
    if (const auto it = held.Fds.find(file); it != held.Fds.end()) ::close(it->second);
    held.Fds[file] = fd;
}

bool TSba_ImportMarker::Exists(const std::string& sessionFile) { return FileExists(FileName(sessionFile)); }

bool TSba_ImportMarker::HeldByAnother(const std::string& sessionFile) {
    const std::string file = FileName(sessionFile);
    {
        THeldMarkers& held = Held();
        std::lock_guard lock(held.Mutex);
        // A flock belongs to the open file, not to the process, so the probe below would find this
        // process's own marker busy. It is therefore recognised by the map first.
        if (const auto it = held.Fds.find(file); it != held.Fds.end() && SameFile(it->second, file)) return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_NONBLOCK keeps the open from waiting should the name belong to a pipe. The probe takes
        // a shared lock, so two probing processes do not take each other for an importer.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return false;
        int rc;
        while ((rc = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
        }
        const bool busy = rc != 0 && errno == EWOULDBLOCK;
        // The lock taken is of the file the name gives now (a new marker may have replaced it).
        const bool current = SameFile(fd, file);
        ::close(fd);
        if (busy) return true;
        if (current) return false;
    }
    // The name changed hands at each attempt, so some process is at work on it; the answer is the
    // cautious one.
    return true;
}

void TSba_ImportMarker::Remove(const std::string& sessionFile) {
    // The name goes before the lock: in the other order another process could find the marker
    // unlocked and take this import for a killed one.
    DeleteFile(FileName(sessionFile));
    Release(FileName(sessionFile));
}

}  // namespace sba
