#pragma once
// TUpgradeNote: what an upgrade on copies writes first into its staging folder, before it copies or
// makes anything: an id of its own, the session folder and the staging folder by their identities
// in the file system, every original it may replace or delete as it found it, and on a server the
// database it starts from and the copy it makes, each by name and identity. A staging folder that
// arrives with a session folder (copied, unpacked, planted) lies in other folders than its note
// names: only a note that matches the folders it lies in proves that an upgrade of this session
// wrote the folder.
#include <map>
#include <string>

namespace sba {

// An entry of a folder as found: "<dev>:<ino>:<size>:<sec>.<nsec>" of a regular file, the kind of
// anything else, "" for none. A file written since has another.
std::string FileIdentity(const std::string& path);
// "<dev>:<ino>" of a folder (not followed through a link), "" for anything else.
std::string FolderIdentity(const std::string& path);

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
    // SessionFile wrote that folder, else why it does not.
    std::string Read(const std::string& stagingFolder, const std::string& sessionFile);
};

}  // namespace sba
