// The loader manager on the caller's thread: libraries, the driver's command line, the callbacks,
// the event files' open codes, the reading passes with progress and cancel, the size question and
// the transfers.
#include "SbaLoaderMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "EveFormat.h"
#include "GenRun.h"
#include "ImportFixture.h"
#include "IniFiles.h"
#include "SbaDatabaseDataModule.h"
#include "SbaLoaderCallbacks.h"
#include "SbaLoaderThread.h"
#include "ScriptedLoader.h"
#include "WaitRecorder.h"

namespace sba {
namespace {

namespace fs = std::filesystem;
using test::ImportScene;
using test::LoaderScript;
using test::ScopedScriptedLoaders;

// A manager with a current-generation loader over the scene's database, and a reporter that records.
struct ImportRun {
    // The members are built first, so the manager has already tried its libraries when the
    // database connects. The check is an EXPECT because a gtest ASSERT returns from its function,
    // which a constructor does not allow.
    explicit ImportRun(ImportScene& scene, bool summaryMode = false) : db(scene.DbConfig()), mgr(summaryMode) {
        EXPECT_TRUE(db.Connect(false));
        SetProgress(0);
    }
    // True only says that a loader was made and Load returned. How the import ended, cancelled or
    // refused included, is read from the loader's Status().
    bool Load(const std::string& resultPath) {
        if (!mgr.CreateLoader(7, &db, nullptr)) return false;
        mgr.Load(resultPath);
        return true;
    }
    // The database is declared before the manager and so destroyed after it: the manager may still
    // hold a loader that was given a pointer to this database.
    TSba_DatabaseDataModule db;
    TSba_LoaderMgr mgr;
};

TEST(LoaderMgr, GenerationOfTheResultFileVersion) {
    // An absent or empty version counts as generation 6. Otherwise the major number decides, and
    // it is capped at both ends: 5.0 gives 6 and 8.1 gives 7. The entry "10" guards against
    // comparing as text, where it would sort before "7".
    struct {
        const char* version;
        bool present;
        int32_t generation;
    } cases[] = {{"", false, 6}, {"5.0", true, 6}, {"6.5.0.0", true, 6}, {"", true, 6},
                 {"7.0", true, 7}, {"8.1", true, 7}, {"10", true, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(TLoaderThread::GenerationOfVersion(c.version, c.present), c.generation) << c.version;
}

TEST(LoaderMgr, DriverGetsTheCommandLineToTheCharacter) {
    ImportScene scene;
    TSba_LoaderMgr mgr(false);
    ASSERT_FALSE(mgr.InitFailed());
    EXPECT_FALSE(mgr.UseOldOpen());
    TDynLib driver;  // the same library instance as the manager's
    ASSERT_TRUE(driver.Load(scene.HomeDir() + "libdriver.so"));
    // The driver library keeps the line of its last initialisation, so the test reads what the
    // manager really passed rather than what it meant to pass.
    auto last = driver.Proc<const char* (*)()>("drv_last_init_line");
    const std::string t = scene.TempFolder();
    // Each group of four backslashes in this literal is two in the command line, so the driver
    // sees doubled separators in the paths. The output folder and the log file are quoted, which
    // keeps a temp folder with blanks in one argument.
    EXPECT_EQ(std::string(last()),
              "-usr dat\\\\analysis_ext.usr -trans_server_extra_ext TrsAnalysisExt -out \"" + t +
                  "\" -drv_log_file \"" + t +
                  "\\\\analysis.log\" -in_communication 2 -out_communication 0 -no_exception "
                  "-time_diff_ext_location analysis");
}

TEST(LoaderMgr, LibrariesThatFailDisableTheCurrentGeneration) {
    // The replacements are keyed by library name. The second case breaks two libraries yet expects
    // a single message that names libdriver.so, so the first failure ends the start and the user
    // is not asked twice.
    struct {
        std::map<std::string, std::string> libraries;
        std::string message;  // after the home folder, "" for the driver's failure
    } cases[] = {
        {{{"libtrans_server.so", "-"}}, "libtrans_server.so"},
        {{{"libdriver.so", "-"}, {"libana_ext.so", "-"}}, "libdriver.so"},
        {{{"libdriver.so", "scripted/failing_driver"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ImportScene scene(c.libraries);
        ScopedScriptedLoaders loaders;
        TSba_LoaderMgr mgr(false);
        EXPECT_TRUE(mgr.InitFailed());
        const std::string expected =
            c.message.empty() ? "Error initializing Driver" : "Failed to load dll " + scene.HomeDir() + c.message;
        EXPECT_EQ(scene.Asked(), std::vector<std::string>{expected});
        // A failed start blocks both generations, even the older one. The null database does no
        // harm here, since no loader is created that could receive it.
        EXPECT_FALSE(mgr.CreateLoader(7, nullptr, nullptr));
        EXPECT_FALSE(mgr.CreateLoader(6, nullptr, nullptr));
        EXPECT_EQ(loaders.record->created, 0);
    }
}

TEST(LoaderMgr, CallbacksForwardToTheCurrentLoaderAndCatchEverything) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    const double c[11] = {};
    const TSarmAreaRec area{};
    const TSarmRequestRec request{};
    // Each callback with a text: its answer with the loader, and -1 when the handler raises.
    struct Case {
        const char* kind;
        std::function<int32_t(const char*)> call;
        int32_t answer;
    };
    // The success answers differ by callback: TraceRoute returns 7, and SqlBreakdownInfo returns
    // -1 even when its handler succeeds. For that one the return value cannot tell success from
    // failure; only the recorded calls show that the handler was reached.
    const std::vector<Case> cases = {
        {"DataPoint", [](const char* t) { return DataPointCB(1, t, 2, 3, "g"); }, 1},
        {"Transaction", [](const char* t) { return TransactionCB(1, 2, t, 3, 0, 0, 0, 0, 1, "g", 1); }, 1},
        {"TraceRoute", [](const char* t) { return TraceRouteCB(t, "ip", "d", "ip", 0, 0, 0, 0, 0, 5, 0, 1); }, 7},
        {"NetworkSegment", [](const char* t) { return NetworkSegmentCB(t, "ip", 0, 1, 0, 0, 0, 0, 1, 5, nullptr); }, 1},
        {"Error", [](const char* t) { return ErrorCB(t, 1, 2, 3, 4, "a", 5, 6, "g", 0, 0); }, 1},
        {"SqlBreakdownInfo", [](const char* t) { return SqlBreakdownInfoCB(t, 4); }, -1},
        {"WebBreakdown",
         [&](const char* t) {
             return WebBreakdownCB(1, 2, t, 3, 0, 0, 0, 1, "g", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8],
                                   c[9], c[10], 1, nullptr, 200, 0, 0, 0, 0, 0, nullptr, 0);
         },
         1},
    };
    // Nothing has created a loader yet, so the callbacks must answer -1 by themselves instead of
    // following a null reference.
    for (const Case& k : cases) EXPECT_EQ(k.call("t"), -1) << k.kind << " without a current loader";
    EXPECT_EQ(SarmTransactionCB(&area), -1);
    {
        ImportRun run(scene);
        ASSERT_TRUE(run.mgr.CreateLoader(7, &run.db, nullptr));
        ASSERT_EQ(CurrentLoader(), run.mgr.Loader());
        for (const Case& k : cases) {
            EXPECT_EQ(k.call("t"), k.answer) << k.kind;
            // The text "raise" makes the scripted handler throw. The callback has to turn that
            // into -1, because the exception must not travel on into the library that called it.
            EXPECT_EQ(k.call("raise"), -1) << k.kind;
            // Two calls are counted, one for "t" and one for "raise": the raising call did reach
            // the loader, so its -1 does not come from a missing loader.
            EXPECT_EQ(loaders.record->Calls(k.kind), 2) << k.kind;
        }
        EXPECT_EQ(SarmTransactionCB(&area), 1);
        EXPECT_EQ(SarmRequestCB(&request), 1);
        EXPECT_EQ(SarmRequestCB(nullptr), -1);
        // Destroying the manager while it holds the loader releases it and clears the reference.
    }
    EXPECT_EQ(CurrentLoader(), nullptr);
    EXPECT_EQ(loaders.record->destroyed, 1);
    // After the manager is gone the callbacks are back to their first state, answering -1 without
    // touching the destroyed loader.
    EXPECT_EQ(cases[0].call("t"), -1);
}

TEST(LoaderMgr, OpenCodesOfTheEventFiles) {
    ImportScene scene;
    const std::string a = scene.WriteEventFile("a.eve", 3);
    const std::string b = scene.WriteEventFile("b.eve.gzl", 3, {true, true});
    scene.WriteEventFile("c_t_rep.eve", 1);  // not a raw event file of a vuser... still listed
    // A file whose content is no event file sets the corrupted flag and is taken off the list,
    // while the others are still opened and counted.
    std::ofstream(scene.ResultDir() + "d.eve") << "not an event file";
    TSba_LoaderMgr mgr(false);
    TStringList files, amounts;
    bool corrupted = false;
    int64_t total = mgr.OpenEventFiles(scene.ResultDir(), files, corrupted, amounts);
    EXPECT_TRUE(corrupted);
    ASSERT_EQ(files.Count(), 3);  // d.eve dropped
    EXPECT_EQ(files[0], a);
    EXPECT_EQ(files[1], b);
    EXPECT_EQ(amounts.Count(), 3);
    int64_t sum = 0;
    for (int i = 0; i < amounts.Count(); ++i) sum += StrToInt64(amounts[i]);
    EXPECT_EQ(total, sum);
    // For an uncompressed file the amount is its size on disk. For the compressed one it is the
    // size after unpacking, so that progress and the size question measure the data that will be
    // read.
    EXPECT_EQ(StrToInt64(amounts[0]), static_cast<int64_t>(fs::file_size(a)));
    EXPECT_GT(StrToInt64(amounts[1]), static_cast<int64_t>(fs::file_size(b)));  // uncompressed

    // One abnormally ended file: -43, the file kept without an amount.
    scene.WriteEventFile("e.eve", 2, {}, true);
    // Both lists are emptied so that the counts below describe the second call alone.
    files.Clear();
    amounts.Clear();
    // The negative code takes the place of the total. The four files are a, b, c and e, but only
    // three have amounts, so from here on the two lists must not be paired by index without
    // allowing for the gap.
    EXPECT_EQ(mgr.OpenEventFiles(scene.ResultDir(), files, corrupted, amounts), -43);
    EXPECT_EQ(files.Count(), 4);
    EXPECT_EQ(amounts.Count(), 3);
}

TEST(LoaderMgr, LocalImportReadsEveryRecordInItsProgressBands) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    // The number is the count of records of each kind, not of all records: 10 + 20 + 30 gives the
    // 60 calls expected for every one of the seven callbacks.
    for (auto [name, n] : {std::pair{"a.eve", 10}, {"b.eve", 20}, {"c.eve.gzl", 30}}) scene.WriteEventFile(name, n);
    ImportRun run(scene);
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    auto& r = *loaders.record;
    for (const char* kind : {"DataPoint", "Transaction", "TraceRoute", "NetworkSegment", "Error", "SqlBreakdownInfo",
                             "WebBreakdown"})
        EXPECT_EQ(r.Calls(kind), 60) << kind;
    EXPECT_EQ(run.mgr.Loader()->Status(), 0);
    EXPECT_TRUE(scene.Asked().empty());
    // Three files give two FinishFile steps and one FinishLastFile, which replaces the ordinary
    // step for the last file. The tables are imported only after the secondary tables have been
    // flushed, and the fact tables are closed last.
    const std::vector<std::string> steps = {"Load7", "FinishFile", "FinishFile", "FinishLastFile", "LoadSiebelSql",
                                            "LoadOracleSql", "WriteSarmRows", "FlushSecondaryTables",
                                            "Import Event_meter", "Finish Event_meter", "Import DataPoint_meter",
                                            "Finish DataPoint_meter", "CloseFactTables"};
    EXPECT_EQ(r.steps, steps);
    // 1 for the controller file, 2 to 47 by the files' shares, 49, 49 to 80 by rows, 80.
    ASSERT_EQ(r.progress.front(), 1);
    int32_t previous = 2;
    size_t i = 1;
    // The loop walks through the file band only, checking that progress never goes back, and
    // leaves i at the first value above 47.
    for (; i < r.progress.size() && r.progress[i] <= 47; ++i) {
        EXPECT_GE(r.progress[i], previous);
        previous = r.progress[i];
    }
    EXPECT_GE(previous, 46);  // the shares are rounded
    // What remains is the transfer band. The 31 points from 49 to 80 are shared out by rows: the
    // first table takes 23 of them and ends at 72, the second takes the rest. Each value appears
    // twice, since it is reported more than once.
    std::vector<int32_t> tail(r.progress.begin() + static_cast<long>(i), r.progress.end());
    EXPECT_EQ(tail, (std::vector<int32_t>{49, 49, 72, 72, 80, 80}));
    EXPECT_EQ(r.stepProgress.back(), 80);
}

TEST(LoaderMgr, CancelActsAtTheFiftiethReadOrTheTenthInTheAbnormalPass) {
    for (const bool abnormal : {false, true}) {
        SCOPED_TRACE(abnormal ? "abnormal pass" : "normal pass");
        ImportScene scene;
        LoaderScript script;
        // The cancel is made at the very first record, so the number of records delivered
        // afterwards shows how long the reading loop takes to notice it.
        script.cancelAtRecord = 1;
        ScopedScriptedLoaders loaders(script);
        scene.WriteEventFile("a.eve", 30);
        // One abnormally ended file is enough to put the whole import into the abnormal pass:
        // a.eve is closed properly, yet the total below is 10, not 50.
        if (abnormal) scene.WriteEventFile("b.eve", 30, {}, true);
        ImportRun run(scene);
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        auto& r = *loaders.record;
        int records = 0;
        // The recorder counts import steps along with callbacks. Names with a blank, the Finish
        // and Set steps and the listed housekeeping steps are left out, so that only delivered
        // records are summed.
        for (const auto& [name, count] : r.calls)
            if (name.find(' ') == std::string::npos && name.rfind("Finish", 0) != 0 && name.rfind("Set", 0) != 0 &&
                name != "Load7" && name != "CloseFactTables" && name != "FlushSecondaryTables")
                records += count;
        // Each file holds 30 records of each of seven kinds, 210 in all, so both limits fall well
        // inside the first file and the stop cannot be mistaken for its end.
        EXPECT_EQ(records, abnormal ? 10 : 50);
        EXPECT_EQ(run.mgr.Loader()->Status(), 1);
        // A cancelled import still flushes and closes its tables, once each, but does not start
        // the transfer.
        EXPECT_EQ(r.Calls("CloseFactTables"), 1);
        EXPECT_EQ(r.Calls("FlushSecondaryTables"), 1);
        EXPECT_EQ(r.Calls("Import Event_meter"), 0);
        EXPECT_EQ(GetUIProgress(), nullptr);  // closed
    }
}

TEST(LoaderMgr, DiskShortageAbnormalEndAndReadFailuresAreReported) {
    ImportScene scene;
    LoaderScript script;
    // With this setting the scripted loader raises at the end of both files, as the two log lines
    // below show.
    script.throwInFinishFile = -2;
    ScopedScriptedLoaders loaders(script);
    scene.WriteEventFile("a.eve", 2, {true, false});
    scene.WriteEventFile("b.eve.gzl", 2, {true, true});
    {
        ImportRun run(scene);
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        // The disk-shortage information once; it counts as the corrupted-file dialog.
        EXPECT_EQ(scene.AskedCount("Some load generators experienced a shortage in disk space"), 1);
        EXPECT_EQ(scene.AskedCount("One or more result files are corrupted."), 0);
        // The dialog is shown once for the import, but the log gets a line for every file that
        // failed, with the message of the exception.
        EXPECT_EQ(loaders.record->logLines,
                  (std::vector<std::string>{"File :<" + scene.ResultDir() + "a.eve>: is corrupted. (scripted read failure)",
                                            "File :<" + scene.ResultDir() + "b.eve.gzl>: is corrupted. (scripted read failure)"}));
        EXPECT_EQ(run.mgr.Loader()->Status(), 0);  // the import goes on
    }
    // Without the information dialog the first failure shows the corrupted-file dialog, once.
    fs::remove(scene.ResultDir() + "a.eve");
    fs::remove(scene.ResultDir() + "b.eve.gzl");
    // The new files carry no disk-shortage mark. The old compressed file had to be removed by its
    // own name, because b.eve would not have overwritten it and the shortage would have been found
    // again.
    scene.WriteEventFile("a.eve", 2);
    scene.WriteEventFile("b.eve", 2);
    {
        ImportRun run(scene);
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        // The scene counts questions over both imports. The first block asked this one zero times,
        // so the 1 belongs to the second import alone.
        EXPECT_EQ(scene.AskedCount("One or more result files are corrupted."), 1);
    }
}

TEST(LoaderMgr, AbnormalPassAndADamagedLastFile) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    scene.WriteEventFile("a.eve", 4);
    const std::string cut = scene.WriteEventFile("b.eve", 4, {}, true);
    {
        // The inner block ends the first import before the next begins, so that its manager has
        // released the loader which the callbacks reach through one shared reference.
        ImportRun run(scene);
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        // Both files deliver their four records, the abnormally ended one included: the missing
        // end costs a log line but no data that was written before it.
        EXPECT_EQ(loaders.record->Calls("DataPoint"), 8);
        EXPECT_EQ(loaders.record->logLines, std::vector<std::string>{"File :<" + cut + ">: was abnormally terminated."});
        EXPECT_EQ(run.mgr.Loader()->Status(), 0);
    }
    // A last file whose read fails: "Failed to read file" and a log line.
    fs::remove(cut);
    // The file is written anew with a proper end, so the failure comes from reading a record and
    // not from opening the file. By name it comes after a.eve, which makes it the last file.
    const std::string damaged = scene.WriteEventFile("b.eve", 4);
    std::string bytes = test::ReadWholeFile(damaged);
    bytes[16 + 4] = '\x7f';  // the first record's length
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    // The recorder is shared by both imports, so the line of the abnormal end has to go before the
    // new log is compared.
    loaders.record->logLines.clear();
    ImportRun run(scene);
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    EXPECT_EQ(scene.AskedCount("Failed to read file " + damaged), 1);
    EXPECT_EQ(loaders.record->logLines, std::vector<std::string>{"File :<" + damaged + ">: is corrupted."});
}

TEST(LoaderMgr, SizeQuestionAboveTheAccessLimit) {
    // Amounts of exactly one megabyte and one byte more against a limit of one megabyte.
    auto writeSized = [](ImportScene& scene, int64_t size) {
        eve::TEveWriter w;
        ASSERT_TRUE(w.Open(scene.ResultDir() + "big.eve", {}));
        // The payload is what is left of the wanted size after the file header, one record header,
        // the check and the closing part. One record of this length therefore fills the file to
        // the byte.
        const int64_t payload =
            size - static_cast<int64_t>(eve::HeaderSize + eve::RecordHeaderSize + eve::CheckSize + eve::MaxClosingSize);
        w.Raw(99, std::string(static_cast<size_t>(payload), 'x'));
        ASSERT_TRUE(w.Close());
        // The cases differ by a single byte, so the size is verified here. A failed ASSERT leaves
        // only this lambda; the test itself would run on and report again.
        ASSERT_EQ(static_cast<int64_t>(fs::file_size(scene.ResultDir() + "big.eve")), size);
    };
    // The limit itself is still allowed: 1048576 bytes are one megabyte and ask nothing, while
    // 1048577 ask. No and Cancel both end with status 2, Yes lets the import go on, and a loader
    // with aggregates is not asked at all, so its mrNo has no effect.
    struct {
        int64_t size;
        bool aggregates;
        TModalResult answer;
        bool asked;
        int32_t status;
    } cases[] = {{1048576, false, mrNo, false, 0},
                 {1048577, false, mrNo, true, 2},
                 {1048577, false, mrCancel, true, 2},
                 {1048577, false, mrYes, true, 0},
                 {1048577, true, mrNo, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " answer " + std::to_string(c.answer));
        ImportScene scene;
        scene.Answer = [&](const TDialogRequest&) { return c.answer; };
        LoaderScript script;
        script.aggregates = c.aggregates;
        ScopedScriptedLoaders loaders(script);
        writeSized(scene, c.size);
        ImportRun run(scene);
        // The limit is in megabytes and is read during Load, so it can be changed after the
        // manager is built but must be set before the import starts.
        run.mgr.AccessLimit = 1;
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        EXPECT_EQ(scene.AskedCount("The result directory is too large for the Access database"), c.asked ? 1 : 0);
        EXPECT_EQ(run.mgr.Loader()->Status(), c.status);
        EXPECT_EQ(loaders.record->Calls("Import Event_meter"), c.status == 0 ? 1 : 0);
        // A refusal comes before the transfer, yet the tables already opened are still flushed and
        // closed once, just as after a cancel.
        if (c.status == 2) {
            EXPECT_EQ(loaders.record->Calls("CloseFactTables"), 1);
            EXPECT_EQ(loaders.record->Calls("FlushSecondaryTables"), 1);
        }
    }
}

TEST(LoaderMgr, SizeQuestionAtTheDefaultLimit) {
    // Amounts of 1050 × 1048576 bytes ask nothing; one byte more asks.
    for (const bool plus1 : {false, true}) {
        // The replaced library reports the large amounts, so the event file itself can stay tiny.
        // The two rounds differ only in the name of that file, which is what selects the extra
        // byte.
        ImportScene scene(std::map<std::string, std::string>{{"libtrans_server.so", "scripted/big_amount"}});
        ScopedScriptedLoaders loaders;
        scene.WriteEventFile(plus1 ? "a_plus1.eve" : "a.eve", 1);
        ImportRun run(scene);
        // This pins the default, so a changed limit fails here instead of as a puzzling answer
        // further down.
        ASSERT_EQ(run.mgr.AccessLimit, 1050);
        ASSERT_TRUE(run.Load(scene.ResultPath()));
        EXPECT_EQ(scene.AskedCount("The result directory is too large for the Access database"), plus1 ? 1 : 0);
        EXPECT_EQ(run.mgr.Loader()->Status(), plus1 ? 2 : 0);
    }
}

TEST(LoaderMgr, WithoutAmountsOrRowsNoDivisionByZero) {
    // Amounts all 0: every file an equal share of the 45 points.
    ImportScene scene(std::map<std::string, std::string>{{"libtrans_server.so", "scripted/zero_amount"}});
    LoaderScript script;
    // Tables without rows would put a zero below the line when progress is shared out by rows,
    // just as zero amounts would when it is shared out by files.
    script.factTables = {{"Event_meter", 0}, {"DataPoint_meter", 0}};
    ScopedScriptedLoaders loaders(script);
    for (const char* name : {"a.eve", "b.eve", "c.eve"}) scene.WriteEventFile(name, 3);
    ImportRun run(scene);
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    auto& r = *loaders.record;
    // steps and stepProgress run in parallel, the second holding the progress at the moment of
    // each step. The prefix picks up FinishFile, FinishLastFile and the Finish step of each table,
    // so five values are expected.
    std::vector<int32_t> finishes;
    for (size_t i = 0; i < r.steps.size(); ++i)
        if (r.steps[i].rfind("Finish", 0) == 0) finishes.push_back(r.stepProgress[i]);
    // Three files at 2 + 15, + 30, + 45; then empty tables go to 80 at once.
    EXPECT_EQ(finishes, (std::vector<int32_t>{17, 32, 47, 80, 80}));
    // Three files of three records each are read in full; a missing amount affects the progress
    // and not the reading.
    EXPECT_EQ(r.Calls("DataPoint"), 9);
}

TEST(LoaderMgr, NoUsableFileStillTransfers) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    // This file is dropped when it is opened, which leaves the list of files empty.
    std::ofstream(scene.ResultDir() + "x.eve") << "garbage";
    ImportRun run(scene);
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    // No file is read, but the end of the files comes once before the transfer.
    const std::vector<std::string>& steps = loaders.record->steps;
    EXPECT_EQ(loaders.record->Calls("FinishFile"), 0);
    EXPECT_EQ(loaders.record->Calls("FinishLastFile"), 1);
    // The comparison alone would also hold if the import step were absent, since find then gives
    // the end. The count checked next rules that out.
    EXPECT_LT(std::find(steps.begin(), steps.end(), "FinishLastFile"),
              std::find(steps.begin(), steps.end(), "Import Event_meter"));
    EXPECT_EQ(loaders.record->Calls("Import Event_meter"), 1);
    EXPECT_EQ(run.mgr.Loader()->Status(), 0);
}

TEST(LoaderMgr, RemoteTransferCopiesThenImportsEachTable) {
    ImportScene scene;
    LoaderScript script;
    const std::string pending = scene.Root() + "/pending.txt";
    std::ofstream(pending) << "rows\n";
    script.copyFiles = {pending};
    ScopedScriptedLoaders loaders(script);
    // The server check is a static member shared by all managers, so the old one is kept and put
    // back after the import. Replacing it sends the import down the remote path without any remote
    // server.
    auto previous = TSba_LoaderMgr::IsRemoteServer;
    TSba_LoaderMgr::IsRemoteServer = [](const TSba_DatabaseDataModule&) { return true; };
    scene.WriteEventFile("a.eve", 2);
    ImportRun run(scene);
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    TSba_LoaderMgr::IsRemoteServer = previous;
    auto& r = *loaders.record;
    std::vector<std::string> transfer(std::find(r.steps.begin(), r.steps.end(), "FlushSecondaryTables") + 1,
                                      r.steps.end());
    // The order matters: the table files are closed before any copy starts, so that what is copied
    // is complete. Each table is then imported from its own text file and finished before the next
    // one begins.
    EXPECT_EQ(transfer, (std::vector<std::string>{"CloseFactTableFiles", "StartPending0",
                                                  "ImportFrom Event_meter Event_meter.txt", "Finish Event_meter",
                                                  "ImportFrom DataPoint_meter DataPoint_meter.txt",
                                                  "Finish DataPoint_meter", "CloseFactTables"}));
    EXPECT_TRUE(fs::exists(pending + ".copy"));
    EXPECT_TRUE(fs::exists(pending + ".Event_meter"));
    EXPECT_EQ(run.mgr.Loader()->Status(), 0);
}

// The remote transfer's waits end when what they wait for is done: the copy of the next queued file
// (waits of 2000 ms) and of each table's file (1000 ms); with the intervals stretched to a minute,
// every wait still ends by its condition. A cancel made meanwhile is seen at the check after the
// wait: nothing further starts.
TEST(LoaderMgr, RemoteTransferWaitsEndWhenTheirCopiesAreDone) {
    // -1 makes no cancel, and 0 cancels at the first queued file.
    for (const int cancelAt : {-1, 0}) {
        SCOPED_TRACE(cancelAt);
        ImportScene scene;
        LoaderScript script;
        // Two queued files are needed, because the copy of the first has to be waited for before
        // the second may start.
        for (const char* name : {"/pending0.txt", "/pending1.txt"}) {
            script.copyFiles.push_back(scene.Root() + name);
            std::ofstream(script.copyFiles.back()) << "rows\n";
        }
        script.cancelAtPending = cancelAt;
        ScopedScriptedLoaders loaders(script);
        auto previous = TSba_LoaderMgr::IsRemoteServer;
        TSba_LoaderMgr::IsRemoteServer = [](const TSba_DatabaseDataModule&) { return true; };
        scene.WriteEventFile("a.eve", 2);
        // The recorder is declared outside the block so that it outlives the clock that uses it
        // and can be examined once the import is over. Inside the block the clock comes before the
        // run, so it still governs the waits while the manager is destroyed.
        test::TWaitRecorder waits;
        {
            TScopedClock stretched(waits);
            ImportRun run(scene);
            ASSERT_TRUE(run.Load(scene.ResultPath()));
            EXPECT_EQ(run.mgr.Loader()->Status(), cancelAt < 0 ? 0 : 1);
        }
        TSba_LoaderMgr::IsRemoteServer = previous;
        // Without this check the loop below would pass even if the import had not waited at all.
        EXPECT_FALSE(waits.WaitsOf(2000).empty());
        for (const auto& w : waits.Waits()) {
            // Ended tells a wait that its condition released from one that merely ran out of time,
            // which would hide a missing wake-up behind a slower import.
            EXPECT_TRUE(w.Ended) << w.Ms;
            EXPECT_TRUE(w.Ms == 2000 || w.Ms == 1000) << w.Ms;
        }
        auto& r = *loaders.record;
        const std::vector<std::string> transfer(std::find(r.steps.begin(), r.steps.end(), "FlushSecondaryTables") + 1,
                                                r.steps.end());
        if (cancelAt < 0) {
            EXPECT_EQ(transfer, (std::vector<std::string>{"CloseFactTableFiles", "StartPending0", "StartPending1",
                                                          "ImportFrom Event_meter Event_meter.txt", "Finish Event_meter",
                                                          "ImportFrom DataPoint_meter DataPoint_meter.txt",
                                                          "Finish DataPoint_meter", "CloseFactTables"}));
        } else {
            // After the cancel the status becomes 1, the copy under way is stopped and only then
            // are the tables closed. Just the first five steps are compared; the counts below make
            // sure that neither the second copy nor a table import follows.
            ASSERT_GE(transfer.size(), 5u);
            EXPECT_EQ(std::vector<std::string>(transfer.begin(), transfer.begin() + 5),
                      (std::vector<std::string>{"CloseFactTableFiles", "StartPending0", "SetStatus1", "StopPending",
                                                "CloseFactTables"}));
            EXPECT_EQ(r.Calls("StartPending1"), 0);
            EXPECT_EQ(r.Calls("ImportFrom Event_meter Event_meter.txt"), 0);
        }
    }
}

TEST(LoaderMgr, OlderOpenWhenTheNewerIsMissing) {
    ImportScene scene(std::map<std::string, std::string>{{"libtrans_server.so", "scripted/old_open"}});
    ScopedScriptedLoaders loaders;
    scene.WriteEventFile("a.eve", 4);
    scene.WriteEventFile("b.eve", 2, {true, false});  // the older open cannot tell a disk shortage
    ImportRun run(scene);
    // Falling back to the older open is a supported way to run and not a failed start, so loaders
    // can still be made.
    EXPECT_TRUE(run.mgr.UseOldOpen());
    EXPECT_FALSE(run.mgr.InitFailed());
    ASSERT_TRUE(run.Load(scene.ResultPath()));
    // Both files are read, 4 + 2 records of each kind, although the second was written with a disk
    // shortage.
    EXPECT_EQ(loaders.record->Calls("Transaction"), 6);
    // The information dialog depends on a code that only the newer open returns, so here the
    // shortage passes without a question.
    EXPECT_EQ(scene.AskedCount("Some load generators"), 0);
    EXPECT_EQ(run.mgr.Loader()->Status(), 0);
}

TEST(LoaderMgr, ALoaderThatCannotBeMadeCancelsTheProgress) {
    ImportScene scene;
    // The factory is replaced before the manager is used, and the previous one is kept, because
    // the setting is shared and would make every later test fail to get a loader.
    auto previous = SetImportLoaderFactory(
        [](int32_t, TSba_DatabaseDataModule*, TSba_DirsCollection*) -> std::unique_ptr<TSba_ImportLoader> {
            throw Exception("no loader today");
        });
    ImportRun run(scene);
    // Checked first, so that the cancelled state below can only come from the failed CreateLoader.
    // The exception does not reach the caller: it becomes false, a cancelled progress and no
    // current loader.
    EXPECT_FALSE(ProgressCancelled());
    EXPECT_FALSE(run.mgr.CreateLoader(7, &run.db, nullptr));
    EXPECT_TRUE(ProgressCancelled());
    EXPECT_EQ(CurrentLoader(), nullptr);
    EXPECT_EQ(run.mgr.Loader(), nullptr);
    SetImportLoaderFactory(std::move(previous));
}

TEST(LoaderMgr, SilentSummaryFirstRunLoadsTheLibrariesLater) {
    ImportScene scene;
    ScopedScriptedLoaders loaders;
    // Hidden messages together with summary mode are what postpone the libraries. In the other
    // tests they are loaded as soon as the manager is built.
    HideMessages = true;
    ImportRun run(scene, true);
    EXPECT_FALSE(run.mgr.LibrariesLoaded());
    // A loader of generation 6 can be made without the libraries, so they stay unloaded; the
    // request for generation 7 is what brings them in. The same manager serves both requests in
    // turn.
    EXPECT_TRUE(run.mgr.CreateLoader(6, &run.db, nullptr));
    EXPECT_FALSE(run.mgr.LibrariesLoaded());
    EXPECT_TRUE(run.mgr.CreateLoader(7, &run.db, nullptr));
    EXPECT_TRUE(run.mgr.LibrariesLoaded());
    EXPECT_FALSE(run.mgr.InitFailed());
    EXPECT_EQ(loaders.generations, (std::vector<int32_t>{6, 7}));
    // The flag is global, so it is reset to keep later tests from running silently.
    HideMessages = false;
}

TEST(LoaderMgr, AGeneratedRunDeliversWhatItsManifestCounts) {
    for (const char* cut : {"eve_truncated=0", "eve_truncated=1"}) {
        SCOPED_TRACE(cut);
        ImportScene scene;
        ScopedScriptedLoaders loaders;
        const std::string folder = scene.Root() + "/gen";
        // The fixed seed makes both rounds repeatable, and the last knob alone separates them:
        // with and without a truncated event file. The expected values come from the manifest, so
        // the generator can change its amounts without this test being edited.
        gen::GenerateRun(gen::KnobsFromArgs({"seed=7", "generation=7", "hosts=4", "outputs=events,controller",
                                             "eve_shortage=1", "eve_compressed=2", cut}),
                         folder);
        TMemIniFile manifest(gen::ManifestPath(folder));
        ASSERT_EQ(manifest.ReadInteger("EventRecords", "Files", 0), 4);
        // The result file is written here, beside the generated event files, because Load takes
        // its path and finds the event files in the same folder.
        std::ofstream(folder + "/run.sbr") << "[Scenario]\nVersion=7.0\n";

        // Each file's open code and amount as the manifest gives them.
        TSba_LoaderMgr mgr(false);
        TStringList sections;
        manifest.ReadSections(sections);
        int files = 0;
        for (int i = 0; i < sections.Count(); ++i) {
            // The manifest has one section per event file, named "EventFile " and the file's name.
            // Other sections, such as EventRecords, are passed over.
            if (sections[i].rfind("EventFile ", 0) != 0) continue;
            ++files;
            // An amount that the open call leaves unset stays at -1 and so differs from any size.
            int64_t amount = -1;
            TDynLib trans;
            // The prefix "EventFile " is ten characters long, so the rest is the bare file name.
            const std::string path = folder + "/" + sections[i].substr(10);
            ASSERT_TRUE(trans.Load(scene.HomeDir() + "libtrans_server.so"));
            EXPECT_EQ(trans.Proc<TOpenEveFileEx>("OpenEveFileEx")(path.c_str(), &amount),
                      manifest.ReadInteger(sections[i], "OpenCode", 1)) << path;
            EXPECT_EQ(amount, StrToInt64(manifest.ReadString(sections[i], "Amount", ""))) << path;
            // Each file is closed before the next is opened, and none is left open when the import
            // below opens the same files through this library.
            trans.Proc<TCloseEveFile>("CloseEveFile")();
        }
        // This keeps the loop from passing without having checked anything, should the section
        // names ever change.
        EXPECT_EQ(files, 4);

        // The records per callback reach the loader.
        TSba_DatabaseDataModule db(scene.DbConfig());
        ASSERT_TRUE(db.Connect(false));
        SetProgress(0);
        ASSERT_TRUE(mgr.CreateLoader(7, &db, nullptr));
        mgr.Load(folder + "/run.sbr");
        // Status 0 is expected in both rounds: neither the truncated file nor the disk shortage
        // stops the import.
        EXPECT_EQ(mgr.Loader()->Status(), 0);
        for (const char* kind : {"DataPoint", "Transaction", "TraceRoute", "NetworkSegment", "Error",
                                 "SqlBreakdownInfo", "WebBreakdown"})
            EXPECT_EQ(loaders.record->Calls(kind), manifest.ReadInteger("EventRecords", kind, -1)) << kind;
        EXPECT_EQ(scene.AskedCount("Some load generators experienced a shortage in disk space"), 1);
    }
}

}  // namespace
}  // namespace sba
