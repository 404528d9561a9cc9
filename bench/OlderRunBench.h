#pragma once
// The setting of the import benches over a generated older run: a private installation, all under
// the bench's folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OlderRun.h"
#include "SbaImport.h"

namespace sba::bench {

// A bench over a generated older run in a private installation, all under its folder: TMPDIR in
// dir/tmp, the run in dir/run, the installation in dir/inst and entered.
struct TOlderRunBench {
    fs::path Dir, Bin, Run;
    TInstallation Installation;
    TOlderRunBench(const fs::path& dir, int64_t samples, const std::string& productIni)
        : Dir(WithTemporaryFolder(dir)),
          Bin(BinFolder()),
          Run(GenerateOlderRun(dir / "run", samples, 3600)),
          Installation(dir / "inst", Bin, Run, productIni) {
        Installation.Enter();
    }

  private:
    static fs::path WithTemporaryFolder(const fs::path& dir) {
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        return dir;
    }
};

}  // namespace sba::bench
