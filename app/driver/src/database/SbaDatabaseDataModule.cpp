/*
 * Looks after the database of one analysis session: a server database when dbType_ is 2, a file
 * otherwise. The constructor takes the configuration, prepares a closed connection, reads the
 * settings and settles the providers; Connect then builds the connection string and opens it,
 * attaching a server database first. Creating, copying, saving and dropping work through the same
 * connection object, so they close or redirect it. Statements enter through Execute and go either
 * straight to the connection or through a query cache made on first use, and Execute lets
 * exceptions reach the caller.
 */
#include "SbaDatabaseDataModule.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "AdoDataSet.h"
#include "Apartment.h"
#include "Clock.h"
#include "ConnectionString.h"
#include "IniFiles.h"
#include "JetText.h"
#include "Registry.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "CopyFilesThread.h"
#include "SbaOS.h"
#include "SbaServerDatabase.h"
#include "SbaSettings.h"
#include "SilentMessages.h"
#include "SqliteSession.h"
#include "WiseQuery.h"
#include "SysUtils.h"

namespace sba {

namespace {

constexpr const char* JetProvider = "Microsoft.Jet.OLEDB.4.0";
constexpr int32_t CreateConnectionTimeout = 40;
constexpr uint32_t ServerReopenWaitMs = 2000;
constexpr uint32_t DetachWaitMs = 6000;
// SaveDatabaseAs waits DetachWaitMs before each attempt, so a source that stays in use costs 15 x
// 6 s = 90 s of waiting before it gives up.
constexpr int DetachAttempts = 15;
constexpr uint32_t DropWaitMs = 6000;
// DropDatabase waits between attempts but not before the first, so 20 attempts cost at most 19 x 6
// s = 114 s of waiting.
constexpr int DropAttempts = 20;
constexpr uint32_t CopyPollMs = 1000;

void ShowError(const std::string& text) { SilentMessageDlg(text, mtError, MsgDlgButtons({mbOK}), 0); }

// The mutex and the factory below are function-local statics: they are built on first use, so a
// call made during another unit's static initialization still finds them ready.
std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}
// The library's own cache unless a caller installs another (an empty factory turns the cache off).
TSba_QueryCacheFactory& Factory() {
    static TSba_QueryCacheFactory f = [](TSba_DatabaseDataModule& database) -> std::unique_ptr<TSba_QueryCache> {
        return std::make_unique<TWiseQuery>(database);
    };
    return f;
}

// Text up to and including the last "." (the whole text followed by "." when there is none).
std::string UpToLastDot(const std::string& path) {
    // A dot before the last slash belongs to a folder, not to an extension: "/data.v1/base"
    // becomes "/data.v1/base." while "/data/base.mdf" becomes "/data/base.".
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".";
    return path.substr(0, dot + 1);
}

// A server-statement text literal: N'...' with embedded quotes doubled.
std::string NText(const std::string& v) { return "N" + QuoteSqlString(v); }

// The file of a SQLite database and its write-ahead companions.
void RemoveCompanions(const std::string& path) {
    PrepareFileForWrite(path + "-wal");
    PrepareFileForWrite(path + "-shm");
}

// The text driver reads its files with the "Format" value the automation server registers
// (SetJetTextFormat): "CSVDelimited", "TabDelimited" or "Delimited(x)". Anything else changes nothing.
void ApplyJetTextFormat() {
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        // Without the key or its value the delimiter keeps its current setting; the catch below
        // gives the same result when the registry cannot be read.
        if (!reg.OpenKeyReadOnly(JetTextEngineKey) || !reg.ValueExists("Format")) return;
        // "Delimited(;)" has 12 characters: the first ten are "Delimited(", index 10 holds the
        // delimiter and index 11 the closing bracket. A longer text between the brackets fails the
        // size test and is ignored.
        std::string format = reg.ReadString("Format");
        if (SameText(format, "CSVDelimited")) SetJetTextDelimiter(',');
        else if (SameText(format, "TabDelimited")) SetJetTextDelimiter('\t');
        else if (format.size() == 12 && SameText(format.substr(0, 10), "Delimited(") && format[11] == ')')
            SetJetTextDelimiter(format[10]);
    } catch (...) {
    }
}

}  // namespace

