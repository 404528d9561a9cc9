/*
 * Writes output files so that a name passes from old to new contents in one rename, and removes
 * what earlier or interrupted runs left in a folder. A TOutputFile gathers the bytes in a locked
 * temporary file beside the target, and Commit renames it; without Commit the target stays as it
 * was. The folder's record holds an identity, which goes into the temporary names, and the size
 * and hash of the files last written. RemoveOutputLeftovers finds abandoned temporaries by
 * identity and lock; RemoveEarlierOutputs compares the hashes and belongs after the writing.
 */
#include "OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "Identity.h"
#include "IniFiles.h"
#include "RegularFile.h"

namespace sba {

namespace {

constexpr mode_t kOutputMode = 0644;

// Needs the GNU strerror_r, which returns the text and may leave buf unused; the POSIX variant
// returns an int.
std::string SystemReason(int error) {
    char buf[256] = {0};
    return strerror_r(error, buf, sizeof buf);
}

constexpr char kRecordSection[] = "Output";
constexpr char kFilesSection[] = "Files";
constexpr size_t kMaxRecordBytes = size_t{1} << 20;

// Keeps the slash, so folder plus name gives the path again: "out/a.txt" gives "out/", and "a.txt"
// gives an empty string.
std::string FolderOf(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string RecordPath(const std::string& folder) {
    return (folder.empty() ? std::string() : folder.back() == '/' ? folder : folder + "/") + OutputRecordName;
}

// A file name of the folder itself: no folders in it, not the record.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name != OutputRecordName;
}

// A folder's output record. Exists without an Identity: what stands in its place is no record of ours
// (a link, no regular file, text without an identity).
struct TOutputRecord {
    bool Exists = false;
    std::string Identity;
    std::map<std::string, std::string> Files;  // name -> proof
};

TOutputRecord ReadRecord(const std::string& folder) {
    TOutputRecord record;
    const std::string path = RecordPath(folder);
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as something standing in the
    // record's place.
    if (::lstat(path.c_str(), &st) != 0) return record;
    record.Exists = true;
    std::string text;
    if (!ReadRegularFile(path, text, kMaxRecordBytes, false)) return record;
    IniData ini;
    ini.Parse(text);
    const IniData::Section* head = ini.FindSection(kRecordSection, true);
    const IniData::Entry* id = head ? IniData::FindKey(*head, "Identity", true) : nullptr;
    if (!id || !IsIdentity(id->value)) return record;
    record.Identity = id->value;
    // Names with a folder in them are dropped here, which keeps the later removals inside this
    // folder. Of a repeated name the last proof counts.
    if (const IniData::Section* files = ini.FindSection(kFilesSection, true))
        for (const IniData::Entry& e : files->entries)
            if (!e.isComment && IsPlainName(e.key)) record.Files[e.key] = e.value;
    return record;
}

void WriteRecord(const std::string& folder, const TOutputRecord& record) {
    std::string text = std::string("[") + kRecordSection + "]\nIdentity=" + record.Identity + "\n[" + kFilesSection + "]\n";
    for (const auto& [name, proof] : record.Files) text += name + "=" + proof + "\n";
    WriteOutputFile(RecordPath(folder), text);
}

// "<size> <hash of the bytes>" of the regular file at Path (a link is none); empty when there is none.
std::string FileProof(const std::string& path) {
    struct stat st {};
    const int fd = OpenRegularFile(path, false, &st);
    if (fd < 0) return "";
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    uint64_t size = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            // Without a whole read there is no proof, and RemoveEarlierOutputs then leaves the
            // file alone.
            return "";
        }
        if (n == 0) break;
        // The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash.
        for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
        size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    // The longest text is 20 digits, a blank, 16 hex digits and the terminator: 38 bytes.
    char proof[48];
    std::snprintf(proof, sizeof proof, "%llu %016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return proof;
}

// "<folder>/.<name>.[<identity>.]XXXXXX" for mkostemp.
std::string TempPattern(const std::string& fileName) {
    const std::string folder = FolderOf(fileName);
    const std::string name = fileName.substr(folder.size());
    // Without an identity the pattern is ".a.txt.XXXXXX", which TempTarget does not recognise, so
    // such a leftover stays.
    const TOutputRecord record = ReadRecord(folder);
    return folder + "." + name + "." + (record.Identity.empty() ? "" : record.Identity + ".") + "XXXXXX";
}

constexpr size_t kTempSuffix = 7;  // "." and the six characters of mkostemp

// The target of a new file's name that carries Identity ("." + target + "." + identity + "." + six
// characters); empty for another name.
std::string TempTarget(const std::string& name, const std::string& identity) {
    // With an identity of 10 characters, tail is 7 + 1 + 10 = 18. A name for "a.txt" then has 24
    // characters: the dots sit at 6 and 17, the identity starts at 7, and the target is the 24 - 1
    // - 18 = 5 characters from 1.
    const size_t tail = kTempSuffix + 1 + identity.size();
    // The length test comes first: it keeps the indexes below in range and demands a target of at
    // least one character.
    if (name.size() < 2 + tail || name[0] != '.' || name[name.size() - kTempSuffix] != '.' ||
        name[name.size() - tail] != '.')
        return "";
    for (size_t i = name.size() - kTempSuffix + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return "";
    if (!SameIdentity(std::string_view(name).substr(name.size() - tail + 1, identity.size()), identity)) return "";
    return name.substr(1, name.size() - 1 - tail);
}

}  // namespace

const char* const OutputRecordName = ".sbaoutput";

EOutputError::EOutputError(const std::string& fileName, const std::string& reason)
    : EInOutError("Cannot write file \"" + fileName + "\": " + reason), reason_(reason) {}

void CheckOutputTarget(const std::string& fileName) {
    if (fileName.empty()) throw EOutputError(fileName, "No file name");
    const size_t slash = fileName.rfind('/');
    if (slash == fileName.size() - 1) throw EOutputError(fileName, "No file name");
    struct stat st {};
    // A missing target is fine. A link passes too, since the rename replaces the link itself and
    // not what it points to.
    if (::lstat(fileName.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) throw EOutputError(fileName, "It is a folder");
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw EOutputError(fileName, "It is no plain file");
}

TOutputFile::TOutputFile(std::string fileName) : fileName_(std::move(fileName)) {
    CheckOutputTarget(fileName_);
    for (;;) {
        // Built anew in every round, because mkostemp overwrites the six X characters.
        temp_ = TempPattern(fileName_);
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            temp_.clear();
            throw EOutputError(fileName_, SystemReason(error));
        }
        // Locked before anything is written; a cleaner that took the file away in the moment
        // between makes a new one be taken.
        struct stat own {}, named {};
        // A cleaner may have locked and unlinked the file before this lock was taken. The
        // descriptor would still work but its name would be gone, so the name must still lead to
        // the same inode.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &own) == 0 && ::lstat(temp_.c_str(), &named) == 0 &&
            own.st_ino == named.st_ino && own.st_dev == named.st_dev)
            break;
        ::close(fd_);
        fd_ = -1;
    }
    // The lock lasts while either descriptor is open: the file is closed before its rename.
    lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    // The destructor does not run when a constructor throws, so Fail has to remove the temporary
    // file and close the descriptors.
    if (lockFd_ < 0) Fail(SystemReason(errno));
    // mkostemp creates the file for its owner alone; fchmod sets the mode regardless of the umask.
    if (::fchmod(fd_, kOutputMode) != 0) Fail(SystemReason(errno));
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    // Unlinked while the lock is still held, so no cleaner handles the same name in between.
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
}

void TOutputFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(SystemReason(errno));
        // A write that takes nothing would otherwise repeat forever.
        if (n == 0) Fail(SystemReason(EIO));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void TOutputFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the close, so that Fail does not close the same number a second time; it may
    // belong to another file by then.
    fd_ = -1;
    if (::close(fd) != 0) Fail(SystemReason(errno));
}

