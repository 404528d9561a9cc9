#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    temp_ = TempPattern(fileName_);
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        throw EOutputError(fileName_, SystemReason(error));
    }
    if (::fchmod(fd_, kOutputMode) != 0) Fail(SystemReason(errno));
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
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
}

void TOutputFile::Fail(const std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    throw EOutputError(fileName_, reason);
}

void WriteOutputFile(const std::string& fileName, const void* data, size_t size) {
    TOutputFile out(fileName);
    out.Write(data, size);
    out.Commit();
}

}  // namespace sba
