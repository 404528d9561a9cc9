#include "SbaExecuteQueryThread.h"

#include <cerrno>
#include <filesystem>

#include "Clock.h"
#include "SbaDatabaseDataModule.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "SbaOS.h"

namespace sba {

namespace {
constexpr uint32_t Win9xSettleMs = 2000;
}

TSba_ExecuteQueryThread::~TSba_ExecuteQueryThread() {
    // A thread that frees itself ends inside Run; only an owner's delete needs the wait.
    if (!FreeOnTerminate.load()) TerminateAndWait();
}

void TSba_QueryThreadDriver::RunStatement() {
    int32_t affected = 0;
    Database()->Execute(Sql(), affected);
}

void TSba_ExecuteQueryThread::SetDriverJob(TSba_QueryThreadDriver* driver) {
    driver_ = driver;
    loaderModule_ = nullptr;
}

void TSba_ExecuteQueryThread::SetLoaderJob(TSba_QueryThreadLoader* module) {
    loaderModule_ = module;
    driver_ = nullptr;
    // A loader job frees itself when it ends.
    FreeOnTerminate = true;
}

void TSba_ExecuteQueryThread::Execute() {
    succeeded_ = true;
    if (Terminated()) {
        // Stopped before it ran: the caller polling Done must still see an end, and a failure.
        succeeded_ = false;
        done_ = true;
        return;
    }
    done_ = false;
    if (driver_) RunDriverJob();
    else if (loaderModule_) RunLoaderJob();
    Terminate();
    done_ = true;
}

void TSba_ExecuteQueryThread::RunDriverJob() {
    try {
        if (driver_->PercentileMode()) {
            driver_->BuildPercentileTable();
        } else {
            TSba_DatabaseDataModule* db = driver_->Database();
            driver_->RunStatement();
            if (GetOSName() == "WIN 9x") Sleep(Win9xSettleMs);
            db->Connection().Close();
            db->Connection().Open();
        }
    } catch (...) {
        succeeded_ = false;
        done_ = true;
    }
}

void TSba_ExecuteQueryThread::RunLoaderJob() {
    TAdoConnection& alt = loaderModule_->Alternatative();
    bool ok = true;
    std::string copyError;
    try {
        // A copy that fails (a full share) is a failed job: nothing loads, and no file is deleted.
        // A storage folder that is the loader's own temporary folder needs no copy: the file is there.
        std::error_code same;
        const bool copy = CopyFirst && !std::filesystem::equivalent(SourcePath, TargetPath, same);
        if (copy && !CopyFile(SourcePath, TargetPath, false)) {
            copyError = " (cannot copy \"" + SourcePath + "\" to \"" + TargetPath + "\": " + SysErrorMessage(errno) + ")";
            ok = false;
        } else {
            alt.Execute(SQL);
            // Rows the import left out, one line each.
            for (const TDbError& warning : alt.Errors()) loaderModule_->AddSqlError(warning.Description, nullptr);
            alt.ClearErrors();
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        succeeded_ = false;
        // The rows' only copy is the text file: the failure goes to the import's error list and the
        // files stay where they are.
        try {
            loaderModule_->AddSqlError("SQL Error: " + SQL + copyError, &alt);
        } catch (...) {
        }
    }
    try {
        alt.Close();
    } catch (...) {
    }
    if (ok && !TargetPath.empty()) {
        PrepareFileForWrite(TargetPath);
        PrepareFileForWrite(SourcePath);
    }
}

}  // namespace sba