void SetQueryCacheFactory(TSba_QueryCacheFactory factory) {
    // The lock covers the swap against EnsureQueryCache copying the factory on another thread. A
    // module that already has its cache keeps it; the new factory serves caches created later.
    std::lock_guard<std::mutex> lock(FactoryMutex());
    Factory() = std::move(factory);
}

TSba_DatabaseDataModule::TSba_DatabaseDataModule(const DBConfigRec& config) {
    serverConnectionTimeout_ = CreateConnectionTimeout;
    currServer_ = config.CurrServer;
    currUser_ = config.CurrUser;
    currPswd_ = config.CurrPswd;
    dataBaseName_ = config.DataBaseName;
    storageLoc_ = config.StorageLoc;
    phStorageLoc_ = config.PhStorageLoc;
    dbType_ = config.DBType;
    winIntSec_ = config.WinIntSec;
    // For a server database this is the path without an extension until CreateDatabase or
    // SaveDatabaseAs sets one ending in ".mdf".
    databaseFile_ = dbType_ == 2 ? storageLoc_ + dataBaseName_ : config.DBPath;
    NewConnection(CreateConnectionTimeout);
    attached_ = false;
    // OnCreate
    ReadSettings();
    // NewConnection ran before the settings were read and used the built-in 40 seconds, so the
    // configured limit is put in here.
    connection_->ConnectionTimeout = connectionTimeout_;
    // Must follow ReadSettings, which fills the provider names that are tested here.
    CheckProviders();
    hideSqlErrors_ = false;
    attached_ = false;
}

TSba_DatabaseDataModule::~TSba_DatabaseDataModule() {
    // The cache was created with a reference to this module, so it goes first, while the module
    // and its connection are still usable.
    queryCache_.reset();
    try {
        // An exception leaving a destructor would end the process, so a failing close is
        // swallowed.
        connection_->Close();
    } catch (...) {
    }
}

void TSba_DatabaseDataModule::NewConnection(int timeoutSec) {
    // One connection object for the module's life: the metadata, loader and driver modules keep
    // pointers to it. A new connection is the same object closed and set up afresh.
    if (!connection_) connection_ = std::make_shared<TAdoConnection>();
    connection_->Close();
    connection_->ClearErrors();
    connection_->IsolationLevel = TIsolationLevel::ilCursorStability;
    connection_->KeepConnection = false;
    connection_->ConnectionTimeout = timeoutSec;
    connection_->CommandTimeout = 0;
    connection_->LoginPrompt = false;
}

void TSba_DatabaseDataModule::ReadSettings() {
    TMemIniFile* ini = GetGeneralSettingsIni();
    // Without an ini file the members keep their initial values: timeouts of 40, the query cache
    // off, and limits of 50000 and 100000 records.
    if (!ini) return;
    serverDefaultDatabase_ = ini->ReadString("DataBase", "SqlSrvDefDb", "master");
    // The server-level timeout shares that key, read as a number (a database name there gives 40),
    // unless the key of its own, which also bounds the database connection, is set.
    serverConnectionTimeout_ = ini->ReadInteger("DataBase", "SqlSrvDefDb", CreateConnectionTimeout);
    const int32_t connectTimeout = ini->ReadInteger("DataBase", "ServerConnectTimeout", 0);
    // One positive value sets both limits: 15 makes the server-level and the database connection
    // wait 15 seconds. With 0 or less the database connection stays at 40 and the server-level one
    // keeps what was read above.
    if (connectTimeout > 0) serverConnectionTimeout_ = connectionTimeout_ = connectTimeout;
    // How long a server statement may get nothing back before it is cancelled, for every
    // connection of the process.
    SetServerAnswerTimeout(ini->ReadInteger("DataBase", "ServerAnswerTimeout", DefaultServerAnswerTimeoutSec));
    useWiseQuery_ = ini->ReadBool("WiseQuery", "UseWiseQuery", false);
    maxRecordsAllowedInASingleMaster_ = ini->ReadInteger("WiseQuery", "MaxRecordsAllowedInASingleMaster", 50000);
    maxRecordsAllowedInAllMasters_ = ini->ReadInteger("WiseQuery", "MaxRecordsAllowedInAllMasters", 100000);
    // The ini section is named after the operating system, so one settings file can give different
    // providers to different systems.
    std::string os = GetOSName();
    loadProvider_ = ini->ReadString(os, "LoadProvider", JetProvider);
    selectProvider_ = ini->ReadString(os, "SelectProvider", JetProvider);
    defaultProviderName_ = ini->ReadString("DefaultProvider", "DefaultProviderName", JetProvider);
}

