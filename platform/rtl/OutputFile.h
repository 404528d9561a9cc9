#pragma once
// Output files (pages, images, spreadsheets) written whole: the bytes go to a new file beside the
// target, which replaces the target only when every write and the close succeeded. So a full disk
// or a failing write leaves the old file or none, never one cut short. A link in place of the target
// is replaced by the file, never written through; a folder, a FIFO, a device or a socket in its place
// is refused. Every failure raises EOutputError "Cannot write file "<target>": <reason>". The new
// file ("." + the target's name + "." + six characters) is locked while it is written, so that a
// later run can tell the leftovers of a killed writer from the file of one at work. In a folder that
// keeps an output record (".sbaoutput": a random identity, and the files a run wrote with their size
// and a hash of their bytes) the new file's name carries the record's identity before the six
// characters: that identity, compared whole, is the proof that a leftover is the engine's to remove.
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "SysUtils.h"

namespace sba {

// An output that cannot be written: the message names the target and the reason.
class EOutputError : public EInOutError {
public:
    EOutputError(const std::string& fileName, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// EOutputError when FileName names something a file may not replace (a folder, a FIFO, a device, a
// socket); nothing for a missing file, a regular file or a link.
void CheckOutputTarget(const std::string& fileName);

class TOutputFile {
public:
    // Checks the target and creates the new file beside it.
    explicit TOutputFile(std::string fileName);
    // Removes the new file unless it was committed.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    // The new file's path, for a writer that opens files by name; it holds nothing yet.
    const std::string& TempName() const { return temp_; }

    void Write(const void* data, size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Closes the new file (its bytes on disk) and renames it over the target.
    void Commit();
    // Ends a write that another writer did through TempName: the new file goes, and EOutputError names
    // the target with Reason.
    [[noreturn]] void Fail(const std::string& reason);

private:
    void Close();

    std::string fileName_;
    std::string temp_;
    int fd_ = -1;
    int lockFd_ = -1;  // holds the new file's lock until it is renamed or removed
    bool committed_ = false;
};

// The name of the output record a folder keeps.
extern const char* const OutputRecordName;

// Removes from Folder the new files that writers killed before their commit left there, for the
// targets (file names in Folder) that Ours accepts and for the record itself, when their names carry
// the identity of the folder's output record; a new file whose writer is still at work, and every
// file whose name does not carry the identity (a user's ".<name>.abc123"), is left alone. Then makes
// sure the folder keeps a record, so that what writers leave there from now on is proven. Failures
// are passed over: a leftover only takes room, and without a record nothing is removed.
void RemoveOutputLeftovers(const std::string& folder, const std::function<bool(const std::string& target)>& ours);

// Replaces the list of files in Folder's output record by Written (file names in Folder, which this
// run wrote). A file the earlier list named and Written does not is removed when it is still the
// regular file of the size and bytes recorded; any other file (a user's file of the same name, a
// link, one changed since) stays. EOutputError when the record cannot be written.
void RemoveEarlierOutputs(const std::string& folder, const std::set<std::string>& written);

// True for Stem, one or more digits and Ext ("Report12.xls"): the names of numbered output files.
bool IsNumberedFileName(const std::string& name, std::string_view stem, std::string_view ext);

// Writes the bytes whole into FileName.
void WriteOutputFile(const std::string& fileName, const void* data, size_t size);
inline void WriteOutputFile(const std::string& fileName, std::string_view bytes) {
    WriteOutputFile(fileName, bytes.data(), bytes.size());
}

}  // namespace sba
