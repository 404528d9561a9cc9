/*
 * Drives an import from the native reader libraries to the database. LoadLibraries resolves the
 * entry points and registers the callbacks, CreateLoader makes a loader and publishes it to them,
 * and Load then opens the event files once to measure them, reads them record by record and
 * transfers the fact tables locally or through a copy thread. The records themselves do not pass
 * through here: each ReadNext call returns only a progress code. Generation 6 skips the reader, as
 * its loader does all the work. Progress runs on one scale: reading takes 2 to about 47, the
 * transfer 49 to 80, and cancellation is polled between steps.
 */
#include "SbaLoaderMgr.h"

#include <exception>

#include "BaseSyncThread.h"
#include "Clock.h"
#include "CopyFilesThread.h"
#include "FileUtils.h"
#include "Rounding.h"
#include "SbaDatabaseDataModule.h"
#include "SbaImportLoader.h"
#include "SbaSettings.h"
#include "SbaTexts.h"
#include "SettingsLog.h"
#include "SysUtils.h"
#include "UIProgress.h"

namespace sba {
namespace {

constexpr const char* DriverLibName = "libdriver.so";
constexpr const char* TransServerLibName = "libtrans_server.so";
constexpr const char* AnaExtLibName = "libana_ext.so";

constexpr uint16_t txtDriverInitError = 65287;
constexpr uint16_t txtFailedToLoadDll = 65288;
constexpr uint16_t txtFailedToReadFile = 65289;
constexpr uint16_t txtTooLargeForAccess = 65308;
constexpr uint16_t txtTransferring = 65323;
constexpr uint16_t txtFilesCorrupted = 65327;
constexpr uint16_t txtProcessing = 65345;
constexpr uint16_t txtDiskShortage = 65372;
constexpr uint16_t txtCreatingDatabase = 65455;

constexpr double OneMegabyte = 1048576.0;
// The longest waits of the remote transfer between two looks at its queue and at a table's copy.
constexpr uint32_t QueuePollMs = 2000;
constexpr uint32_t CopyPollMs = 1000;
// The points of the progress scale shared out among the event files; they start at 2, so a full
// band ends at 47, just below the 49 at which the transfer starts.
constexpr int32_t EventFileBand = 45;

void ShowError(const std::string& text) { SyncMessageDlg(text, mtError, MsgDlgButtons({mbOK})); }

std::string ExceptionText(const std::exception& e) { return e.what(); }

// The name as shown in a message: each doubled backslash shown as one.
std::string ShownName(std::string name) { return StringReplace(name, "\\\\", "\\", true); }

int32_t Round(long double v) { return static_cast<int32_t>(RoundHalfEven(v)); }

}  // namespace

std::function<bool(const TSba_DatabaseDataModule&)> TSba_LoaderMgr::IsRemoteServer =
    [](const TSba_DatabaseDataModule& db) { return db.IsRemoteServer(); };

// The folder stands directly before a closing quote and before a separator of its own, so tempDir
// is expected without a trailing one; LoadLibraries cuts it off.
std::string TSba_LoaderMgr::DriverCommandLine(const std::string& tempDir) {
    return "-usr dat\\\\analysis_ext.usr -trans_server_extra_ext TrsAnalysisExt -out \"" + tempDir +
           "\" -drv_log_file \"" + tempDir + "\\\\analysis.log\" " +
           "-in_communication 2 -out_communication 0 -no_exception -time_diff_ext_location analysis";
}

TSba_LoaderMgr::TSba_LoaderMgr(bool summaryMode) {
    // A summary-data import needs no reader.
    if (HideMessages && summaryMode) return;
    LoadLibraries();
}

TSba_LoaderMgr::~TSba_LoaderMgr() {
    // The loader goes first, because FreeLoader still calls into the report library. The libraries
    // are then unloaded in the reverse order of their loading.
    FreeLoader();
    anaExtLib_.Unload();
    transServerLib_.Unload();
    driverLib_.Unload();
}

void TSba_LoaderMgr::LoadLibraries() {
    // Set before anything is tried, so a failed load is not repeated by a later CreateLoader;
    // initFailed_ then refuses every loader, of generation 6 too.
    librariesLoaded_ = true;
    const std::string folder = GetExePath();
    struct {
        TDynLib& lib;
        const char* name;
    } libs[] = {{driverLib_, DriverLibName}, {transServerLib_, TransServerLibName}, {anaExtLib_, AnaExtLibName}};
    for (auto& l : libs) {
        if (!l.lib.Load(folder + l.name)) {
            WriteLogLine("Loading " + folder + l.name + " failed: " + l.lib.Error(), llError);
            ShowError(LoadSbaText(txtFailedToLoadDll) + folder + l.name);
            initFailed_ = true;
            return;
        }
    }
    drvInit_ = driverLib_.Proc<Tdrv_init>("drv_init");
    drvFree_ = driverLib_.Proc<Tdrv_free>("drv_free");
    readEveFile_ = transServerLib_.Proc<TReadEveFile>("ReadEveFile");
    openEveFileEx_ = transServerLib_.Proc<TOpenEveFileEx>("OpenEveFileEx");
    // A library without the extended open falls back on the older one, whose different way of
    // answering OpenFile evens out.
    if (!openEveFileEx_) {
        openEveFile_ = transServerLib_.Proc<TOpenEveFile>("OpenEveFile");
        useOldOpen_ = true;
    }
    readNextRecord_ = transServerLib_.Proc<TReadNextRecordOfEveFile>("ReadNextRecordOfEveFile");
    closeEveFile_ = transServerLib_.Proc<TCloseEveFile>("CloseEveFile");
    setAnaLoadCBs_ = anaExtLib_.Proc<TSetAnaLoadCBs>("SetAnaLoadCBs");
    setEveReaderReport_ = anaExtLib_.Proc<TSetEVEReaderReport>("SetEVEReaderReport");
    // The callbacks and the report are optional: a library lacking these entry points is not
    // treated as a failure, unlike the ones tested below.
    if (setAnaLoadCBs_) {
        const TAnaLoadCBs cb = LoaderCallbacks();
        setAnaLoadCBs_(cb.DataPoint, cb.Transaction, cb.TraceRoute, cb.NetworkSegment, cb.Error,
                       cb.SqlBreakdownInfo, cb.WebBreakdown, cb.SarmTransaction, cb.SarmRequest);
    }
    // The entry points the reading needs; a library without them cannot read.
    if (!drvInit_ || !readNextRecord_ || !closeEveFile_ || (!openEveFileEx_ && !openEveFile_)) {
        WriteLogLine("The reader libraries in " + folder + " lack entry points", llError);
        ShowError(LoadSbaText(txtDriverInitError));
        initFailed_ = true;
        return;
    }
    std::string temp = GetTempDir();
    if (!temp.empty() && (temp.back() == '/' || temp.back() == '\\')) temp.pop_back();
    if (drvInit_(DriverCommandLine(temp).c_str()) < 0) {
        ShowError(LoadSbaText(txtDriverInitError));
        initFailed_ = true;
    }
}

bool TSba_LoaderMgr::CreateLoader(int32_t generation, TSba_DatabaseDataModule* database,
                                  TSba_DirsCollection* dirs) {
    // The old loader is taken down first, so at no time do two loaders compete for the
    // current-loader reference.
    FreeLoader();
    createError_.clear();
    generation_ = generation;
    database_ = database;
    dirs_ = dirs;
    // createError_ stays empty on this path, which tells it from a factory failure; the libraries'
    // own message has been shown already.
    if (initFailed_) return false;
    // Generation 6 gets no cell, so the reader callbacks find no current loader and FreeLoader has
    // nothing to withdraw from the libraries.
    if (generation == 6) {
        try {
            loader_ = CreateImportLoader(6, database, dirs);
            return true;
        } catch (const std::exception& e) {
            createError_ = ExceptionText(e);
            WriteLogLine("Creating the loader failed: " + createError_, llError);
            return false;
        }
    }
    // A first run that skipped the libraries (silent summary mode) loads them now.
    if (!librariesLoaded_) LoadLibraries();
    if (initFailed_) return false;
    try {
        cell_ = std::make_unique<TSba_CurrentLoaderCell>();
        loader_ = CreateImportLoader(generation, database, dirs);
        // The cell is filled before it is published, and published before the report is built,
        // since that step fetches the loader through CurrentLoader.
        cell_->Loader = loader_.get();
        SetCurrentLoader(cell_.get());
        if (setEveReaderReport_) {
            report_ = CurrentLoader()->BuildReaderReport();
            // The library is given the address of a member, not of a local, so the record still
            // exists after this call returns.
            setEveReaderReport_(&report_);
        }
        return true;
    } catch (const std::exception& e) {
        createError_ = ExceptionText(e);
        WriteLogLine("Creating the loader failed: " + createError_, llError);
        // The reference is withdrawn before the loader and its cell are destroyed, so a callback
        // cannot reach a freed object.
        ClearCurrentLoader();
        loader_.reset();
        cell_.reset();
        CancelProgress();
        return false;
    }
}

void TSba_LoaderMgr::FreeLoader() {
    // A cell exists only when a loader was published to the reader. The reference is cleared and
    // the report replaced by an empty one first, because the report can hold a pointer to the
    // loader that is about to be destroyed.
    if (cell_) {
        ClearCurrentLoader();
        if (setEveReaderReport_) {
            report_ = TEveReaderReport{};
            setEveReaderReport_(&report_);
        }
    }
    loader_.reset();
    cell_.reset();
}

void TSba_LoaderMgr::LoadSummaryData(const std::string& resultPath) {
    resultPath_ = resultPath;
    if (loader_) loader_->LoadSummaryData(resultPath);
}

int32_t TSba_LoaderMgr::OpenFile(const std::string& name, int64_t& amount) {
    amount = 0;
    // The older open puts both answers in one number: negative is an error code, anything else the
    // amount. A return of 5000 thus becomes amount 5000 with code 0. The extended one returns the
    // code and fills the amount separately.
    if (useOldOpen_) {
        const int64_t r = openEveFile_(name.c_str());
        if (r < 0) return static_cast<int32_t>(r);
        amount = r;
        return 0;
    }
    return openEveFileEx_(name.c_str(), &amount);
}

int32_t TSba_LoaderMgr::ReadNext() { return readNextRecord_(); }

// Opens and closes each raw file once, to collect its amount and to drop the files that cannot be
// read. The answer is the sum of the amounts, or EVE_OPEN_ABNORMAL as soon as one file was ended
// abnormally. In that case amounts is shorter than files, since such a file adds none; the two
// lists match by index only when the answer is a real total.
int64_t TSba_LoaderMgr::OpenEventFiles(const std::string& resultDir, TStringList& files, bool& corrupted,
                                       TStringList& amounts) {
    files.Clear();
    ListRawEventFiles(resultDir, files);
    int64_t total = 0;
    int64_t result = 0;
    corrupted = false;
    for (int i = 0; i < files.Count();) {
        int64_t amount = 0;
        const int32_t rc = OpenFile(files[i], amount);
        closeEveFile_();
        if (rc == EVE_OPEN_OK || rc == EVE_OPEN_DISK_SHORTAGE) {
            amounts.Add(std::to_string(amount));
            total += amount;
            if (rc == EVE_OPEN_DISK_SHORTAGE) corrupted = true;
            ++i;
        } else if (rc == EVE_OPEN_ABNORMAL) {
            result = EVE_OPEN_ABNORMAL;
            ++i;
        } else {
            // The file is not read; the line tells the result is incomplete.
            WriteLogLine("Event file " + files[i] + " dropped (open code " + std::to_string(rc) + ")", llWarning);
            if (loader_)
                loader_->LogFileProblem("File :<" + files[i] + ">: cannot be read (open code " + std::to_string(rc) +
                                        ").");
            // The index stays where it is, because the next file moves into this place.
            files.Delete(i);
        }
    }
    return result == EVE_OPEN_ABNORMAL ? result : total;
}

// Stops the load after a cancel during the reading of a file.
bool TSba_LoaderMgr::CancelledDuringRead() {
    if (!ProgressCancelled()) return false;
    // Does the whole clean-up of a cancelled read: status 1, the dialog, the tables and the open
    // event file. Callers only have to return, and Load returns as well without touching the
    // loader again.
    loader_->SetStatus(1);
    CloseProgress();
    loader_->CloseFactTables();
    loader_->FlushSecondaryTables();
    closeEveFile_();
    return true;
}

void TSba_LoaderMgr::ReadEventFiles(const TStringList& files, const TStringList& amounts, int64_t total,
                                    bool abnormal, bool dialogShown, std::string& currentFile, bool& allRead,
                                    int32_t& lastPercent, bool& cancelled) {
    const int32_t count = files.Count();
    int32_t base = 2;
    for (int32_t i = 0; i < count; ++i) {
        currentFile = files[i];
        const bool isLast = i == count - 1;
        // One abnormally ended file switches the whole run to this branch, which does not use
        // amounts. Progress moves only from file to file, by position: with three files it stands
        // at 2, 17 and 32.
        if (abnormal) {
            int64_t amount = 0;
            const int32_t rc = OpenFile(currentFile, amount);
            const int32_t progress = 2 + Round(static_cast<long double>(i) / count * EventFileBand);
            int32_t reads = 0;
            int32_t percent = 0;
            if (rc == EVE_OPEN_ABNORMAL) {
                loader_->LogFileProblem("File :<" + currentFile + ">: was abnormally terminated.");
                SetScaledProgress(progress);
                // For such a file EVE_OPEN_ABNORMAL is the answer that keeps the reading going;
                // the first different code ends it. Cancellation is looked at on every tenth read.
                do {
                    percent = ReadNext();
                    if (++reads % 10 == 0 && CancelledDuringRead()) return void(cancelled = true);
                } while (percent == EVE_OPEN_ABNORMAL);
            } else {
                SetScaledProgress(progress);
                while (percent >= 0 && percent <= 99) {
                    percent = ReadNext();
                    if (++reads % 10 == 0 && CancelledDuringRead()) return void(cancelled = true);
                }
                if (percent < 0) loader_->LogFileProblem("File :<" + currentFile + ">: is corrupted.");
            }
            closeEveFile_();
            // Problems were logged file by file in this branch, so the value is reset to keep Load
            // from reporting the last file a second time.
            lastPercent = 0;
            loader_->FinishEventFile(isLast);
            loader_->ReportRefusedRecords(currentFile);
            continue;
        }
        // The file's share of the band; without any amount every file has an equal share.
        const int32_t share = total > 0 ? Round(StrToInt64(amounts[i]) / static_cast<long double>(total) * EventFileBand)
                                        : Round(static_cast<long double>(EventFileBand) / count);
        try {
            int64_t amount = 0;
            OpenFile(currentFile, amount);
            int32_t percent = 0;
            int32_t reads = 0;
            // A code from 0 to 99 is the percentage read so far and asks for another read; 100 is
            // the regular end and a negative code a failed read.
            while (percent >= 0 && percent <= 99) {
                percent = ReadNext();
                SetScaledProgress(base + Round(percent / 100.0L * share));
                if (++reads % 50 == 0 && CancelledDuringRead()) return void(cancelled = true);
            }
            lastPercent = percent;
            closeEveFile_();
            // A read that failed inside a file before the last one is reported here; the last
            // file's is reported after the reading.
            if (percent < 0 && !isLast) loader_->LogFileProblem("File :<" + currentFile + ">: is corrupted.");
            loader_->FinishEventFile(isLast);
            loader_->ReportRefusedRecords(currentFile);
        } catch (const std::exception& e) {
            closeEveFile_();
            // The message box appears at most once for all files, and not at all if Load has
            // already shown the disk shortage notice; the log gets a line for every file.
            if (!dialogShown) ShowError(LoadSbaText(txtFilesCorrupted));
            dialogShown = true;
            loader_->LogFileProblem("File :<" + currentFile + ">: is corrupted. (" + ExceptionText(e) + ")");
            loader_->ReportRefusedRecords(currentFile);
        }
        base += share;
    }
    // Tells the handler in Load that a later exception comes from the processing and not from the
    // file named in currentFile.
    allRead = true;
    // Without event files the end of the files still comes: what the load read before them (the
    // monitor files) is written, and the notifications.
    if (count == 0) loader_->FinishEventFile(true);
}

void TSba_LoaderMgr::Load(const std::string& resultPath) {
    if (!loader_) return;
    resultPath_ = resultPath;
    // The older loader reads, transfers and reports by itself; nothing below applies to it.
    if (generation_ == 6) {
        loader_->Load(resultPath);
        return;
    }
    PostProgressCommand(pcTitle, false, LoadSbaText(txtCreatingDatabase), 0, "");
    SetScaledProgress(1);
    loader_->Load(resultPath);
    if (ProgressCancelled()) {
        CloseProgress();
        return;
    }
    if (loader_->Fatal()) return;
    const std::string resultDir = ExtractFilePath(resultPath);
    SetScaledProgress(2);
    TStringList files, amounts;
    bool corrupted = false;
    const int64_t total = OpenEventFiles(resultDir, files, corrupted, amounts);

    const bool server = database_ && database_->DBType() == 2;
    // The sum is counted in units of 1048576, so 3145728 is 3 against AccessLimit. The question is
    // put only when the rows go unaggregated into a database that is not of type 2; any answer but
    // yes or OK ends the import with status 2.
    if (total / OneMegabyte > AccessLimit && !server && !loader_->AggregatesDuringImport()) {
        const TModalResult answer = SyncMessageDlg(LoadSbaText(txtTooLargeForAccess), mtWarning, mbYesNo);
        if (answer != mrYes && answer != mrOk) {
            loader_->SetStatus(2);
            CloseProgress();
            loader_->CloseFactTables();
            loader_->FlushSecondaryTables();
            return;
        }
    }

    std::string currentFile;
    bool allRead = false;
    try {
        bool dialogShown = false;
        if (corrupted) {
            SyncMessageDlg(LoadSbaText(txtDiskShortage), mtInformation, MsgDlgButtons({mbOK}));
            dialogShown = true;
        }
        int32_t lastPercent = 0;
        bool cancelled = false;
        ReadEventFiles(files, amounts, total, total == EVE_OPEN_ABNORMAL, dialogShown, currentFile, allRead,
                       lastPercent, cancelled);
        // CancelledDuringRead has already set the status and closed the tables.
        if (cancelled) return;
        loader_->LoadSiebelSql();
        loader_->LoadOracleSql();
        loader_->WriteSarmRows();
        SetScaledProgress(49);
        PostProgressCommand(pcShowBigText, false, LoadSbaText(txtTransferring), 0, "");
        // ReadEventFiles leaves out a failed read of the last file; it is reported here, after the
        // rows gathered so far have been completed.
        if (lastPercent < 0 && files.Count() > 0) {
            const std::string last = files[files.Count() - 1];
            ShowError(LoadSbaText(txtFailedToReadFile) + ShownName(last));
            loader_->LogFileProblem("File :<" + last + ">: is corrupted.");
        }
        // Done before either transfer, so the secondary tables' text files are closed by the time
        // anything is imported or copied.
        loader_->FlushSecondaryTables();
        if (database_ && IsRemoteServer(*database_))
            TransferToRemoteServer();
        else
            TransferToLocalDatabase();
        if (ProgressCancelled()) {
            // The transfers have stopped their own running import by now, so no table is named
            // here.
            CleanupAfterCancel("");
            return;
        }
        SetScaledProgress(80);
        PostProgressCommand(pcShowBigText, false, LoadSbaText(txtProcessing), 0, "");
        loader_->CloseFactTables();
        Sleep(50);
    } catch (const std::exception& e) {
        // Before allRead is set, the failure is put down to the event file being read and logged
        // as a file problem, which marks the result as incomplete; after that it is an internal
        // error. Either way the status becomes 2.
        if (!allRead)
            loader_->LogFileProblem("File :<" + currentFile + ">: is corrupted. (" + ExceptionText(e) + ")");
        else
            loader_->LogError("Analysis failed to analyze result with internal error: " + ExceptionText(e) + ".");
        loader_->SetStatus(2);
    }
}

// Looks the table up by name in the loader's order; -1 means that the loader has no such table.
int32_t TSba_LoaderMgr::FactTableIndex(const std::string& name) const {
    for (int32_t j = 0; j < loader_->FactTableCount(); ++j)
        if (loader_->FactTableName(j) == name) return j;
    return -1;
}

void TSba_LoaderMgr::CleanupAfterCancel(const std::string& tableName) {
    loader_->SetStatus(1);
    SetScaledProgress(0);
    // A running import is stopped before the tables are closed, because CloseFactTables deletes
    // the text files it reads from. An empty name means that no import is running.
    if (!tableName.empty()) {
        const int32_t j = FactTableIndex(tableName);
        if (j >= 0) loader_->StopFactTableImport(j);
    }
    Sleep(500);
    loader_->CloseFactTables();
}

void TSba_LoaderMgr::TransferToLocalDatabase() {
    const int32_t count = loader_->FactTableCount();
    int64_t rows = 0;
    // The rows are summed beforehand so that progress follows the size of the tables: with 1000
    // rows in all, a first table of 250 moves it from 49 to 57, and the last one reaches 80.
    for (int32_t j = 0; j < count; ++j) rows += loader_->FactTableRows(j);
    int64_t done = 0;
    for (int32_t j = 0; j < count; ++j) {
        loader_->ImportFactTable(j);
        if (ProgressCancelled()) {
            CleanupAfterCancel(loader_->FactTableName(j));
            return;
        }
        done += loader_->FactTableRows(j);
        // Tables without rows take the band at once.
        SetScaledProgress(rows > 0 ? 49 + Round(static_cast<long double>(done) / rows * 31) : 80);
        Sleep(200);
        // Each import is finished before the next one starts, so only one fact table is in
        // transfer at a time.
        loader_->FinishFactTableImport(j);
    }
    // Covers a loader without any fact tables, for which the loop above never ran.
    if (rows == 0) SetScaledProgress(80);
}

// Works in two phases over one copy queue: first the pending bulk inserts of the waiting text
// files, then the fact tables. The text files of the fact tables are closed before they are
// queued, so that complete files are copied.
void TSba_LoaderMgr::TransferToRemoteServer() {
    loader_->CloseFactTableFiles();
    TCopyFilesThread copier;
    copier.Reset();
    // Entries below first belong to pending inserts; the file of fact table j is entry first + j.
    // Both loops below rely on this layout.
    const int32_t first = loader_->QueueTextFilesForCopy(copier);
    copier.Resume();
    SetScaledProgress(49);
    // Each wait ends early when the queue has work for the loop: a copy done, a bulk import ended.
    while (loader_->PendingInsertsBusy()) {
        Wait(QueuePollMs, [&] { return !loader_->PendingInsertsBusy() || loader_->PendingInsertReady(copier); });
        if (ProgressCancelled()) {
            loader_->SetStatus(1);
            SetScaledProgress(0);
            // No fact table is being imported yet, so the pending inserts are stopped here
            // directly instead of through CleanupAfterCancel.
            loader_->StopPendingInserts();
            copier.Cancel();
            loader_->CloseFactTables();
            return;
        }
        const int32_t k = loader_->PendingCopyIndex();
        // This phase spans 49 to 70: with first = 7 and k = 3 it shows 49 + 9 = 58. When no text
        // file was queued, first is 0 and the division is skipped.
        if (first != 0) SetScaledProgress(49 + Round(static_cast<long double>(k) * 21 / first));
        // Wait can also return because its time ran out, so the copy is checked again before an
        // insert is started on its file.
        if (copier.Done(k)) loader_->StartNextPendingInsert();
    }
    const int32_t count = loader_->FactTableCount();
    for (int32_t j = 0; j < count; ++j) {
        while (!copier.Done(first + j)) {
            if (copier.Finished() && !copier.Done(first + j)) break;  // the copy failed: import what is there
            Wait(CopyPollMs, [&] { return copier.Done(first + j) || copier.Finished(); });
            if (ProgressCancelled()) {
                copier.Cancel();
                // While the copy of table j is awaited, the import still running is that of table
                // j - 1; for the first table there is none to stop.
                CleanupAfterCancel(j > 0 ? loader_->FactTableName(j - 1) : std::string());
                return;
            }
        }
        // The previous import is finished only now, so it can run while the next file is being
        // copied, yet two fact-table imports never overlap.
        if (j > 0) loader_->FinishFactTableImport(j - 1);
        const int32_t entry = first + j;
        loader_->ImportFactTableFrom(j, entry < copier.Count() ? copier.Entries(entry).Name : std::string());
        // The last ten points, 70 to 80: the second of four tables brings it to 75.
        SetScaledProgress(70 + Round(static_cast<long double>(j + 1) / count * 10));
    }
    // The loop finishes a table only when its successor is ready, so the last one is finished
    // here.
    if (count > 0) loader_->FinishFactTableImport(count - 1);
}

}  // namespace sba