bool TSba_DatabaseDataModule::ProviderOpens(const std::string& provider) const { return IsProviderAvailable(provider); }

// Replaces a provider that cannot be used by the default one. The default itself is not tested, so
// a wrong default shows up when the connection is opened.
void TSba_DatabaseDataModule::CheckProviders() {
    if (!ProviderOpens(loadProvider_)) loadProvider_ = defaultProviderName_;
    if (!ProviderOpens(selectProvider_)) selectProvider_ = defaultProviderName_;
}

// The result differs by type. For a server database it is a prefix ending in ".", to which
// AttachDatabase adds "mdf" and "ldf"; for a file it is the whole path, so "/d/a.tmp" gives
// "/d/a.mdb".
std::string TSba_DatabaseDataModule::GetDatabaseLocation() const {
    if (dbType_ == 2) return phStorageLoc_ + dataBaseName_ + ".";
    return UpToLastDot(databaseFile_) + "mdb";
}

// The prefix of the database files by storageLoc_, where GetDatabaseLocation uses phStorageLoc_.
// SaveDatabaseAs copies from this one and attaches with the other, so the two must not be
// exchanged.
std::string TSba_DatabaseDataModule::GetLocalFilePrefix() const {
    if (dbType_ == 2) return storageLoc_ + dataBaseName_ + ".";
    std::string location = GetDatabaseLocation();
    // Drops the three letters "mdb" that GetDatabaseLocation put at the end: "/d/a.mdb" becomes
    // "/d/a.".
    return location.substr(0, location.size() - 3);
}

std::string TSba_DatabaseDataModule::GetConnectionString(bool forLoading) const {
    if (dbType_ == 2) {
        // With integrated security no user or password enters the string. Otherwise an empty
        // password leaves its whole part out instead of sending an empty value.
        std::string credentials = winIntSec_ ? "Integrated Security=SSPI;Persist Security Info=False;"
                                             : "Persist Security Info=False;User ID=" + QuoteConnectionValue(currUser_) + ";" +
                                                   (currPswd_.empty() ? "" : "Password=" + QuoteConnectionValue(currPswd_) + ";");
        return "Provider=SQLOLEDB.1;" + credentials + "Initial Catalog=" + QuoteConnectionValue(dataBaseName_) +
               ";Data Source=" + QuoteConnectionValue(currServer_) + ";OLE DB Services = -2";
    }
    // Type 1 uses the load provider for reading too; the other file types choose by the purpose of
    // the connection.
    const std::string& provider = (forLoading || dbType_ == 1) ? loadProvider_ : selectProvider_;
    return "Provider=" + provider + ";Data Source=" + QuoteConnectionValue(GetDatabaseLocation()) + ";OLE DB Services = -6";
}

