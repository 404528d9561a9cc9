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
#include <memory>

namespace sba {

namespace {

constexpr mode_t kOutputMode = 0644;

std::string SystemReason(int error) {
    char buf[256] = {0};
    return strerror_r(error, buf, sizeof buf);
}

// "<folder>/.<name>.XXXXXX" for mkostemp.
std::string TempPattern(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

constexpr size_t kTempSuffix = 7;  // "." and the six characters of mkostemp

// The target of a new file's name ("." + target + "." + six characters); empty for another name.
std::string TempTarget(const std::string& name) {
    if (name.size() < 2 + kTempSuffix || name[0] != '.' || name[name.size() - kTempSuffix] != '.') return "";
    for (size_t i = name.size() - kTempSuffix + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return "";
    return name.substr(1, name.size() - 1 - kTempSuffix);
}

}  // namespace

EOutputError::EOutputError(const std::string& fileName, const std::string& reason)
    : EInOutError("Cannot write file \"" + fileName + "\": " + reason), reason_(reason) {}

void CheckOutputTarget(const std::string& fileName) {
    if (fileName.empty()) throw EOutputError(fileName, "No file name");
    const size_t slash = fileName.rfind('/');
    if (slash == fileName.size() - 1) throw EOutputError(fileName, "No file name");
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) throw EOutputError(fileName, "It is a folder");
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw EOutputError(fileName, "It is no plain file");
}

TOutputFile::TOutputFile(std::string fileName) : fileName_(std::move(fileName)) {
    CheckOutputTarget(fileName_);
    for (;;) {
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
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &own) == 0 && ::lstat(temp_.c_str(), &named) == 0 &&
            own.st_ino == named.st_ino && own.st_dev == named.st_dev)
            break;
        ::close(fd_);
        fd_ = -1;
    }
    // The lock lasts while either descriptor is open: the file is closed before its rename.
    lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockFd_ < 0) Fail(SystemReason(errno));
    if (::fchmod(fd_, kOutputMode) != 0) Fail(SystemReason(errno));
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
}

void TOutputFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(SystemReason(errno));
        if (n == 0) Fail(SystemReason(EIO));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void TOutputFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(SystemReason(errno));
}

void TOutputFile::Commit() {
    Close();
    // The target may have become a folder meanwhile: rename then fails and says so.
    if (::rename(temp_.c_str(), fileName_.c_str()) != 0) Fail(SystemReason(errno));
    committed_ = true;
    ::close(lockFd_);
    lockFd_ = -1;
}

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
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(dir.c_str()), ::closedir);
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string name = entry->d_name;
        const std::string target = TempTarget(name);
        if (target.empty() || !ours(target)) continue;
        const std::string path = dir + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A writer at work holds its file's lock; a killed one holds none.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
}

bool IsNumberedFileName(const std::string& name, std::string_view stem, std::string_view ext) {
    return name.size() > stem.size() + ext.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
           name.find_first_not_of("0123456789", stem.size()) == name.size() - ext.size();
}

}  // namespace sba
