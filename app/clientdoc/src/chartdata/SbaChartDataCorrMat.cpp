// The correlation matrix of a chart data kept beside a saved graph, and the database pair table it
// replaces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RegularFile.h"
#include "SbaChartData.h"
#include "SbaData.h"

namespace sba {

namespace {

// One cell: R in bytes 0 to 7, Count in 8 to 11, four zero bytes, Z from 16 and P from 24. The
// writer and the reader both use these offsets.
constexpr size_t CellBytes = 32;
// The row count, then the column count, four bytes each.
constexpr size_t HeaderBytes = 8;

// Lowest byte first whatever the machine's own order, so files can move between machines: 258
// becomes 2, 1, 0, 0.
void PutInt32(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

void PutDouble(unsigned char* p, double v) {
    uint64_t u;
    // Copies the bits; reading the double through an integer pointer would be undefined behaviour.
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t GetInt32(const unsigned char* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

double GetDouble(const unsigned char* p) {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

[[noreturn]] void RaiseFileError(const std::string& fileName, const std::string& why) {
    throw EInOutError("Correlation matrix file " + fileName + ": " + why);
}

// Owns one descriptor and closes it on every way out, including the exceptions thrown by
// RaiseFileError. A copy would close the same descriptor twice, hence the deleted operations.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind, so the destructor has nothing more to close.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// One write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
void WriteAll(int fd, const unsigned char* data, size_t size, const std::string& fileName) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) RaiseFileError(fileName, std::strerror(errno));
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void ReadAll(int fd, unsigned char* data, size_t size, const std::string& fileName) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseFileError(fileName, std::strerror(errno));
        // Zero bytes mean the end of the file and set no errno, so this case has its own text.
        if (n == 0) RaiseFileError(fileName, "the file ends early");
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

void TSba_ChartData::SaveCorrelationMatrix(const std::string& fileName) const {
    // Tested before the open, which would truncate: with nothing to save, a file already there
    // keeps its content.
    if (!IsSmartCorrelation() || CorrelationMatrix.empty()) return;
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting on a pipe without a reader. The fstat below then turns away whatever else
    // is not a regular file.
    TFd fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (fd.get() < 0) RaiseFileError(fileName, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) RaiseFileError(fileName, "is not a regular file");
    unsigned char header[HeaderBytes];
    PutInt32(header, static_cast<int32_t>(CorrelationMatrix.size()));
    // The first row stands for the width of them all, so the rows must be equally long or the
    // reader's row boundaries shift.
    PutInt32(header + 4, static_cast<int32_t>(CorrelationMatrix[0].size()));
    WriteAll(fd.get(), header, sizeof header, fileName);
    for (const TSba_CorrVec& row : CorrelationMatrix) {
        // Filled with zeros so that the four unused bytes of a cell have a fixed value.
        std::vector<unsigned char> bytes(row.size() * CellBytes, 0);
        for (size_t c = 0; c < row.size(); ++c) {
            unsigned char* cell = bytes.data() + c * CellBytes;
            PutDouble(cell, row[c].R);
            PutInt32(cell + 8, row[c].Count);
            PutDouble(cell + 16, row[c].Z);
            PutDouble(cell + 24, row[c].P);
        }
        WriteAll(fd.get(), bytes.data(), bytes.size(), fileName);
    }
    // A write error can show up as late as the close, so its result counts. The descriptor is
    // released first, which keeps the destructor from closing it again.
    if (::close(fd.release()) != 0) RaiseFileError(fileName, std::strerror(errno));
}

namespace {

// The side file opened with its counts checked against what the file holds; -1 for a missing file.
int OpenMatrixFile(const std::string& fileName, int32_t& rows, int32_t& cols) {
    struct stat st {};
    TFd fd(OpenRegularFile(fileName, true, &st));
    if (fd.get() < 0) {
        // A missing file is an ordinary answer; other failures throw.
        if (errno == ENOENT) return -1;
        RaiseFileError(fileName, RegularFileRefusal(errno));
    }
    unsigned char header[HeaderBytes];
    ReadAll(fd.get(), header, sizeof header, fileName);
    rows = GetInt32(header);
    cols = GetInt32(header + 4);
    // The counts are checked against the file before anything is made of them.
    if (rows < 0 || cols < 0) RaiseFileError(fileName, "negative row or column count");
    // Rows without columns make 0 cells and would pass the size test below, yet the loader would
    // still create that many rows.
    if (rows > 0 && cols == 0) RaiseFileError(fileName, "rows without cells");
    if (rows == 0 && cols > 0) RaiseFileError(fileName, "cells without rows");
    // Multiplied in 64 bits, where the product of two 32-bit counts always fits.
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    // Wraps round for a file shorter than the header, but the next condition tests that length
    // first. A 3 x 3 matrix takes 8 + 9 * 32 = 296 bytes: 288 are available, which makes room for
    // 9 cells. Dividing avoids the overflow that multiplying the cells could cause.
    const uint64_t available = static_cast<uint64_t>(st.st_size) - HeaderBytes;
    if (static_cast<uint64_t>(st.st_size) < HeaderBytes || cells > available / CellBytes)
        RaiseFileError(fileName, "more cells than the file holds");
    return fd.release();
}

}  // namespace

// True means that the header was read and its counts fit the file. A damaged file throws
// EInOutError instead of answering false.
bool TSba_ChartData::CorrelationMatrixFileExists(const std::string& fileName) {
    int32_t rows = 0, cols = 0;
    const TFd fd(OpenMatrixFile(fileName, rows, cols));
    return fd.get() >= 0;
}

// False is the answer for a missing file alone. A negative maxSide means that the graph sets no
// bound, which leaves the limit by MaxSideFileBytes.
bool TSba_ChartData::LoadCorrelationMatrix(const std::string& fileName, int64_t maxSide) {
    int32_t rows = 0, cols = 0;
    TFd fd(OpenMatrixFile(fileName, rows, cols));
    if (fd.get() < 0) return false;
    // A sparse file holds any count of cells in no space: the graph bounds what is read, else a side
    // file's size.
    if (maxSide >= 0 && (rows > maxSide || cols > maxSide))
        RaiseFileError(fileName, std::to_string(rows) + " x " + std::to_string(cols) +
                                     " cells are more than the graph's " + std::to_string(maxSide) +
                                     " measurements relate");
    if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > static_cast<uint64_t>(MaxSideFileBytes) / CellBytes)
        RaiseFileError(fileName, std::to_string(rows) + " x " + std::to_string(cols) + " cells are more than a side file of " +
                                     std::to_string(MaxSideFileBytes >> 20) + " MB holds");
    // Filled apart and moved in at the end, so a read that fails halfway leaves the former matrix
    // in place.
    TSba_CorrMat matrix(static_cast<size_t>(rows));
    std::vector<unsigned char> bytes(static_cast<size_t>(cols) * CellBytes);
    for (TSba_CorrVec& row : matrix) {
        ReadAll(fd.get(), bytes.data(), bytes.size(), fileName);
        row.resize(static_cast<size_t>(cols));
        for (size_t c = 0; c < row.size(); ++c) {
            const unsigned char* cell = bytes.data() + c * CellBytes;
            row[c].R = GetDouble(cell);
            row[c].Count = GetInt32(cell + 8);
            row[c].Z = GetDouble(cell + 16);
            row[c].P = GetDouble(cell + 24);
        }
    }
    CorrelationMatrix = std::move(matrix);
    return true;
}

void TSba_ChartData::LoadPendingCorrelationMatrix() {
    if (PendingCorrelationFile.empty()) return;
    // The name is taken out before the load, so a file that throws is not tried again on the next
    // call.
    const std::string file = std::exchange(PendingCorrelationFile, std::string());
    int64_t series = 0;
    // Added up over the infos: two infos with 3 and 2 series allow a side of 5.
    for (const TSba_SeriesInfo* info : GetSeriesInfos())
        if (info) series += info->SeriesCount();
    // A graph whose series are made when it is drawn has none yet: the file's own cap holds then.
    if (!LoadCorrelationMatrix(file, series > 0 ? series : -1)) SetSmartCorrelation(false);
}

void TSba_ChartData::SetCorrelationValues(const TSba_CorrMat& values, int32_t index) {
    SetUseQueryCache(false);
    SetSmartCorrelation(true);
    CorrelationMatrix = values;
    SmartCorrBaseTitle.clear();
    int32_t position = 0;
    for (const TSba_SeriesInfo* info : GetSeriesInfos()) {
        if (!info) continue;
        // The base counts series across the infos: with 3 and 2 series, base 4 lies in the second
        // info as its series 1, that is 4 - 3.
        if (SmartCorrBase >= position && SmartCorrBase < position + info->SeriesCount()) {
            if (const TSba_Series* series = info->GetSeries(SmartCorrBase - position))
                SmartCorrBaseTitle = info->GetSeriesName(*series, -1);
            break;
        }
        position += info->SeriesCount();
    }
    SmartCorrBase = index;
    ApplyCorrelationValues();
}

// Spreads the R values of the base's row over the series infos in their order. For infos with 3
// and 2 series and a row of 4 cells, the first gets cells 0 to 2 and the second gets cell 3 alone.
void TSba_ChartData::ApplyCorrelationValues() {
    if (CorrelationMatrix.empty()) return;
    // A base outside the matrix gives no values; cells past the row leave the series without one.
    if (SmartCorrBase < 0 || static_cast<size_t>(SmartCorrBase) >= CorrelationMatrix.size()) return;
    const TSba_CorrVec& row = CorrelationMatrix[static_cast<size_t>(SmartCorrBase)];
    size_t offset = 0;
    for (TSba_SeriesInfo* info : GetSeriesInfos()) {
        if (!info) continue;
        info->CorrelationValues.clear();
        for (int32_t j = 0; j < info->SeriesCount() && offset + static_cast<size_t>(j) < row.size(); ++j)
            info->CorrelationValues.push_back(row[offset + static_cast<size_t>(j)].R);
        // Moves on by the full series count even when the row has run out, so the offset keeps
        // matching the series numbering.
        offset += static_cast<size_t>(info->SeriesCount());
    }
}

void TSba_ChartData::DropCorrelationTable() {
    // Without a data object there is no driver to ask, and nothing is dropped.
    if (TSba_Data* data = GetData()) data->Driver().DropCorrelationTable();
}

}  // namespace sba
