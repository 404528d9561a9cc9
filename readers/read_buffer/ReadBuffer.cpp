#include "ReadBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sba::readers {

int OpenRegularFile(const std::string& path, struct stat& st) {
    // Non-blocking, so that a FIFO cannot hold the open; blocking reads afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ssize_t ReadFd(int fd, uint8_t* dst, size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, dst, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

}  // namespace sba::readers
