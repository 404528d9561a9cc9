#pragma once
// TSba_LoaderMgr: drives one import for the import thread. Loads the event-file reader libraries
// once, creates the loader of the result's generation, feeds the current generation's event files
// through the readers with progress and cancel checks, then lets the loader's text files reach the
// database, locally or on a remote server.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DynLib.h"
#include "EveReaderAbi.h"
#include "SbaLoaderCallbacks.h"
#include "StringList.h"

namespace sba {

class TSba_DatabaseDataModule;
class TSba_DirsCollection;
class TSba_ImportLoader;

class TSba_LoaderMgr {
public:
    // Loads the libraries, unless messages are hidden and SummaryMode is set.
    explicit TSba_LoaderMgr(bool summaryMode);
    // Releases a loader still held and frees the libraries.
    ~TSba_LoaderMgr();
    TSba_LoaderMgr(const TSba_LoaderMgr&) = delete;
    TSba_LoaderMgr& operator=(const TSba_LoaderMgr&) = delete;

    bool CreateLoader(int32_t generation, TSba_DatabaseDataModule* database, TSba_DirsCollection* dirs);
    void FreeLoader();
    void Load(const std::string& resultPath);
    void LoadSummaryData(const std::string& resultPath);
    // Lists the result's raw event files and opens each: 0 and -42 add their amounts (-42 sets
    // Corrupted), -43 keeps the file without an amount, other codes drop it. Answers -43 when any
    // file gave -43, else the total amount.
    int64_t OpenEventFiles(const std::string& resultDir, TStringList& files, bool& corrupted, TStringList& amounts);
    void TransferToRemoteServer();
    void TransferToLocalDatabase();
    void CleanupAfterCancel(const std::string& tableName);

    TSba_ImportLoader* Loader() const { return loader_.get(); }
    int32_t Generation() const { return generation_; }
    int32_t AccessLimit = 1050;  // megabytes
    bool InitFailed() const { return initFailed_; }
    // Why the last CreateLoader failed ("" when it did not, or no reason is known).
    const std::string& CreateError() const { return createError_; }
    bool UseOldOpen() const { return useOldOpen_; }
    bool LibrariesLoaded() const { return librariesLoaded_; }

    // Tells whether the import's database is on another computer; replaceable by tests so that a
    // server on this computer counts as remote.
    static std::function<bool(const TSba_DatabaseDataModule&)> IsRemoteServer;

    // The command line handed to "drv_init" for a temporary folder (without its trailing separator).
    static std::string DriverCommandLine(const std::string& tempDir);

private:
    void LoadLibraries();
    int32_t OpenFile(const std::string& name, int64_t& amount);
    // The reader's answer for the next record.
    int32_t ReadNext();
    bool CancelledDuringRead();
    void ReadEventFiles(const TStringList& files, const TStringList& amounts, int64_t total, bool abnormal,
                        bool dialogShown, std::string& currentFile, bool& allRead, int32_t& lastPercent,
                        bool& cancelled);
    int32_t FactTableIndex(const std::string& name) const;

    std::unique_ptr<TSba_ImportLoader> loader_;
    std::unique_ptr<TSba_CurrentLoaderCell> cell_;
    TSba_DatabaseDataModule* database_ = nullptr;
    TSba_DirsCollection* dirs_ = nullptr;
    int32_t generation_ = 0;
    std::string resultPath_;
    std::string createError_;
    TDynLib driverLib_, transServerLib_, anaExtLib_;
    Tdrv_init drvInit_ = nullptr;
    Tdrv_free drvFree_ = nullptr;
    TReadEveFile readEveFile_ = nullptr;
    TOpenEveFileEx openEveFileEx_ = nullptr;
    TOpenEveFile openEveFile_ = nullptr;
    TReadNextRecordOfEveFile readNextRecord_ = nullptr;
    TCloseEveFile closeEveFile_ = nullptr;
    TSetAnaLoadCBs setAnaLoadCBs_ = nullptr;
    TSetEVEReaderReport setEveReaderReport_ = nullptr;
    TEveReaderReport report_{};
    bool useOldOpen_ = false;
    bool initFailed_ = false;
    bool librariesLoaded_ = false;
};

}  // namespace sba
