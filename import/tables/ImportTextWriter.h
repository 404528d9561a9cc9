#pragma once
// TSba_ImportTextWriter: the one writer of the loaders' import text files. Lines are assembled in a
// large buffer and written in big pieces; nobody reads a file before it is closed, so nothing is
// flushed per value. Only a regular file is ever written (a link or a FIFO in its place is refused).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sba {

class TSba_ImportTextWriter {
public:
    static constexpr size_t BufferSize = 1 << 20;

    TSba_ImportTextWriter() = default;
    ~TSba_ImportTextWriter();
    TSba_ImportTextWriter(const TSba_ImportTextWriter&) = delete;
    TSba_ImportTextWriter& operator=(const TSba_ImportTextWriter&) = delete;

    // Creates the file, replacing a regular file of that name; false (reason in Error) on failure.
    bool Create(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes what is buffered and closes; false when any write of the file failed.
    bool Close();
    // Writes what is buffered; false when any write of the file failed.
    bool Flush();
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

    void PutChar(char c) {
        if (size_ == capacity_) Grow(1);
        data_[size_++] = c;
    }
    void PutRaw(std::string_view text);
    void PutInt(int64_t value);
    // A floating-point column as the import files hold it (the messages-hidden rule included).
    void PutFloat(double value);
    // A text that never shifts its row's columns: one holding the delimiter or a line break (and, for
    // the Jet kinds, one starting with a double quote) is quoted with inner quotes doubled on the Jet
    // kinds and has the delimiter and line breaks turned into blanks on the server kind.
    void PutText(std::string_view text, char delimiter, bool serverKind);
    // Ends the line (CR LF) and writes the buffer out once it is large.
    void EndLine();

private:
    // Room for n more bytes.
    char* Room(size_t n) {
        if (capacity_ - size_ < n) Grow(n);
        return data_.get() + size_;
    }
    void Grow(size_t n);
    void WriteBuffer();

    int fd_ = -1;
    bool failed_ = false;
    std::string error_;
    std::string path_;
    // Lines are assembled here; a line longer than the buffer makes it grow.
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace sba