// Names the server's default database as the catalogue, because the session's own database may not
// be attached yet, or must be free of this connection to be detached or dropped.
std::string TSba_DatabaseDataModule::GetServerConnectionString() const {
    std::string credentials = winIntSec_ ? "Integrated Security=SSPI;Persist Security Info=False;"
                                         : "Persist Security Info=False;User ID=" + QuoteConnectionValue(currUser_) + ";" +
                                               (currPswd_.empty() ? "" : "Password=" + QuoteConnectionValue(currPswd_) + ";");
    return "Provider=SQLOLEDB.1;" + credentials + "Initial Catalog=" + QuoteConnectionValue(serverDefaultDatabase_) +
           ";Data Source=" + QuoteConnectionValue(currServer_) + ";OLE DB Services = -2";
}

void TSba_DatabaseDataModule::ShowError(const std::string& text) {
    lastError_ = text;
    sba::ShowError(text);
}

bool TSba_DatabaseDataModule::Connect(bool forLoading) {
    // An open connection is kept whichever provider it uses, so forLoading has no effect here. A
    // caller that wants the other provider must close first, as UseLoadProvider does.
    if (connection_->Connected()) return true;
    ApplyJetTextFormat();
    // The name is checked before it becomes part of statements, file paths and the connection
    // string.
    if (dbType_ == 2 && !IsPlainDbName(dataBaseName_)) {
        ShowError("Failed to connect to database " + dataBaseName_ + " on server " + currServer_);
        return false;
    }
    // Attaching happens once: attached_ skips it on later calls, and keepDatabase_ skips it for a
    // database that is to be kept.
    if (dbType_ == 2 && !attached_ && !keepDatabase_) {
        connection_->ClearErrors();
        bool ok = OpenServerConnection(true) && AttachDatabase(dataBaseName_, GetDatabaseLocation());
        if (!ok) {
            auto errors = connection_->Errors();
            ShowError(errors.empty() ? std::string() : errors.back().Description);
            connection_->ClearErrors();
            return false;
        }
        // The attach ran on the server-level connection. The same object now needs the database's
        // own connection string, so it is closed first.
        if (connection_->Connected()) connection_->Close();
        attached_ = true;
    }
    try {
        connection_->SetConnectionString(GetConnectionString(forLoading));
        connection_->Open();
    } catch (const Exception& e) {
        // The layer's own reason follows the message (it never holds the password).
        if (dbType_ == 2)
            ShowError("Failed to connect to database " + dataBaseName_ + " on server " + currServer_ + ": " + e.Message());
        else
            ShowError("Can't connect to the database: " + GetDatabaseLocation() +
                      ". Check if file is read only or check the MDAC installation: " + e.Message());
        return false;
    }
    // A cancel may have switched SQL error dialogs off; a newly opened connection shows them
    // again.
    hideSqlErrors_ = false;
    return true;
}

bool TSba_DatabaseDataModule::Disconnect() {
    try {
        connection_->Close();
    } catch (...) {
        return false;
    }
    return true;
}

// Points the one connection object at the server's default database, which ends the session's
// database connection; callers must reconnect afterwards. File databases have no server level and
// get true without any change.
bool TSba_DatabaseDataModule::OpenServerConnection(bool recreate) {
    if (dbType_ != 2) return true;
    if (connection_->Connected()) {
        connection_->ClearErrors();
        connection_->Close();
        Sleep(ServerReopenWaitMs);
    }
    // With recreate the object is set up afresh with the server-level timeout; without it the
    // settings it has now stay in force.
    if (recreate) NewConnection(serverConnectionTimeout_);
    connection_->ClearErrors();
    try {
        connection_->SetConnectionString(GetServerConnectionString());
        connection_->Open();
    } catch (const Exception&) {
        auto errors = connection_->Errors();
        ShowError(errors.empty() ? std::string() : errors.back().Description);
        connection_->ClearErrors();
        return false;
    }
    return true;
}

