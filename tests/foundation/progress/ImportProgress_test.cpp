/*
 * Checks that a reader of the global LastProgress never reports a falling position during an
 * import, while outside one it passes the position through unchanged. A TRun object marks the
 * import by its lifetime, and each Read compares the current position with the highest one seen in
 * that run.
 */
#include "ImportProgress.h"

#include <gtest/gtest.h>

#include <vector>

#include "UIProgress.h"

namespace sba {
namespace {

// The answers to one poll after each position the reporter records.
std::vector<int32_t> Answers(TImportProgress& progress, const std::vector<int32_t>& positions) {
    std::vector<int32_t> answers;
    for (const int32_t p : positions) {
        LastProgress = p;
        answers.push_back(progress.Read());
    }
    return answers;
}

TEST(ImportProgress, AnImportsProgressNeverGoesBackAndOutsideAnImportThePositionIsAnswered) {
    struct Case {
        const char* name;
        std::vector<int32_t> positions;
        std::vector<int32_t> during, outside;
    };
    // In the first case the 0 after 80 is answered with 80 during an import, and the closing -1
    // with 94.
    const Case cases[] = {
        {"the load, the catalogue set back to 0, the summary",
         {0, 2, 49, 80, 0, 80, 87, 94, -1},
         {0, 2, 49, 80, 80, 80, 87, 94, 94},
         {0, 2, 49, 80, 0, 80, 87, 94, -1}},
        {"a cancelled load", {0, 30, 0, -1}, {0, 30, 30, 30}, {0, 30, 0, -1}},
        {"no reporter yet", {-1, -1, 5}, {-1, -1, 5}, {-1, -1, 5}},
    };
    for (const Case& c : cases) {
        TImportProgress progress;
        EXPECT_EQ(Answers(progress, c.positions), c.outside) << c.name;
        {
            const TImportProgress::TRun run(progress);
            EXPECT_EQ(Answers(progress, c.positions), c.during) << c.name;
        }
        // The run has ended with its scope, so the same object must answer falling positions
        // again.
        EXPECT_EQ(Answers(progress, c.positions), c.outside) << c.name << ": after the import";
    }
    // A further import starts from nothing: the highest position of the one before is not its own.
    TImportProgress progress;
    // If the 90 were kept from the first run, the second would answer 90 instead of 3.
    for (const int32_t expected : {90, 3}) {
        const TImportProgress::TRun run(progress);
        LastProgress = expected;
        EXPECT_EQ(progress.Read(), expected);
    }
    // The position is global, so it is put back to the value that stands for no reporter.
    LastProgress = -1;
}

}  // namespace
}  // namespace sba
