// The current generation's import in complete mode into an SQLite session, in one run: (1) a
// generated run's event files decoded by the three reader libraries into empty callbacks, in
// records per second, against the run's import end to end in fact rows per second (goal: at least
// 5 times); (2) the import of a run of plain data-point samples against a prepared INSERT loop
// writing as many 13-column fact rows in one transaction (goal: at least 0.4 of its speed).
//   sba_bench_loader7_import <work folder> [samples]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AdoConnection.h"
#include "Apartment.h"
#include "BenchHelp.h"
#include "DbBackend.h"
#include "DynLib.h"
#include "EveReaderAbi.h"
#include "FileUtils.h"
#include "EveWriter.h"
#include "GenModel.h"
#include "GenRun.h"
#include "ImportBench.h"
#include "Registry.h"
#include "SbaDatabaseDataModule.h"
#include "SbaDbLoader7.h"
#include "SbaDirsCollection.h"
#include "SbaLoaderMgr.h"
#include "SbaSettings.h"
#include "StringList.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace {

namespace fs = std::filesystem;
using sba::bench::Clock;
using sba::bench::CountRows;
using sba::bench::Seconds;

// The callback signatures carry no context pointer, so the count has to live outside them. Decode
// zeroes it before its clock starts and copies it out at the end.
int64_t decoded = 0;  // records the callbacks received

// The comma expression counts the record and then answers 1 whatever the arguments hold. With one
// increment as the whole work, the time Decode measures is nearly all the reader libraries' own.
// The same holds for the callbacks below.
int32_t NoDataPoint(double, const char*, double, int32_t, const char*) { return ++decoded, 1; }
int32_t NoTransaction(double, double, const char*, int64_t, int64_t, double, double, int32_t, int32_t, const char*,
                      int16_t) {
    return ++decoded, 1;
}
int32_t NoTraceRoute(const char*, const char*, const char*, const char*, int32_t, int32_t, int32_t, double, double,
                     double, int32_t, int32_t) {
    return ++decoded, 1;
}
int32_t NoSegment(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double,
                  const char*) {
    return ++decoded, 1;
}
int32_t NoError(const char*, int32_t, int64_t, double, int32_t, const char*, int32_t, int32_t, const char*, int32_t,
                int32_t) {
    return ++decoded, 1;
}
int32_t NoSql(const char*, int64_t) { return ++decoded, 1; }
int32_t NoWeb(double, double, const char*, int64_t, int64_t, double, double, int32_t, const char*, double, double,
              double, double, double, double, double, double, double, double, double, int16_t, const char*, int32_t,
              int32_t, int32_t, int32_t, int32_t, int32_t, const char*, int32_t) {
    return ++decoded, 1;
}
int32_t NoSarmArea(const TSarmAreaRec*) { return ++decoded, 1; }
int32_t NoSarmRequest(const TSarmRequestRec*) { return ++decoded, 1; }

