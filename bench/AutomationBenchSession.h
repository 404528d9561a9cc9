#pragma once
// A session of the automation server for the benchmarks of the automation road: a private
// installation in the work folder (registry and Windows folder of its own, aggregation off, the
// build's data and page support files), the server started in the process, and a generated
// older-generation run of about N transactions (of a given number of transaction names, 10 vusers
// for an hour) imported by "sba import" as complete data and opened through the session object.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Apartment.h"
#include "ComPtr.h"
#include "GenRun.h"
#include "KestrelCOM_IMP.h"
#include "PairedRounds.h"
#include "Registry.h"
#include "SbaCOM_ReportManager.h"
#include "SbaCOM_ResultManager.h"
#include "AdoDataSet.h"
#include "SbaDatabaseDataModule.h"
#include "SbaResultMgr.h"
#include "SbaOS.h"
#include "SbaSettings.h"
#include "Sba_KestrelCOMInterface.h"
#include "SysUtils.h"
#include "WideString.h"

namespace sba::bench {

namespace fs = std::filesystem;

inline constexpr int kBenchVusers = 10;

class TAutomationBenchSession {
public:
    // Work: an empty folder; Bin: the build's bin folder (its ../data and ../html are used).
    TAutomationBenchSession(const fs::path& workFolder, const fs::path& binFolder, long long transactions,
                            int transactionNames) {
        const fs::path work = fs::absolute(workFolder), bin = fs::absolute(binFolder);
        fs::create_directories(work / "windows");
        setenv("SBA_REGISTRY_FILE", (work / "registry.ini").c_str(), 1);
        setenv("SBA_WINDOWS_DIR", (work / "windows").c_str(), 1);
        setenv("SBA_HOME", bin.c_str(), 1);
        std::ofstream(work / "windows" / "RORudozaro80.ini") << "[Data Config]\r\nAutoLoadConfig=0\r\nUseAggregation=0\r\n";
        SetMainThread();
        HideMessages = true;
        {
            TRegistry reg(HKEY_LOCAL_MACHINE);
            reg.OpenKey(JetTextEngineKey, true);
        }
        KestrelCOMInitialize();

        const long long iterations = std::max<long long>(1, transactions / kBenchVusers);
        const std::string run = (work / "run").string();
        gen::GenerateRun(gen::KnobsFromArgs({"generation=6", "seed=11", "groups=2", "vusers=5", "hosts=1",
                                             "pauses=0", "monitors=0", "rendezvous=1", "duration=3600",
                                             "transactions=" + std::to_string(transactionNames),
                                             "iterations=" + std::to_string(iterations)}),
                         run);
        // The session is made as a client makes one: "sba import" writes a session of complete data
        // (the server alone would import the summary data only); the benchmark then opens it.
        const auto t0 = Clock::now();
        const std::string sba = Quoted((bin / "sba").string());
        const std::string command = sba + " register >/dev/null && cd " + Quoted(work.string()) + " && " + sba +
                                    " import run --session session >import.log 2>&1";
        if (std::system(command.c_str()) != 0) throw Exception("sba import failed; see " + (work / "import.log").string());
        ImportSeconds = Seconds(t0, Clock::now());
        Session = NewComObject<TSba_KestrelCOMInterface>();
        const std::string folder = (work / "session").string();
        Check(Text([&](BSTR* t) { return Session->OpenSession(WideString(folder).Get(), t); }), "OpenSession");
        TComPtr<IDispatch> result;
        if (FAILED(Session->ResultManager()->GetSba_Result(0, result.PutOut())) || !result)
            throw Exception("the session has no result");
        Result = result.As<ISba_Result>();
        Rows = Session->ResultManager()
                   ->GetResultMgr()
                   ->GetDatabase()
                   ->Connection()
                   .ExecuteQuery("SELECT Count(*) FROM [Event_meter]")
                   ->Fields(0)
                   .AsLargeInt();
    }

    TSbaCOM_ReportManager& Reports() const { return *Session->ReportManager(); }

    TComPtr<TSba_KestrelCOMInterface> Session;
    TComPtr<ISba_Result> Result;
    double ImportSeconds = 0;
    int64_t Rows = 0;  // Event_meter rows

private:
    template <class F>
    static std::string Text(F&& call) {
        WideString answer;
        const HRESULT hr = call(answer.PutOut());
        return FAILED(hr) ? "failed" : answer.ToUtf8();
    }
    static std::string Quoted(const std::string& text) {
        std::string q = "'";
        for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }
    static void Check(const std::string& answer, const char* what) {
        if (!answer.empty()) throw Exception(std::string(what) + ": " + answer);
    }
};

}  // namespace sba::bench
