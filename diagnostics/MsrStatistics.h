#pragma once
// The statistics record of one measurement-tree item, filled by the tree configurations from graph
// data and read by the column texts of the item's data object. An Avg at or below NoMsrData means
// the item has no data.
#include <cstdint>

namespace sba {

constexpr double NoMsrData = -1e100;

struct TMsrStatistics {
    double Avg = NoMsrData;  // seconds
    double Count = 0;
    double Min = 0;
    double Max = 0;
    double Std = 0;
    double Total = 0;        // Avg x Count
    double SumSquares = 0;
    double PctOfCaller = 0;
    double PctOfRoot = 0;
    bool Worst = false;      // on the worst path
    double MaxChildPct = 0;  // the largest PctOfCaller among the children

    bool HasData() const { return Avg > NoMsrData; }
};

// The column ids of the measurement trees.
enum : int32_t {
    MsrColumnName = 0,
    MsrColumnAvg = 2,
    MsrColumnCount = 3,
    MsrColumnMin = 4,
    MsrColumnMax = 5,
    MsrColumnStd = 6,
    MsrColumnPctOfCaller = 7,
    MsrColumnPctOfRoot = 8,
    MsrColumnTotal = 9,
    MsrColumnMethod = 10,
    MsrColumnSql = 11,
    MsrColumnWorst = 12,
    MsrColumnUrl = 13,
};

}  // namespace sba