// The prefix must end in ".": "D:\db\S1." gives the files "D:\db\S1.mdf" and "D:\db\S1.ldf". Needs
// an open server-level connection.
bool TSba_DatabaseDataModule::AttachDatabase(const std::string& name, const std::string& filePrefix) {
    std::string sql = "sp_attach_db @dbname = " + NText(name) + ",@filename1 = " + NText(filePrefix + "mdf") + "," +
                      "@filename2 = " + NText(filePrefix + "ldf");
    // Cleared so that the first error examined after a failure belongs to this statement and not
    // to an earlier one.
    connection_->ClearErrors();
    try {
        connection_->Execute(sql);
    } catch (const Exception&) {
        // Only a database that is attached already counts as attached.
        auto errors = connection_->Errors();
        if (errors.empty()) return false;
        return IsAlreadyAttachedError(errors.front());
    }
    return true;
}

bool TSba_DatabaseDataModule::CreateDatabase(const std::string& identity) {
    std::string prefix = GetDataPath() + (dbType_ == 1 ? "loader2." : "loader.");
    if (dbType_ == 2) {
        if (!IsPlainDbName(dataBaseName_)) {
            ShowError("Invalid database name: " + dataBaseName_);
            return false;
        }
        // The server copy gets the data file's full name; the path set by the constructor had no
        // extension.
        databaseFile_ = storageLoc_ + dataBaseName_ + ".mdf";
    }
    // A server database, or a file without an identity, is copied straight to its final name. The
    // steps below serve a file that needs an identity.
    if (dbType_ == 2 || identity.empty()) return CopyDatabaseFiles(prefix, databaseFile_);
    const std::string target = ChangeFileExt(databaseFile_, ".mdb");
    // With the target "/d/s.mdb" and the identity "ab12" the work is done in "/d/s.ab12.mdb".
    // CopyDatabaseFiles sets the extension ".mdb" again, which leaves this name unchanged.
    const std::string made = ChangeFileExt(target, "." + identity + ".mdb");
    if (!CopyDatabaseFiles(prefix, made)) return false;
    try {
        GiveSqliteDatabaseIdentity(made, identity);
    } catch (const std::exception& e) {
        RemoveCompanions(made);
        ::unlink(made.c_str());
        ShowError(e.what());
        return false;
    }
    // RENAME_NOREPLACE makes the rename fail when the target exists, so a database already there
    // is not overwritten, even one that appeared during the copy.
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        // The message is built before the unlink, which may change errno.
        const std::string error = "Cannot rename " + made + " to " + target + ": " + SysErrorMessage(errno);
        ::unlink(made.c_str());
        ShowError(error);
        return false;
    }
    return true;
}

bool TSba_DatabaseDataModule::CopyDatabaseFiles(const std::string& sourcePrefix, const std::string& targetPath) {
    // The session's own connection must not hold a file open while it is copied. It stays closed
    // afterwards; SaveDatabaseAs reconnects by itself.
    if (connection_->Connected()) connection_->Close();
    if (dbType_ == 2) {
        // The server copies its databases itself.
        std::string error;
        if (CopyServerDatabase(*this, sourcePrefix, targetPath, error)) return true;
        ShowError(error);
        return false;
    }
    TCopyFilesThread copier;
    copier.Reset();
    std::string target = ChangeFileExt(targetPath, ".mdb");
    // A write-ahead log left beside the target belongs to the old file; it must not meet the copy.
    RemoveCompanions(target);
    int32_t last = copier.AddFile("MDBFile", sourcePrefix + "mdb", target);
    copier.Resume();
    // The wait ends as soon as the copy is done, or after a second at the latest, and messages are
    // processed in between so that the calling thread stays responsive.
    while (!copier.Done(last)) {
        Wait(CopyPollMs, [&] { return copier.Done(last); });
        ProcessMessages();
    }
    // The thread has to be over before its result and error text are read.
    copier.WaitFor();
    if (copier.Success()) return true;
    std::string error = copier.ErrorText();
    ShowError(error);
    return false;
}

