/*
 * Runs the process-wide start-up and shutdown under an observer that records step names, checking
 * their order, the undoing of their effects and that repeated calls do nothing.
 */
#include "FoundationInit.h"

#include <gtest/gtest.h>

#include <vector>

#include "SbaConstants.h"
#include "TestSupport.h"

namespace sba {
namespace {

class FoundationInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Finalizing before the observer is set clears what an earlier test may have left
        // initialized, and keeps those steps out of the record.
        FoundationFinalize();
        SetFoundationStepObserver([this](const std::string& step) { steps.push_back(step); });
    }
    void TearDown() override {
        FoundationFinalize();
        // The observer captures this fixture, so it must be removed before the fixture is
        // destroyed.
        SetFoundationStepObserver(nullptr);
    }
    std::vector<std::string> Filter(const std::string& prefix) const {
        std::vector<std::string> out;
        // A match at position 0 means the step starts with the prefix, which is then cut off.
        for (const auto& s : steps)
            if (s.rfind(prefix, 0) == 0) out.push_back(s.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> steps;
    test::ScopedEnv trace_{"ANALYSIS_LOG_FILE", std::nullopt};
};

TEST_F(FoundationInitTest, StepsRunInOrderAndUnloadInReverse) {
    FoundationInitialize();
    EXPECT_TRUE(FoundationInitialized());
    const std::vector<std::string> init = Filter("init: ");
    const std::vector<std::string> expected = {
        "texts", "trace logger", "double-byte dialog fix",
    };
    EXPECT_EQ(init, expected);
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "Line (No Points)");

    FoundationFinalize();
    EXPECT_FALSE(FoundationInitialized());
    const std::vector<std::string> done = Filter("done: ");
    // The dialog fix reports no unload step, so three steps in give two out.
    EXPECT_EQ(done, (std::vector<std::string>{"trace logger", "texts"}));
    EXPECT_EQ(DisplayTypeUINames[sbNoPoints], "");
}

TEST_F(FoundationInitTest, InitialiseTwiceRunsOnce) {
    FoundationInitialize();
    const size_t n = steps.size();
    FoundationInitialize();
    EXPECT_EQ(steps.size(), n);
    FoundationFinalize();
    FoundationFinalize();
    EXPECT_EQ(Filter("done: ").size(), 2u);
}

}  // namespace
}  // namespace sba
