#pragma once
// The setting of the tests of the road's commands: a folder of its own with the server registered,
// one generated run with transactions and sessions imported from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {

// Whether a run's output Text says Part.
inline bool Says(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RoadSetting : public TSbaFolder {
public:
    // Knobs: more knobs of the generator, quoted for the shell.
    explicit RoadSetting(const std::vector<std::string>& sessions, const std::string& knobs = "") {
        Check(Shell(Sba("register"), dir.str()));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=3 hosts=1 duration=180 " + knobs,
                    dir.str()));
        for (const std::string& session : sessions) Check(Shell(Sba("import run --session " + session), dir.str()));
    }

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
};

}  // namespace sba