bool TSba_DatabaseDataModule::SaveDatabaseAs(const std::string& newPath, const std::string& sourcePath) {
    if (dbType_ != 2) {
        std::string prefix = !sourcePath.empty() ? UpToLastDot(sourcePath) : UpToLastDot(GetDatabaseLocation());
        if (!CopyDatabaseFiles(prefix, newPath)) return false;
        // Set after the copy succeeded, so a failed save leaves the module pointing at the old
        // file. On success the session goes on in the copy.
        databaseFile_ = newPath;
        return Connect(false);
    }
    if (!IsPlainDbName(dataBaseName_)) return false;
    // The copy's name, before anything is detached: without a unique number there is no copy.
    std::string unique = GetUniqueName();
    if (unique.empty()) return false;
    // The first four characters, the unique part and "DB": "Session9" with the unique part "77"
    // gives "Sess77DB". A shorter name is taken whole.
    std::string newName = dataBaseName_.substr(0, 4) + unique + "DB";
    // This method attaches the databases itself, so the Connect calls at its end must not try it
    // again.
    attached_ = true;
    // Leaves the source database, since a connection of this session inside it would keep it in
    // use and block the detach.
    OpenServerConnection(true);
    bool detached = false;
    for (int attempt = 0; attempt < DetachAttempts && !detached; ++attempt) {
        Sleep(DetachWaitMs);
        try {
            connection_->Execute("sp_detach_db " + QuoteSqlString(dataBaseName_) + ", 'true'");
            detached = true;
        } catch (const Exception&) {
            ProcessMessages();
        }
    }
    if (!detached) return false;
    std::string oldName = dataBaseName_;
    // Taken while dataBaseName_ still names the source, because GetDatabaseLocation builds the
    // prefix from it.
    std::string oldPrefix = GetDatabaseLocation();
    std::string newFile = storageLoc_ + newName + ".mdf";
    bool copied = false;
    try {
        copied = CopyDatabaseFiles(GetLocalFilePrefix(), newFile);
    } catch (const Exception&) {
    }
    // The source is attached again whether or not the copy worked: the session never stays detached.
    OpenServerConnection(false);
    AttachDatabase(oldName, oldPrefix);
    if (copied) {
        // The new name must be in place before GetDatabaseLocation is called, or the attach would
        // name the old files.
        dataBaseName_ = newName;
        copied = AttachDatabase(newName, GetDatabaseLocation());
    }
    // Connect returns at once on an open connection, so without this close the session would stay
    // in the server's default database.
    connection_->Close();
    if (!copied) {
        dataBaseName_ = oldName;
        Connect(false);
        return false;
    }
    databaseFile_ = newFile;
    return Connect(false);
}

bool TSba_DatabaseDataModule::DropDatabase(const std::string& name) {
    // A database that is to be kept counts as dropped, so callers see success although nothing was
    // removed.
    if (keepDatabase_) return true;
    const bool reached = OpenServerConnection(true);
    std::string target = name;
    std::string reason;
    bool ok = false;
    if (dbType_ == 2) {
        if (target.empty()) target = dataBaseName_;
        // A database in use is tried again; a server that cannot be reached or stopped answering
        // gets one attempt only.
        if (!reached) reason = lastError_;  // why the server connection did not open
        // A name that is not plain gets no attempt, since it would become part of the statement;
        // the call then ends in the failure message below.
        for (int attempt = 0; reached && attempt < DropAttempts && !ok && IsPlainDbName(target); ++attempt) {
            if (attempt > 0) Sleep(DropWaitMs);
            try {
                connection_->Execute("DROP DATABASE " + QuoteName(target));
                ok = true;
            } catch (const EDatabaseError& e) {
                reason = e.Message();
                ProcessMessages();
                // Waiting cannot help once the connection itself has failed, so the remaining
                // attempts are given up.
                if (IsConnectionFailure(e)) break;
                // A database that does not exist is gone already; only one in use is tried again.
                const auto errors = e.Errors();
                if (!errors.empty() && errors.front().SQLState == "3D000") {
                    ok = true;
                    break;
                }
            } catch (const Exception& e) {
                reason = e.Message();
                ProcessMessages();
            }
        }
        try {
            connection_->Close();
        } catch (const Exception&) {
        }
    } else {
        if (target.empty()) target = GetDatabaseLocation();
        // Closed first, so that this module does not hold the file it is about to remove.
        connection_->Close();
        ok = PrepareFileForWrite(target);
        // The write-ahead files go after the database itself: if the database could not be
        // removed, they may still hold changes that belong to it.
        if (ok) RemoveCompanions(target);
    }
    if (!ok) {
        lastError_ = "Failed to drop database " + target + (reason.empty() ? "" : ": " + reason);
        SilentShowMessage(lastError_);
    }
    return ok;
}

