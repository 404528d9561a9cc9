/*
 * Opens and reads files whose kind and size are not known beforehand. OpenRegularFile gives a
 * descriptor for a regular file or -1; ReadRegularFile uses it to load a whole file under a cap,
 * and TFileBlocks takes over such a descriptor and serves the bytes through a buffer that Consume
 * advances and Fill refills. Failures leave their reason in errno, which RegularFileRefusal turns
 * into words, so a caller must take errno before another call changes it.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace sba {

int OpenRegularFile(const std::string& path, bool followLink, struct stat* st) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A first look without opening: opening a device may act on it.
    struct stat pre {};
    // lstat describes the link itself, which the next test needs in order to see it; stat
    // describes what the link leads to.
    const int looked = followLink ? ::stat(path.c_str(), &pre) : ::lstat(path.c_str(), &pre);
    if (looked != 0) return -1;
    if (!followLink && S_ISLNK(pre.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(pre.st_mode)) {
        errno = S_ISDIR(pre.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    // Should a FIFO have taken the file's place since the look, O_NONBLOCK keeps the open from
    // waiting for a writer, and O_NOFOLLOW refuses a link put there.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    int fd;
    do fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat& s = st ? *st : own;
    // The entry may have been swapped since the first look.
    int err = 0;
    if (::fstat(fd, &s) != 0) err = errno;
    else if (!S_ISREG(s.st_mode)) err = S_ISDIR(s.st_mode) ? EISDIR : ENODEV;
    if (err != 0) {
        ::close(fd);
        // close may change errno, so the reason is put back after it.
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const std::string& path, std::string& text, int64_t maxBytes, bool followLink) {
    text.clear();
    struct stat st {};
    const int fd = OpenRegularFile(path, followLink, &st);
    if (fd < 0) return false;
    if (st.st_size > maxBytes) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    // The file may grow while it is read: never more than the cap.
    std::string out;
    // The extra byte leaves room for the read that finds the end: a file of 10 bytes gets 11, and
    // the second read returns 0 without growing the buffer.
    out.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (static_cast<int64_t>(have) > maxBytes) break;
            // The buffer stops one byte above the cap, and that byte proves the file too large:
            // with a cap of 100 it ends at 101 bytes, and filling it leads to EFBIG.
            out.resize(std::min<size_t>(out.size() * 2 + 4096, static_cast<size_t>(maxBytes) + 1));
        }
        const ssize_t r = ::read(fd, out.data() + have, out.size() - have);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (r == 0) break;
        have += static_cast<size_t>(r);
    }
    ::close(fd);
    if (static_cast<int64_t>(have) > maxBytes) {
        errno = EFBIG;
        return false;
    }
    out.resize(have);
    text = std::move(out);
    return true;
}

size_t ReadBlockSize(int64_t fileSize, size_t most) {
    constexpr int64_t Page = 4096;
    // A file of 100 bytes gives 4096, one of 10000 gives 10001; the test against INT64_MAX keeps
    // the addition from overflowing.
    const int64_t wanted = std::max(fileSize < INT64_MAX ? fileSize + 1 : fileSize, Page);
    return static_cast<size_t>(std::min(static_cast<uint64_t>(wanted), static_cast<uint64_t>(most)));
}

TFileBlocks::TFileBlocks(int fd, size_t block) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) expected_ = static_cast<uint64_t>(st.st_size);
    // A block no larger than the file needs, so that small files cost no large buffer.
    block_ = std::max<size_t>(2, ReadBlockSize(static_cast<int64_t>(expected_), block));
    // The block has at least 2 bytes because Fill grows the buffer when less than half a block is
    // free. With 1 that half would be 0, a full buffer would not grow, and a read of no bytes
    // would pass for the end of the file.
    buf_.reset(new char[block_]);
    size_ = block_;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileBlocks::~TFileBlocks() {
    if (fd_ >= 0) ::close(fd_);
}

// Moves or replaces the buffer's contents, so pointers taken from begin() or end() before the call
// must be taken anew.
bool TFileBlocks::Fill() {
    if (eof_) return true;
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A piece longer than the buffer: the buffer grows.
    if (size_ - end_ < block_ / 2) {
        std::unique_ptr<char[]> wider(new char[size_ * 2]);
        std::memcpy(wider.get(), buf_.get(), end_);
        buf_ = std::move(wider);
        size_ *= 2;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buf_.get() + end_, size_ - end_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) eof_ = true;
        end_ += static_cast<size_t>(got);
        read_ += static_cast<uint64_t>(got);
        return true;
    }
}

std::string RegularFileRefusal(int errorCode, int64_t maxBytes) {
    switch (errorCode) {
        case EISDIR: return "is a folder";
        case ENODEV: return "is not a regular file";
        case ELOOP: return "is a symbolic link";
        case EFBIG: {
            // A cap of whole MiB is told in MiB, others in bytes: 1000 gives "1000 bytes".
            const int64_t mib = maxBytes >> 20;
            return mib > 0 && (mib << 20) == maxBytes ? "is larger than " + std::to_string(mib) + " MiB"
                                                      : "is larger than " + std::to_string(maxBytes) + " bytes";
        }
        default: break;
    }
    char buf[256] = {0};
    // This strerror_r returns the text's address, which need not be buf.
    const char* t = strerror_r(errorCode, buf, sizeof buf);
    return t ? std::string(t) : std::string();
}

}  // namespace sba
