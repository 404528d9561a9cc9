#pragma once
// TUpgradeNote: what an upgrade on copies writes first into its staging folder, before it copies or
// makes anything: an id of its own, the session folder and the staging folder by their identities
// in the file system, every original it may replace or delete as it found it, and on a server the
// database it starts from and the copy it makes, each by name and identity. A staging folder that
// arrives with a session folder (copied, unpacked, restored, planted) is no proof: only a note whose
// id this user's engine recorded for this session file when the upgrade began (and that matches the
// folders it lies in) proves that an upgrade of this session wrote the folder.
#include <map>
#include <string>

namespace sba {

// An entry of a folder as found: "<dev>:<ino>:<size>:<sec>.<nsec>" of a regular file, the kind of
// anything else, "" for none. A file written since has another.
std::string FileIdentity(const std::string& path);
// "<dev>:<ino>" of a folder (not followed through a link), "" for anything else.
std::string FolderIdentity(const std::string& path);

// The upgrades under way that this user's engine began, each by the random id of its note and the
// session file it upgrades, kept in the user's own store (the registry) outside the session folder:
// a staging folder copied, restored from a backup or planted carries a note, never the record.
// RecordUpgrade raises ERegistryException when the store cannot be written.
void RecordUpgrade(const std::string& id, const std::string& sessionFile);
bool UpgradeRecorded(const std::string& id, const std::string& sessionFile);
void ForgetUpgrade(const std::string& id);

struct TUpgradeNote {
    static constexpr const char* FileName = "upgrade.ini";

    std::string Id;
    std::string SessionName;  // the session file's name
    std::string Folder;       // the session folder's identity
    std::string Staging;      // the staging folder's identity
    std::map<std::string, std::string> Originals;  // file name -> FileIdentity when copied
    // The server kind: the server, the session's database as the upgrade found it (its number on
    // the server and its id, "" for none) and the copy (named and given its id before it is made).
    bool Server = false;
    std::string CurrServer;
    std::string CurrUser;
    bool WinIntSec = true;
    std::string Original, OriginalOid, OriginalId;
    std::string Copy, CopyId;

    // Writes the note whole into StagingFolder; EOutputError naming the file and the reason.
    void Write(const std::string& stagingFolder) const;
    // Reads the note of StagingFolder: "" when it proves that an upgrade of the session file
    // SessionFile wrote that folder (its id recorded for that file), else why it does not.
    std::string Read(const std::string& stagingFolder, const std::string& sessionFile);
};

}  // namespace sba