bool TSba_DatabaseDataModule::IsRemoteServer() const {
    return dbType_ == 2 && !IsServerOnThisComputer(currServer_);
}

// Returns the free megabytes of the drive holding the server's storage folder, or -1 when they
// cannot be found out. It leaves the database connection, so reconnect tells whether to open it
// again; a failure to do so does not change the result.
int32_t TSba_DatabaseDataModule::GetServerDriveFreeSpace(bool reconnect) {
    int32_t result = -1;
    if (!OpenServerConnection(false)) return -1;
    try {
        // xp_fixeddrives lists drives by letter, so "d:\data\" is looked up as "D".
        std::string drive = UpperCase(phStorageLoc_.substr(0, 1));
        auto rows = connection_->ExecuteQuery("xp_fixeddrives");
        for (; !rows->Eof(); rows->Next()) {
            if (UpperCase(rows->Fields(0).AsString()) == drive) {
                result = rows->Fields(1).AsInteger();
                break;
            }
        }
    } catch (const Exception&) {
        result = -1;
    }
    if (connection_->Connected()) connection_->Close();
    if (reconnect) {
        try {
            connection_->SetConnectionString(GetConnectionString(false));
            connection_->Open();
        } catch (const Exception&) {
        }
    }
    return result;
}

// Reopens the connection for loading. Nothing happens when both providers are the same or for a
// server database, as the connection string would not change.
void TSba_DatabaseDataModule::UseLoadProvider() {
    if (loadProvider_ != selectProvider_ && dbType_ != 2) {
        connection_->Close();
        Connect(true);
    }
}

void TSba_DatabaseDataModule::UseSelectProvider() {
    if (loadProvider_ != selectProvider_ && dbType_ != 2) {
        connection_->Close();
        Connect(false);
    }
}

void TSba_DatabaseDataModule::EnsureQueryCache() {
    if (queryCache_) return;
    TSba_QueryCacheFactory factory;
    {
        // Only the copying is locked. The factory runs after the lock is released, so a cache
        // constructor may itself call SetQueryCacheFactory without a deadlock.
        std::lock_guard<std::mutex> lock(FactoryMutex());
        factory = Factory();
    }
    if (factory) queryCache_ = factory(*this);
}

void TSba_DatabaseDataModule::Execute(const std::string& sql, int32_t& recordsAffected) {
    // Set first, so the caller reads 0 and not an old count when the statement raises.
    recordsAffected = 0;
    if (useWiseQuery_) {
        EnsureQueryCache();
        // An empty factory leaves no cache, and the statement then runs directly on the
        // connection.
        if (queryCache_) {
            queryCache_->Execute(sql, recordsAffected);
            return;
        }
    }
    connection_->Execute(sql, recordsAffected);
}

void TSba_DatabaseDataModule::ReloadWiseQuery() {
    if (!useWiseQuery_) return;
    if (queryCache_) queryCache_->LoadMastersMap();
    else EnsureQueryCache();  // a new cache loads the map itself
}

void TSba_DatabaseDataModule::ClearWiseQueryList() {
    if (queryCache_) queryCache_->ClearList();
}

void TSba_DatabaseDataModule::DropWiseQueryMasters() {
    if (!useWiseQuery_) return;
    // Creates a missing cache even though masters are to be dropped, because a new cache loads the
    // map that lists them.
    EnsureQueryCache();
    if (queryCache_) queryCache_->DropAllMasters();
}

}  // namespace sba
