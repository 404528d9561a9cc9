#pragma once
// What the record readers of the reader libraries share: opening a file for reading, reads that
// outlast signals, and a buffer that keeps a record's unread bytes at hand while it pulls in more.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sba::readers {

// Opens a regular file for reading; a FIFO or a folder is refused without blocking. The descriptor,
// or -1 (nothing stays open); St gets the file's status.
int OpenRegularFile(const std::string& path, struct stat& st);

// read(2), repeated when a signal interrupts it.
ssize_t ReadFd(int fd, uint8_t* dst, size_t n);

class TReadBuffer {
public:
    // Empties the buffer and gives it Size bytes of room: the longest record must fit.
    void Reset(size_t size) {
        buffer_.resize(size);
        pos_ = end_ = 0;
        eof_ = failed_ = false;
    }
    // Empties the buffer and frees its room.
    void Release() {
        buffer_.clear();
        buffer_.shrink_to_fit();
        pos_ = end_ = 0;
        eof_ = failed_ = false;
    }

    // Makes at least N bytes available, moving the unread ones to the front and then calling
    // Pull(dst, room), which answers the bytes it read, 0 at the end or -1 on an error. False when
    // the stream ends or fails first; once it has, no more is pulled.
    template <class TPull>
    bool Ensure(size_t n, TPull&& pull) {
        if (Available() >= n) return true;
        if (failed_ || eof_) return false;
        if (pos_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + pos_, Available());
            end_ -= pos_;
            pos_ = 0;
        }
        while (end_ < n) {
            const ssize_t r = pull(buffer_.data() + end_, buffer_.size() - end_);
            if (r < 0) {
                failed_ = true;
                return false;
            }
            if (r == 0) {
                eof_ = true;
                return false;
            }
            end_ += static_cast<size_t>(r);
        }
        return true;
    }

    const uint8_t* Data() const { return buffer_.data() + pos_; }
    size_t Available() const { return end_ - pos_; }
    void Consume(size_t n) { pos_ += n; }
    // The stream failed (not merely ended).
    bool Failed() const { return failed_; }

private:
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace sba::readers