// Decodes every event file of the folder into empty callbacks; answers the seconds, counts records.
double Decode(const std::string& folder, int64_t& records) {
    // The library names are appended directly, so this path has to end in a separator.
    const std::string bin = sba::GetExePath();
    sba::TDynLib driver, trans, ana;
    // The || stops at the first library that fails to load, and the exception names only the
    // folder searched.
    if (!driver.Load(bin + "libdriver.so") || !trans.Load(bin + "libtrans_server.so") ||
        !ana.Load(bin + "libana_ext.so"))
        throw sba::Exception("reader libraries missing in " + bin);
    driver.Proc<Tdrv_init>("drv_init")("-out \"/tmp\"");
    // The callbacks are told apart by position alone, so their order here must follow the
    // parameters of TSetAnaLoadCBs. They are set before any file is opened, because reading is
    // what calls them.
    ana.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs")(NoDataPoint, NoTransaction, NoTraceRoute, NoSegment, NoError, NoSql,
                                              NoWeb, NoSarmArea, NoSarmRequest);
    auto openEx = trans.Proc<TOpenEveFileEx>("OpenEveFileEx");
    auto next = trans.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
    auto close = trans.Proc<TCloseEveFile>("CloseEveFile");
    sba::TStringList files;
    sba::ListRawEventFiles(folder, files);
    // main calls Decode three times. Without this reset the later rounds would add to the count
    // and the record rate would come out too high.
    decoded = 0;
    // Loading the libraries and listing the files stay outside the clock; opening, reading and
    // closing each file are inside it.
    const auto t0 = Clock::now();
    for (int i = 0; i < files.Count(); ++i) {
        int64_t amount = 0;
        if (openEx(files[i].c_str(), &amount) != 0) throw sba::Exception("cannot open " + files[i]);
        int32_t p = 0;
        // The reader's answer steers the loop: 0 to 99 means go on, 100 is the regular end, and
        // anything else is a failure. So 0, 42 and 99 read on, 100 leaves the loop and passes the
        // check below, and -1 leaves it and throws.
        while (p >= 0 && p < 100) {
            p = next();
        }
        // Closing comes before the check, so a file whose read failed is closed too before the
        // exception leaves.
        close();
        if (p != 100) throw sba::Exception("read of " + files[i] + " failed");
    }
    const double sec = Seconds(t0, Clock::now());
    records = decoded;
    return sec;
}

// The run imported end to end through the loader manager; answers its times and the fact rows.
sba::bench::TImportTime Import(const std::string& sbr, const fs::path& work, int64_t& factRows, int64_t* pointRows = nullptr) {
    return sba::bench::ImportThroughLoaderMgr(7, sbr, work, [&](sba::TSba_DatabaseDataModule& database) {
        // The callers pass the same variable for every round, so the sum starts again from zero
        // and ends as the last round's count, not a total over rounds.
        factRows = 0;
        // main adds up the manifest's counts for these same six tables. A table added to or
        // dropped from one list must change in the other, or the comparison there fails.
        for (const char* t : {"VuserEvent_meter", "Event_meter", "WebEvent_meter", "DataPoint_meter",
                              "Monitor_meter", "Error_meter"})
            factRows += CountRows(database, t);
        if (pointRows) *pointRows = CountRows(database, "DataPoint_meter");
    });
}

// The reference: the same number of DataPoint_meter rows through one prepared INSERT.
double InsertLoop(const fs::path& work, int64_t rows) {
    sqlite3* db = sba::bench::ReferenceDatabase(
        (work / "loop.mdb").string(), "CREATE TABLE [DataPoint_meter] ([Event Instance ID] Long, [Event ID] Long, [End Time] Double, "
                  "[Value] Double, [Group ID] Long, [Vuser ID] Long, [Host ID] Long, [Script ID] Long, [Result ID] "
                  "Long, [Amaximum] Double, [Aminimum] Double, [AsumSq] Double, [Acount] Double)");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DataPoint_meter VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    const auto t0 = Clock::now();
    // One transaction spans all the rows. Without it SQLite would commit after each INSERT, and
    // the loop would measure commits instead of row writing.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int64_t n = 0; n < rows; ++n) {
        // The value cycles through 0.00 to 99.99: row 12345 gives 2345 / 100 = 23.45.
        const double v = static_cast<double>(n % 10000) / 100.0;
        sqlite3_bind_int64(st, 1, n);
        sqlite3_bind_int64(st, 2, n % 7);
        // End times step by a millisecond and wrap after 600 seconds: row 600001 gets 0.001.
        sqlite3_bind_double(st, 3, static_cast<double>(n % 600000) / 1000.0);
        sqlite3_bind_double(st, 4, v);
        // Parameters 5 to 9 are the five id columns from Group ID to Result ID. Row 8 puts (8 + 5)
        // % 10 = 3 into the first of them.
        for (int c = 5; c <= 9; ++c) sqlite3_bind_int64(st, c, (n + c) % 10);
        // Each row stands for a single sample, so maximum and minimum equal the value, the sum of
        // squares is its square and the count is 1.
        sqlite3_bind_double(st, 10, v);
        sqlite3_bind_double(st, 11, v);
        sqlite3_bind_double(st, 12, v * v);
        sqlite3_bind_double(st, 13, 1.0);
        sqlite3_step(st);
        // A stepped statement must be reset before SQLite accepts new bindings for it.
        sqlite3_reset(st);
    }
    // The commit lies inside the clock, so its writing counts towards the reference.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double sec = Seconds(t0, Clock::now());
    // The statement goes first, as sqlite3_close refuses to close a connection that still has
    // unfinalized statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sec;
}

}  // namespace

