#pragma once
// One cell of a correlation matrix of measurements, and the matrix.
#include <cstdint>
#include <vector>

namespace sba {

struct TSba_CorrInfo {
    double R = 0;       // Pearson correlation coefficient
    int32_t Count = 0;  // paired points used
    double Z = 0;       // Fisher z statistic
    double P = 0;       // two-sided probability of a correlation at least this strong by chance
};

using TSba_CorrVec = std::vector<TSba_CorrInfo>;
using TSba_CorrMat = std::vector<TSba_CorrVec>;

}  // namespace sba
