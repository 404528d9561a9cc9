/*
 * Implements file and folder operations on POSIX calls while keeping DOS-style habits: masks that
 * ignore ASCII case, attribute bits, and a read-only flag that blocks deletion and overwriting.
 * The flag is the owner's write bit, which the listing, attribute, copy and delete functions all
 * read the same way. Failures come back as false, -1 or an empty result, often with errno telling
 * why, so cleanup code must not overwrite it. Functions that change or remove an entry examine it
 * with lstat or its equivalent, so a symbolic link is treated as itself and not as its target.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PathNames.h"
#include "RegularFile.h"
#include "SysUtils.h"

namespace sba {

namespace {

// Changes only A to Z, independent of the locale. Bytes of multi-byte UTF-8 characters stay as
// they are, so accented letters still differ by case.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// Bytes compare as unsigned, which puts UTF-8 letters after ASCII ones, and a prefix sorts first:
// "file" comes before "file1".
int CompareTextAscii(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Length of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t CharLen(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    // A sequence cut off by the end of the string counts as one byte, so callers that advance by
    // the result never pass the end.
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Matches greedily and remembers only the latest star. On a mismatch that star takes one more
// character and matching restarts behind it. With name "abcbd" and mask "a*bd", the star first
// takes nothing, "b" matches, "c" fails against "d", and the star grows to "bc" before "bd"
// matches. A "?" takes a whole UTF-8 character, not a byte.
bool GlobMatch(const std::string& name, const std::string& mask) {
    size_t n = 0, m = 0;
    size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            n += CharLen(name, n);
            ++m;
        } else if (m < mask.size() && LowerAscii(mask[m]) == LowerAscii(name[n])) {
            ++n;
            ++m;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            starName += CharLen(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// Separators at the end removed; a lone "/" (the root) stays.
std::string StripTrailing(const std::string& path) {
    std::string r = path;
    while (r.size() > 1 && IsPathDelimiter(r.back())) r.pop_back();
    return r;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (mask.empty() || mask == "*" || mask == "*.*") return true;
    if (GlobMatch(name, mask)) return true;
    // A final ".*" also accepts names without an extension: "read*.*" fails on "readme" above
    // because there is no dot, but "read*" matches it here.
    if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0)
        return GlobMatch(name, mask.substr(0, mask.size() - 2));
    return false;
}

// Of the bits in attr only faDirectory matters: without it folders are left out, while other
// entries are listed whatever attr says. A folder that cannot be opened gives an empty list.
std::vector<TSearchRec> FindFiles(const std::string& pattern, int32_t attr) {
    std::vector<TSearchRec> result;
    std::string folder = ExtractFilePath(pattern);
    std::string mask = ExtractFileName(pattern);
    std::string dirName = folder.empty() ? std::string(".") : folder;
    DIR* dir = opendir(dirName.c_str());
    if (!dir) return result;
    int dfd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchesMask(name, mask)) continue;
        struct stat lst {};
        // An entry deleted since readdir returned it is skipped, and the rest of the listing goes
        // on.
        if (fstatat(dfd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0) continue;
        TSearchRec rec;
        rec.Name = name;
        struct stat st = lst;
        if (S_ISLNK(lst.st_mode)) {
            rec.Attr |= faSymLink;
            // Size, type and write bit come from the link's target. A link whose target cannot be
            // reached is listed as an empty writable file with the link's own time.
            if (fstatat(dfd, e->d_name, &st, 0) != 0) {
                st = lst;
                st.st_size = 0;
                st.st_mode = S_IFREG | 0600;
            }
        }
        if (S_ISDIR(st.st_mode)) rec.Attr |= faDirectory;
        else rec.Attr |= faArchive;
        if (!(st.st_mode & S_IWUSR)) rec.Attr |= faReadOnly;
        rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        rec.ModifiedUnix = static_cast<int64_t>(st.st_mtime);
        if ((rec.Attr & faDirectory) && !(attr & faDirectory)) continue;
        result.push_back(std::move(rec));
    }
    closedir(dir);
    // readdir returns entries in no fixed order. Names equal but for case fall back to byte order,
    // so "B.txt" always comes before "b.txt".
    std::sort(result.begin(), result.end(), [](const TSearchRec& a, const TSearchRec& b) {
        int c = CompareTextAscii(a.Name, b.Name);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return result;
}

// stat follows links, so a dangling link does not exist here. Anything that is not a folder counts
// as a file, devices and FIFOs included.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int32_t FileGetAttr(const std::string& path) {
    struct stat lst {};
    // With a trailing separator lstat would follow a link to a folder, and faSymLink would be
    // lost.
    if (path.empty() || lstat(StripTrailing(path).c_str(), &lst) != 0) return -1;
    int32_t attr = 0;
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode)) {
        attr |= faSymLink;
        if (stat(path.c_str(), &st) != 0) return attr | faArchive;
    }
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    else attr |= faArchive;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    return attr;
}

bool FileSetAttr(const std::string& path, int32_t attr) {
    std::string p = StripTrailing(path);
    struct stat st {};
    if (p.empty() || lstat(p.c_str(), &st) != 0) return false;
    // chmod would follow the link and change its target, so a link is left alone and reported as
    // done.
    if (S_ISLNK(st.st_mode)) return true;
    mode_t mode = st.st_mode & 07777;
    // Only the owner's write bit moves: 0644 becomes 0444 when faReadOnly is set, and 0444 becomes
    // 0644 when it is not.
    mode_t wanted = (attr & faReadOnly) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
    if (wanted == mode) return true;
    return chmod(p.c_str(), wanted) == 0;
}

bool CopyFile(const std::string& src, const std::string& dst, bool failIfExists, bool followSourceLink) {
    if (src.empty() || dst.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat sst {};
    int in = OpenRegularFile(src, followSourceLink, &sst);
    if (in < 0) return false;
    struct stat dstSt {};
    bool dstExists = lstat(dst.c_str(), &dstSt) == 0;
    if (dstExists) {
        // The target is judged before anything is written. Comparing device and inode finds the
        // source even under another spelling or a hard link. The write bit needs its own test
        // because rename asks for permission on the folder, not on the file it replaces.
        int err = 0;
        if (failIfExists) err = EEXIST;
        else if (S_ISLNK(dstSt.st_mode) || S_ISDIR(dstSt.st_mode)) err = EISDIR;
        else if (!S_ISREG(dstSt.st_mode)) err = EOPNOTSUPP;  // a FIFO, a device node, a socket
        else if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) err = EINVAL;
        else if (!(dstSt.st_mode & S_IWUSR)) err = EACCES;
        if (err != 0) {
            close(in);
            errno = err;
            return false;
        }
    }
    // The bytes go to a new file of our own beside the target, which replaces the target only
    // when it is complete: a failed copy leaves the target as it was.
    std::string folder = ExtractFilePath(dst);
    // The temporary file lies in the target's folder because rename cannot cross file systems.
    // mkostemp replaces the X characters in place, so temp then holds the real name used by the
    // rename and the cleanup.
    std::string temp = (folder.empty() ? std::string() : folder) + "." + ExtractFileName(dst) + ".XXXXXX";
    int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        int err = errno;
        close(in);
        errno = err;
        return false;
    }
    mode_t mode = sst.st_mode & 0777;
    bool ok = true;
    const size_t bufSize = ReadBlockSize(sst.st_size, size_t{1} << 20);
    const std::unique_ptr<char[]> buf(new char[bufSize]);
    for (;;) {
        ssize_t got = read(in, buf.get(), bufSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        ssize_t done = 0;
        // write may take less than it was given: of 1000 bytes the first call may take 600, and
        // the next then starts at offset 600 with 400 left.
        while (done < got) {
            ssize_t w = write(out, buf.get() + done, static_cast<size_t>(got - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // Saved now because the close and unlink calls below may change errno.
    int err = errno;
    if (ok) {
        // The times are set after the last write, which would otherwise renew the modification
        // time. A failure here is ignored, unlike one of fchmod, without which the copy would keep
        // mkostemp's 0600.
        struct timespec times[2] = {sst.st_atim, sst.st_mtim};
        futimens(out, times);
        if (fchmod(out, mode) != 0) {
            ok = false;
            err = errno;
        }
    }
    // Some file systems report a failed write only at close, so the copy is not complete until
    // this succeeds.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    close(in);
    if (ok) {
        int r;
        if (failIfExists) {
            // The target may have appeared since the lstat above. RENAME_NOREPLACE tests and
            // renames in one step, so such a file is not overwritten.
            r = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
            if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the exclusive rename: a new link is exclusive too.
                r = link(temp.c_str(), dst.c_str());
                if (r == 0) unlink(temp.c_str());
            }
        } else {
            r = rename(temp.c_str(), dst.c_str());
        }
        if (r != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        unlink(temp.c_str());
        errno = err;
    }
    return ok;
}

bool DeleteFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // unlink needs write permission on the folder only, so a read-only file has to be refused
    // here.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool CreateDir(const std::string& path) {
    std::string p = StripTrailing(path);
    return !p.empty() && mkdir(p.c_str(), 0777) == 0;
}

// Creates missing parents first by calling itself: for "/a/b/c" with only "/a" present, the inner
// call makes "/a/b" and this one then makes "c". Folders made before a failure stay.
bool ForceDirectories(const std::string& path) {
    std::string p = StripTrailing(path);
    if (p.empty()) {
        errno = ENOENT;
        return false;
    }
    if (DirectoryExists(p)) return true;
    std::string parent = StripTrailing(ExtractFilePath(p));
    if (!parent.empty() && parent != p && !DirectoryExists(parent)) {
        if (!ForceDirectories(parent)) return false;
    }
    if (mkdir(p.c_str(), 0777) == 0) return true;
    // Another process may create the folder between the test and mkdir, which still counts as
    // success if it is a folder.
    return errno == EEXIST && DirectoryExists(p);
}

bool RemoveDir(const std::string& path) {
    std::string p = StripTrailing(path);
    struct stat st {};
    if (p.empty() || lstat(p.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return rmdir(p.c_str()) == 0;
}

namespace {

// Removes the entry Name of the folder open as DirFd; folders are walked through descriptors
// opened with O_NOFOLLOW, so a link swapped in meanwhile is never followed.
bool DeleteTreeAt(int dirFd, const std::string& name, int depth) {
    struct stat st {};
    // An entry that is already gone counts as deleted, here and at both removals below.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
    // Each level keeps a descriptor open and uses stack while its children are removed, so the
    // depth is bounded.
    if (depth > 256) {
        errno = ELOOP;
        return false;
    }
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the stream owns fd and closedir closes it; only on failure must it be closed
    // here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // Names are collected before anything is removed, as changing a folder while readdir walks it
    // may skip entries.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    bool ok = true;
    for (const std::string& child : names)
        if (!DeleteTreeAt(dirfd(dir), child, depth + 1)) ok = false;
    closedir(dir);
    if (!ok) return false;
    return unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

bool DeleteTree(const std::string& path) {
    std::string p = StripTrailing(path);
    if (p.empty()) {
        errno = ENOENT;
        return false;
    }
    return DeleteTreeAt(AT_FDCWD, p, 0);
}

// Answers for the nearest existing ancestor, so a folder not created yet can be asked about: with
// only "/data" present, "/data/new/x" climbs twice. A relative path that runs out of parents gives
// -1.
int64_t DiskFreeSpace(const std::string& path) {
    std::string p = StripTrailing(path);
    if (p.empty()) return -1;
    for (;;) {
        struct statvfs vfs {};
        if (statvfs(p.c_str(), &vfs) == 0)
            return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR) return -1;
        std::string parent = StripTrailing(ExtractFilePath(p));
        if (parent.empty() || parent == p) return -1;
        p = parent;
    }
}

// Puts the low 22 bits of the process id above a 42-bit millisecond counter.
uint64_t NewLocallyUniqueId() {
    static std::atomic<uint64_t> last{0};
    constexpr uint64_t counterBits = 42;
    constexpr uint64_t counterMask = (uint64_t{1} << counterBits) - 1;
    uint64_t nowMs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count()) &
                     counterMask;
    uint64_t prev = last.load();
    uint64_t next;
    do {
        // Taking at least prev + 1 keeps ids distinct within one millisecond and when the clock
        // steps back: two calls at 5000 give 5000 and 5001. A failed exchange reloads prev, so
        // next is computed again from the newer value.
        next = std::max(prev + 1, nowMs) & counterMask;
    } while (!last.compare_exchange_weak(prev, next));
    uint64_t pid = static_cast<uint64_t>(getpid()) & ((uint64_t{1} << (64 - counterBits)) - 1);
    return (pid << counterBits) | next;
}

// Only a probe: the lock it takes is released again, so the answer describes this moment and
// reserves nothing.
bool CanOpenExclusive(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return false;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool free = true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) free = false;
    else flock(fd, LOCK_UN);
    if (free) {
        // On Linux flock and fcntl locks normally do not see each other, so both kinds are tested.
        // A length of 0 covers the file to its end, and F_UNLCK in the reply means no lock
        // conflicts.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 0;
        if (fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type != F_UNLCK) free = false;
    }
    close(fd);
    return free;
}

// Walks the path from the left, keeping components that exist as spelled and searching the folder
// without regard to ASCII case for the others. If the disk holds "/data/a.txt", "/Data/A.txt"
// becomes exactly that.
std::string ResolvePathCase(const std::string& path) {
    std::string p = ToSlashes(path);
    struct stat st {};
    if (p.empty() || lstat(p.c_str(), &st) == 0) return p;
    std::string resolved = p[0] == '/' ? "/" : "";
    size_t pos = p[0] == '/' ? 1 : 0;
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        std::string comp = p.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        std::string candidate = resolved + comp;
        if (!comp.empty() && comp != "." && comp != ".." && lstat(candidate.c_str(), &st) != 0) {
            std::string found;
            DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
            if (dir) {
                std::vector<std::string> matches;
                while (dirent* e = readdir(dir))
                    if (SameTextAscii(e->d_name, comp)) matches.emplace_back(e->d_name);
                closedir(dir);
                // Several names may differ only by case; the smallest in byte order is taken, so
                // the choice does not depend on readdir's order.
                if (!matches.empty()) found = *std::min_element(matches.begin(), matches.end());
            }
            // Nothing matches, so the rest keeps the caller's spelling behind the part already
            // resolved, which suits a file yet to be created.
            if (found.empty()) return resolved + p.substr(pos);
            candidate = resolved + found;
        }
        if (next == std::string::npos) return candidate;
        resolved = candidate + "/";
        pos = next + 1;
    }
    return resolved;
}

std::string SysErrorMessage(int errorCode) {
    char buf[256] = {0};
    // GNU strerror_r returns the text (which may or may not be buf).
    const char* text = strerror_r(errorCode, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

}  // namespace sba