constexpr const char* Usage = "usage: sba_bench_loader7_import <work folder> [samples]\n";

// Answers 0 after the help text or a completed run, 2 without a work folder and 1 on an exception.
// The goals are only printed; missing one does not change the exit code.
int main(int argc, char** argv) {
    if (sba::bench::AnswersHelp(argc, argv, Usage)) return 0;
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const int64_t samples = argc > 2 ? std::atoll(argv[2]) : 1000000;
    // A private data folder (templates, settings, the run's user-defined points) and complete mode.
    sba::bench::InstallPrivateData(work);
    sba::InstallDbLoader7();

    try {
        // (1) A generated run: 10 vusers on 2 hosts, every record kind the loader takes, the data
        // points shared out among the hosts' event files.
        const std::vector<std::string> mixed = {"generation=7", "seed=5", "groups=2", "vusers=5", "hosts=2",
                                                "duration=3600", "pauses=0",
                                                "eve_datapoints=" + std::to_string(samples / 2),
                                                "eve_traceroutes=1000", "eve_segments=3000", "eve_errors=5000",
                                                "eve_transactions=0", "eve_sqlinfo=0", "eve_web=0"};
        const std::string folder = (work / "run").string();
        const sba::gen::TGenManifest manifest =
            sba::gen::GenerateRun(sba::gen::KnobsFromArgs(mixed), folder);
        // Overwriting lets the benchmark run again in the same work folder; otherwise copy_file
        // would throw on the existing file.
        fs::copy_file(folder + "/" + sba::gen::UserDefinedPointsFile, work / "data" / sba::gen::UserDefinedPointsFile,
                      fs::copy_options::overwrite_existing);
        int64_t records = 0, factRows = 0;
        // Larger than any real time, so the first round's result replaces it.
        double decode = 1e300;
        for (int i = 0; i < 3; ++i) decode = std::min(decode, Decode(folder + "/", records));
        std::vector<sba::bench::TImportTime> rounds;
        for (int i = 0; i < 2; ++i) rounds.push_back(Import(folder + "/" + sba::gen::ResultFileName(folder), work, factRows));
        const sba::bench::TImportTime mixedTime = sba::bench::Fastest(rounds);
        const double import = mixedTime.Import();
        int64_t expected = 0;
        for (const char* t : {"VuserEvent_meter", "Event_meter", "WebEvent_meter", "DataPoint_meter", "Monitor_meter",
                              "Error_meter"})
            expected += manifest.Count("Tables", t);
        // Checked before any rate is printed, so an import that lost or doubled rows yields no
        // figures.
        if (factRows != expected) throw sba::Exception("the import's rows differ from the manifest");
        const double decodeRate = static_cast<double>(records) / decode;
        const double importRate = static_cast<double>(factRows) / import;
        std::printf("(1) generated run: reader records %lld, fact rows %lld\n", static_cast<long long>(records),
                    static_cast<long long>(factRows));
        std::printf("decoding, empty callbacks       %10.0f records/s  (%.3f s)\n", decodeRate, decode);
        std::printf("import, fixed waits apart (ref) %10.0f rows/s     (%s)\n", importRate, mixedTime.Text().c_str());
        std::printf("decoding / import  %6.2f  (goal >= 5)\n", decodeRate / importRate);

        // (2) The same vusers with plain data points only: one DataPoint_meter row per sample.
        std::vector<std::string> plainKnobs = mixed;
        // Index 7 is the eve_datapoints entry of the list above. The generator then writes no data
        // points of its own, and the row check further down can expect exactly the samples written
        // here.
        plainKnobs[7] = "eve_datapoints=0";
        const std::string plain = (work / "plain").string();
        const sba::gen::TGenKnobs knobs = sba::gen::KnobsFromArgs(plainKnobs);
        sba::gen::GenerateRun(knobs, plain);
        // Built from the same knobs as the run just generated, so its hosts, vusers and start time
        // can be used to write matching event files.
        const sba::gen::TGenRunModel model = sba::gen::MakeRunModel(knobs);
        for (const std::string& host : model.hosts) {
            std::vector<const sba::gen::TGenVuser*> users;
            for (const auto& u : model.vusers)
                if (u.host == host) users.push_back(&u);
            sba::eve::TEveWriter w;
            // A host without vusers must stop here, since the round-robin below takes a remainder
            // by users.size(). The test comes first, so no file is opened for such a host.
            if (users.empty() || !w.Open(plain + "/" + host + ".eve", {})) throw sba::Exception("cannot write " + host);
            // Integer division drops the remainder: 1000001 samples on 2 hosts give 500000 each.
            const int64_t n = samples / static_cast<int64_t>(model.hosts.size());
            for (int64_t i = 0; i < n; ++i) {
                // Samples go round the host's vusers in turn: with 5 of them, sample 7 belongs to
                // users[2].
                const sba::gen::TGenVuser& u = *users[static_cast<size_t>(i) % users.size()];
                // Times advance a millisecond per sample and wrap after 3600 seconds, which keeps
                // them within the run's duration knob. Sample 3600001 lies 0.001 s after the
                // start.
                w.DataPoint(model.scenarioStart + static_cast<double>(i % 3600000) / 1000.0, "dp_plain",
                            static_cast<double>(i % 10007) / 7.0, u.id, u.group.c_str());
            }
            if (!w.Close()) throw sba::Exception(w.Error());
        }
        double loop = 1e300;
        int64_t plainRows = 0, pointRows = 0;
        // The times of part (1) must go, or Fastest could pick one of them for the plain run.
        rounds.clear();
        for (int i = 0; i < 2; ++i)
            rounds.push_back(Import(plain + "/" + sba::gen::ResultFileName(plain), work, plainRows, &pointRows));
        const sba::bench::TImportTime plainTime = sba::bench::Fastest(rounds);
        const double plainImport = plainTime.Import();
        // Evaluated from left to right, this repeats the rounding of the writing loop: 1000001 / 2
        // * 2 is 1000000, the number really written.
        if (pointRows != samples / static_cast<int64_t>(model.hosts.size()) * static_cast<int64_t>(model.hosts.size()))
            throw sba::Exception("the plain import stored " + std::to_string(pointRows) + " data points");
        // Runs after the imports because it needs their row count. It writes as many rows as all
        // six fact tables received, not just the data points.
        for (int i = 0; i < 3; ++i) loop = std::min(loop, InsertLoop(work, plainRows));
        std::printf("(2) plain data points: samples %lld, fact rows %lld\n", static_cast<long long>(pointRows),
                    static_cast<long long>(plainRows));
        std::printf("import, fixed waits apart       %10.0f rows/s     (%s)\n",
                    static_cast<double>(plainRows) / plainImport, plainTime.Text().c_str());
        std::printf("prepared INSERT loop (reference) %9.0f rows/s     (%.3f s)\n",
                    static_cast<double>(plainRows) / loop, loop);
        // Both rates share the same row count, so their ratio shrinks to the two times: a loop of
        // 2 s against an import of 4 s gives 0.50, which meets the goal.
        std::printf("import / INSERT loop  %6.2f  (goal >= 0.4)\n", loop / plainImport);
    } catch (const std::exception& e) {
        std::cerr << "sba_bench_loader7_import: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
