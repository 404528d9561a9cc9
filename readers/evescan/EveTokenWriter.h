#pragma once
// Writes token files (EveTokenFormat.h) through a large buffer. Errors raise EInOutError naming the
// file; a writer destroyed without Close leaves a file without its end-of-file token (a cut file).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "EveTokenFormat.h"

namespace sba {

class TEveTokenWriter {
public:
    TEveTokenWriter() = default;
    explicit TEveTokenWriter(const std::string& fileName) { Open(fileName); }
    ~TEveTokenWriter();
    TEveTokenWriter(const TEveTokenWriter&) = delete;
    TEveTokenWriter& operator=(const TEveTokenWriter&) = delete;

    // Creates or truncates the file and writes the header.
    void Open(const std::string& fileName);
    void Integer(int32_t value);
    void Double(double value);
    // Texts longer than evetokens::MaxStoredText are refused.
    void String(std::string_view text);
    void EndRecord();
    // A whole controller-style record: the code (codes 1000 and above as 28, code - 1000), then the values.
    void Code(int32_t code);
    // Writes the end-of-file token, flushes and closes.
    void Close();
    // Flushes and closes without the end-of-file token (for cut files in tests).
    void CloseWithoutEnd();

    bool IsOpen() const { return fd_ >= 0; }
    // Tokens written since Open (the end-of-file token included once written).
    uint64_t TokenCount() const { return tokens_; }
    const std::string& FileName() const { return fileName_; }

private:
    void Put(const void* data, size_t n);
    void Flush();
    void Require() const;

    int fd_ = -1;
    std::string fileName_;
    std::vector<unsigned char> buf_;
    uint64_t tokens_ = 0;
};

}  // namespace sba