void TOutputFile::Commit() {
    // Closing first lets an error reported only at close stop the rename. lockFd_ still holds the
    // lock, so a cleaner leaves the temporary file alone until it has its final name.
    Close();
    // The target may have become a folder meanwhile: rename then fails and says so.
    if (::rename(temp_.c_str(), fileName_.c_str()) != 0) Fail(SystemReason(errno));
    committed_ = true;
    ::close(lockFd_);
    lockFd_ = -1;
}

// Does not return. It leaves the object empty, so the destructor finds nothing more to do; the
// target is untouched.
void TOutputFile::Fail(const std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
    throw EOutputError(fileName_, reason);
}

void WriteOutputFile(const std::string& fileName, const void* data, size_t size) {
    TOutputFile out(fileName);
    out.Write(data, size);
    out.Commit();
}

void RemoveOutputLeftovers(const std::string& folder, const std::function<bool(const std::string& target)>& ours) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    const TOutputRecord record = ReadRecord(dir);
    // The first call in a folder only creates the record, since without an identity no temporary
    // file can be attributed. A failure to write it is dropped, and a later call tries again.
    if (!record.Exists) {
        try {
            WriteRecord(dir, TOutputRecord{true, NewIdentity(), {}});
        } catch (const std::exception&) {
        }
        return;
    }
    if (record.Identity.empty()) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.c_str()), ::closedir);
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        const std::string target = TempTarget(name, record.Identity);
        // Leftovers of the record itself go without asking the caller, who knows only about its
        // own targets.
        if (target.empty() || (target != OutputRecordName && !ours(target))) continue;
        const std::string path = dir + "/" + name;
        // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from waiting on a pipe without
        // a writer.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A writer at work holds its file's lock; a killed one holds none.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
}

void RemoveEarlierOutputs(const std::string& folder, const std::set<std::string>& written) {
    const std::string dir = folder.empty() ? std::string(".") : folder;
    TOutputRecord record = ReadRecord(dir);
    // What stands in the record's place is no record of ours: it is left, and nothing is removed.
    if (record.Exists && record.Identity.empty()) return;
    if (!record.Exists) record.Identity = NewIdentity();
    // With a and b recorded and b and c written, a is removed if its size and hash still match; a
    // file changed since then stays. Either way a leaves the record, which then lists b and c.
    for (const auto& [name, proof] : record.Files) {
        if (written.count(name)) continue;
        const std::string path = dir + "/" + name;
        if (!proof.empty() && FileProof(path) == proof) ::unlink(path.c_str());
    }
    record.Files.clear();
    for (const std::string& name : written) {
        if (!IsPlainName(name)) continue;
        const std::string proof = FileProof(dir + "/" + name);
        // A written name that is no readable regular file by now is not recorded, so a later run
        // will not remove it.
        if (!proof.empty()) record.Files[name] = proof;
    }
    WriteRecord(dir, record);
}

// With stem "page" and ext ".txt", "page12.txt" matches: the first non-digit from 4 on is at 6 =
// 10 - 4. "page.txt" fails the strict length test, as at least one digit is needed. ext must begin
// with a non-digit; an empty one matches nothing.
bool IsNumberedFileName(const std::string& name, std::string_view stem, std::string_view ext) {
    return name.size() > stem.size() + ext.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
           name.find_first_not_of("0123456789", stem.size()) == name.size() - ext.size();
}

}  // namespace sba
