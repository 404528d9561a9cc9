#pragma once
// TSba_UpgradeCopy: the upgrade of an older session works on copies beside its files. Begin writes
// a note into the folder "<name>.upgrade" inside the session folder (TUpgradeNote: which upgrade,
// in which folders, the originals as found, the server databases by name and identity), then copies
// every plain file of the session folder (the session file, the database with its write-ahead log,
// the metadata cache, the graph definitions and their settings, the summary) into it, and a server
// database into a new database on the same server; the converter then works on the copy alone.
// Commit first writes down the swap (which originals are replaced by which copies, which go, the
// server database given up) and then carries it out: an upgrade killed before that list exists is
// taken back at the next opening, one killed while it swaps is finished then, so that the folder
// holds the original session or the upgraded one. Only a staging folder whose note proves that an
// upgrade of this session wrote it is ever acted on.
#include <string>
#include <vector>

#include "SBTypes.h"
#include "UpgradeNote.h"

namespace sba {

class TSba_UpgradeCopy {
public:
    explicit TSba_UpgradeCopy(const std::string& sessionFile);
    // Discards the copy unless it was committed.
    ~TSba_UpgradeCopy();
    TSba_UpgradeCopy(const TSba_UpgradeCopy&) = delete;
    TSba_UpgradeCopy& operator=(const TSba_UpgradeCopy&) = delete;

    // The folder of the copies of the session file's session.
    static std::string FolderOf(const std::string& sessionFile);
    // Finishes the swap of an upgrade that was killed while it swapped, or takes back the copy of
    // one killed before, when the staging folder's note proves that an upgrade of this session
    // wrote it. Any other staging folder is left alone; an entry that is no folder is removed,
    // nothing read through it. Lines saying what was done or left alone, none without a staging
    // folder. EInOutError when it cannot be done (the copy stays for the next opening).
    static std::vector<std::string> RecoverInterrupted(const std::string& sessionFile);

    // Copies the session with database settings Config. False with Error set (nothing of the
    // copy left); a file of the session that is no plain file is refused, and so is a staging
    // folder that stands already (one that recovery left alone: it is no copy of ours).
    bool Begin(const DBConfigRec& config);
    // The copy's session file, and its database settings (a server session's copy has a
    // database name of its own).
    const std::string& SessionFile() const { return copySessionFile_; }
    const DBConfigRec& DBConfig() const { return copyConfig_; }
    // The id the server copy holds, which its session file records ("" for a file session).
    const std::string& DataBaseId() const { return note_.CopyId; }
    // The copy's file Name takes the original's bytes again (a file the upgraded copy could not
    // open goes in as it was). False with Error set.
    bool KeepOriginal(const std::string& name);
    // Replaces the originals by the upgraded copies. False with Error set when the swap could not
    // be written down (the originals as they were); once written down it is carried out here or
    // at the next opening.
    bool Commit();
    // Drops the copy: its folder and a server copy's database.
    void Discard();

    std::string Error;
    // What the swap kept aside or left standing, one line each.
    std::vector<std::string> Notices;

private:
    // Makes the staging folder with its note under another name and renames it into place.
    bool MakeStagingFolder();

    std::string sessionFile_;
    std::string folder_;  // the session folder, with a separator
    std::string copyFolder_;
    std::string copySessionFile_;
    DBConfigRec config_;
    DBConfigRec copyConfig_;
    TUpgradeNote note_;
    std::vector<std::string> copied_;  // the names of the originals copied
    bool begun_ = false;
    bool copyMade_ = false;  // this process made the server copy
    bool committed_ = false;
};

}  // namespace sba
