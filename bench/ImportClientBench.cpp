// `sba import` as a client of the automation server against the same import through the result
// manager's AddResult in one process: a generated older-generation run of N transaction samples
// (10 vusers, 5 transaction names, aggregation off) imported into a new session of complete data,
// each side a process of its own in one private installation, timed whole (wall time) in paired
// rounds, no folder watched on either side. The in-process side is this program re-run with
// --in-process: it sets the session up as a new session of the command, calls AddResult, writes
// the metadata cache and the session file and counts the rows per table, as the command does.
// Goal: `sba import` at most 1.05 times the in-process import (ratio >= 0.95).
//   sba_bench_import_client <work folder> [samples] [rounds]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "AdoDataSet.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "ChildProcess.h"
#include "DbTypes.h"
#include "FileUtils.h"
#include "FoundationInit.h"
#include "IniFiles.h"
#include "OlderRunBench.h"
#include "PairedRounds.h"
#include "SbaChartDataInit.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaImport.h"
#include "SbaImportSummary.h"
#include "SbaNewSessionConfig.h"
#include "SbaResult.h"
#include "SbaResultMgr.h"
#include "SbaSettings.h"
#include "SystemDirs.h"
#include "UIProgress.h"

namespace {

namespace fs = std::filesystem;
using namespace sba::bench;
constexpr const char* Usage = "usage: sba_bench_import_client <work folder> [samples] [rounds]\n";
constexpr const char* InProcessFlag = "--in-process";
constexpr int Users = OlderRunUsers;
constexpr const char* ProductIni = "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";

// The run's result file (.sbr).
std::string ResultFile(const fs::path& run) {
    for (const auto& e : fs::directory_iterator(run))
        if (e.path().extension() == ".sbr") return e.path().string();
    throw sba::Exception("no result file in " + run.string());
}

// The in-process import of the result file into a new session file (its folder exists); answers
// the exit status.
int InProcessImport(const std::string& resultFile, const std::string& sessionFile) {
    using namespace sba;
    FoundationInitialize();
    SetMainThread();
    HideMessages = true;
    InstallDbLoader7();
    ChartDataInitialize();
    InstallImportSummary();
    int64_t rows = 0;
    {
        TSba_ResultMgr mgr;
        mgr.SessionFile = sessionFile;
        // A new session of complete data on the file kind, as the command writes it.
        SetUpNewSession(mgr, "", false);
        mgr.DBConfig.DataBaseName = TSba_ResultMgr::DatabaseNameFor(resultFile, GetUniqueName());
        SetProgressMode(-1);
        SetProgress(0);
        TSba_Result* result = mgr.AddResult(resultFile);
        CloseProgress();
        if (!result) {
            std::fprintf(stderr, "the in-process import failed: %s\n", mgr.LastDatabaseError.c_str());
            return 3;
        }
        mgr.SaveMetadataCache();
        {
            TMemIniFile ini(sessionFile);
            mgr.SaveToIni(ini);
            for (int32_t i = 0; i < mgr.GetCount(); ++i) {
                const std::string section = "Result" + IntToStr(i);
                mgr.GetResult(i)->SaveToIni(ini, section);
                ini.WriteInteger(section, "NumGraphs", 0);
            }
            ini.WriteInteger("Workspace", "NumResults", mgr.GetCount());
            ini.UpdateFile();
        }
        mgr.ImportSaved();
        // The rows per table, as the command prints them.
        TAdoConnection& connection = mgr.GetDatabase()->Connection();
        for (const std::string& table : connection.GetTableNames()) {
            const int32_t n = connection.ExecuteQuery("SELECT Count(*) FROM " + QuoteName(table))->Fields(0).AsInteger();
            if (n > 0) std::printf("%s=%d\n", table.c_str(), n);
            if (table == "Event_meter") rows = n;
        }
    }
    FoundationFinalize();
    std::printf("Event_meter rows: %lld\n", static_cast<long long>(rows));
    return 0;
}

struct TSide {
    double Seconds = 0;
    int64_t Rows = 0;
};

int64_t EventRows(const std::string& mdb) { return TDb(mdb).Count("Event_meter"); }

// A fresh copy of the run.
fs::path FreshCopy(const fs::path& dir, const fs::path& run) {
    const fs::path copy = dir / "copy";
    fs::remove_all(copy);
    fs::copy(run, copy, fs::copy_options::recursive);
    return copy;
}

// `sba import` of a fresh copy of the run into a new session; like the other side, a plain child
// process (no folder watched while it runs).
TSide Client(const fs::path& dir, const fs::path& bin, const fs::path& run) {
    const fs::path copy = FreshCopy(dir, run);
    fs::remove_all(dir / "client");
    fs::create_directories(dir / "client");
    const fs::path folder = dir / "client" / "run";
    const TProcessResult p =
        RunProcess({(bin / "sba").string(), "import", copy.string(), "--session", folder.string()});
    if (p.Status != 0) throw sba::Exception("sba import failed: " + p.Output);
    TSide side{p.Seconds, EventRows((folder / "run.mdb").string())};
    fs::remove_all(dir / "client");
    return side;
}

// This program's in-process import of a fresh copy of the run into a new session.
TSide InProcess(const fs::path& dir, const fs::path& run) {
    const fs::path copy = FreshCopy(dir, run);
    const fs::path folder = dir / "inprocess" / "run";
    fs::remove_all(dir / "inprocess");
    fs::create_directories(folder);
    const std::string sessionFile = (folder / "run.sba").string();
    const TProcessResult p =
        RunProcess({fs::read_symlink("/proc/self/exe").string(), InProcessFlag, ResultFile(copy), sessionFile});
    if (p.Status != 0) throw sba::Exception("the in-process import failed: " + p.Output);
    TSide side{p.Seconds, EventRows((folder / "run.mdb").string())};
    fs::remove_all(dir / "inprocess");
    return side;
}

}  // namespace

