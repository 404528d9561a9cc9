#pragma once
// The setting of the tests of the road's commands: a registered server in a private registry,
// Windows and temporary folder, one generated run with transactions and sessions imported from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandRuns.h"
#include "TestSupport.h"

namespace sba {

class RoadSetting {
public:
    // Knobs: more knobs of the generator, quoted for the shell.
    explicit RoadSetting(const std::vector<std::string>& sessions, const std::string& knobs = "") {
        Check(Shell(Sba("register"), dir.str()));
        Check(Shell(test::BinaryDir() + "/bin/gen_run run seed=7 groups=1 vusers=3 hosts=1 duration=180 " + knobs,
                    dir.str()));
        for (const std::string& session : sessions) Check(Shell(Sba("import run --session " + session), dir.str()));
    }
    std::string Sba(const std::string& args) const { return test::BinaryDir() + "/bin/sba " + args; }
    RunResult Run(const std::string& args) const { return Shell(Sba(args), dir.str()); }
    std::string File(const std::string& name) const { return dir.file(name); }

    test::TempDir dir;

private:
    static void Check(const RunResult& r) { ASSERT_EQ(r.status, 0) << r.out; }
    test::ScopedEnv reg_{"SBA_REGISTRY_FILE", dir.file("registry.ini")};
    test::ScopedEnv win_{"SBA_WINDOWS_DIR", dir.file("windows")};
    test::ScopedEnv tmp_{"TMPDIR", dir.str()};
    test::ScopedEnv home_{"SBA_HOME", std::nullopt};
};

}  // namespace sba
