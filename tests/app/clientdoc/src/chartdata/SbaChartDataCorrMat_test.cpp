// The correlation-matrix side file of a saved graph: its bytes, reading it back, and files that are
// missing, short, lying about their counts or no regular files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "SysUtils.h"
#include "TestChartData.h"
#include "TestSupport.h"

namespace sba {
namespace {

namespace fs = std::filesystem;

// Stream buffer iterators skip no whitespace and stop at no zero byte, so the string holds the
// file byte for byte. A file that can't be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The counts go in unchecked, rows first, so a test can also claim negative or huge ones.
std::string Header(int32_t rows, int32_t cols) {
    std::string h(8, '\0');
    std::memcpy(h.data(), &rows, 4);  // the test machine is little-endian, as the file
    std::memcpy(h.data() + 4, &cols, 4);
    return h;
}

// A 3 by 3 matrix with the correlation switched on, which is the state in which saving writes a
// file. R, Count, Z and P are computed from the row and column, so a swapped index or field shows:
// cell (1, 2) is R 1 - 1 = 0, Count 12, Z 0.2, P -1.5.
class CorrMatFile : public ::testing::Test {
protected:
    CorrMatFile() {
        data.SetSmartCorrelation(true);
        data.CorrelationMatrix.assign(3, TSba_CorrVec(3));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) data.CorrelationMatrix[r][c] = {r - c * 0.5, 10 * r + c, 0.1 * c, -1.5 * r};
    }
    test::TempDir dir;
    // Members are initialized in the order they are declared, so dir has to stand before file.
    std::string file = dir.file("Result1_Graph1_CorrMat.bin");
    test::TTestChartData data;
};

// The size is 8 header bytes plus 9 cells of 32 bytes, 8 + 288 = 296.
TEST_F(CorrMatFile, ThreeByThreeIs296LittleEndianBytesAndReadsBackEqual) {
    data.SaveCorrelationMatrix(file);
    const std::string bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 296u);
    EXPECT_EQ(bytes.substr(0, 8), Header(3, 3));
    // Row 1, cell 2: R at 0, Count at 8, reserved zeros at 12, Z at 16, P at 24.
    const char* cell = bytes.data() + 8 + (3 + 2) * 32;
    // The fields are copied out with memcpy because a place inside a string need not be aligned
    // for a double. Cell (1, 2) is the sixth in row order and starts at 8 + 5 * 32 = 168.
    double r, z, p;
    int32_t count;
    std::memcpy(&r, cell, 8);
    std::memcpy(&count, cell + 8, 4);
    std::memcpy(&z, cell + 16, 8);
    std::memcpy(&p, cell + 24, 8);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(std::string(cell + 12, 4), std::string(4, '\0'));
    EXPECT_EQ(z, 0.2);
    EXPECT_EQ(p, -1.5);

    test::TTestChartData back;
    ASSERT_TRUE(back.LoadCorrelationMatrix(file));
    ASSERT_EQ(back.CorrelationMatrix.size(), 3u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(back.CorrelationMatrix[i][j].R, data.CorrelationMatrix[i][j].R);
            EXPECT_EQ(back.CorrelationMatrix[i][j].Count, data.CorrelationMatrix[i][j].Count);
            EXPECT_EQ(back.CorrelationMatrix[i][j].Z, data.CorrelationMatrix[i][j].Z);
            EXPECT_EQ(back.CorrelationMatrix[i][j].P, data.CorrelationMatrix[i][j].P);
        }
}

// Either condition alone stops the write: first a full matrix with the correlation off, then an
// empty one with it on.
TEST_F(CorrMatFile, NothingIsWrittenWhileOffOrEmpty) {
    data.SetSmartCorrelation(false);
    data.SaveCorrelationMatrix(file);
    EXPECT_FALSE(fs::exists(file));
    data.SetSmartCorrelation(true);
    data.CorrelationMatrix.clear();
    data.SaveCorrelationMatrix(file);
    EXPECT_FALSE(fs::exists(file));
}

// A missing file is an ordinary answer, false, while a file that is there but can't be used
// raises.
TEST_F(CorrMatFile, AMissingFileIsFalseAndLeavesTheMatrix) {
    EXPECT_FALSE(data.LoadCorrelationMatrix(dir.file("none.bin")));
    EXPECT_EQ(data.CorrelationMatrix.size(), 3u);
}

// The counts have to be checked against the file's size before memory is taken. Header(2, 2)
// promises 128 cell bytes where 96 follow, and the product of the two huge counts times 32 no
// longer fits 64 bits. With one count zero no cell bytes are due, so the size alone can't reject
// such a header.
TEST_F(CorrMatFile, BadFilesRaiseBeforeAnythingIsMade) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", std::string(5, '\0')},
        {"negative rows", Header(-1, 3)},
        {"negative columns", Header(3, -2)},
        {"more cells than the file holds", Header(2, 2) + std::string(32 * 3, '\0')},
        {"huge counts", Header(0x7FFFFFFF, 0x7FFFFFFF)},
        {"rows without cells", Header(1000000, 0)},
        {"cells without rows", Header(0, 8388608)},
        {"the most cells without rows", Header(0, 0x7FFFFFFF)},
    };
    // ru_maxrss is a peak that never falls, so memory taken and freed again before the throw still
    // counts.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    for (const auto& c : cases) {
        dir.write("bad.bin", c.bytes);
        EXPECT_THROW(data.LoadCorrelationMatrix(dir.file("bad.bin")), EInOutError) << c.what;
        EXPECT_EQ(data.CorrelationMatrix.size(), 3u) << c.what;
    }
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes taken by files of eight bytes";
    // Zero by zero is the one pair with a zero count that is accepted. It loads as true and
    // replaces the three rows with none.
    dir.write("empty.bin", Header(0, 0));
    EXPECT_TRUE(data.LoadCorrelationMatrix(dir.file("empty.bin")));
    EXPECT_TRUE(data.CorrelationMatrix.empty());
}

// Opening a pipe can block until its other end is opened, and nobody opens it here, so the kind of
// file has to be found out without waiting.
TEST_F(CorrMatFile, NoRegularFileIsReadOrWritten) {
    const std::string fifo = dir.file("fifo.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(data.LoadCorrelationMatrix(fifo), EInOutError);
    EXPECT_THROW(data.SaveCorrelationMatrix(fifo), EInOutError);
    fs::create_directory(dir.file("folder.bin"));
    EXPECT_THROW(data.LoadCorrelationMatrix(dir.file("folder.bin")), EInOutError);
    EXPECT_THROW(data.SaveCorrelationMatrix(dir.file("missing/folder.bin")), EInOutError);
}

}  // namespace
}  // namespace sba