int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (int rc = 0; ServeSpawnRequest(argc, argv, rc)) return rc;
    if (argc == 4 && std::string(argv[1]) == InProcessFlag) {
        try {
            return InProcessImport(argv[2], argv[3]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the in-process import failed: %s\n", e.what());
            return 3;
        }
    }
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path dir = fs::absolute(argv[1]);
    const int64_t samples = std::max<long long>(Users, CountArgument(argc, argv, 2, 1000000, Usage));
    const int rounds = static_cast<int>(CountArgument(argc, argv, 3, 3, Usage));
    try {
        const TOlderRunBench bench(dir, samples, ProductIni);
        const fs::path& bin = bench.Bin;
        const fs::path& run = bench.Run;
        // The command is a client of the automation server registered in the installation.
        if (RunProcess({(bin / "sba").string(), "register"}).Status != 0) throw sba::Exception("sba register failed");
        TComparison cmp("sba import (automation client), wall", "AddResult in one process, wall", 1 / 1.05);
        int64_t rows = 0;
        for (int i = 0; i < rounds; ++i) {
            // Alternate which side goes first, so that neither always meets a warm cache.
            TSide client, local;
            if (i % 2 == 0) {
                client = Client(dir, bin, run);
                local = InProcess(dir, run);
            } else {
                local = InProcess(dir, run);
                client = Client(dir, bin, run);
            }
            if (client.Rows != local.Rows)
                throw sba::Exception("the two imports stored different Event_meter rows: " + std::to_string(client.Rows) +
                                     " and " + std::to_string(local.Rows));
            rows = client.Rows;
            std::printf("round %d: sba import %.3f s, in process %.3f s\n", i + 1, client.Seconds, local.Seconds);
            cmp.Add(client.Seconds, local.Seconds);
        }
        fs::remove_all(dir / "run");
        fs::remove_all(dir / "copy");
        std::printf("%lld transaction samples, %lld Event_meter rows, %d rounds (ratio: in-process seconds / sba import "
                    "seconds; goal: sba import at most 1.05 times the in-process import)\n",
                    static_cast<long long>(samples / Users * Users), static_cast<long long>(rows), rounds);
        TComparison::PrintHeader();
        cmp.Print(static_cast<double>(rows));
        return cmp.Met() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "sba_bench_import_client: " << e.what() << "\n";
        return 1;
    }
}
