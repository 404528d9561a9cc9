/*
 * Loads the token reader library, explains in words why a file could not be read, and scans
 * delimited files into arrays of variants. The token function takes no file argument, so the
 * library itself keeps track of the open file, and a file must be opened before its tokens are
 * asked for. The scan borrows that function from the analyzer and passes over records whose texts
 * hold a NUL byte.
 */
#include "SbaLexAnalyzer.h"

#include <cstring>

#include "FileSystem.h"
#include "FileUtils.h"
#include "SysUtils.h"

namespace sba {

TSba_LexAnalyzer::TSba_LexAnalyzer() { Load(GetExePath()); }

TSba_LexAnalyzer::TSba_LexAnalyzer(const std::string& libraryFolder) { Load(libraryFolder); }

void TSba_LexAnalyzer::Load(const std::string& libraryFolder) {
    std::string path = libraryFolder;
    // An empty folder leaves the bare library name instead of a path from the root.
    if (!path.empty() && path.back() != '/') path += '/';
    path += EveScanLibraryName;
    if (!lib_.Load(path)) throw Exception(Format("Loading - %0:s failed: %1:s", {path, lib_.Error()}));
    openFile_ = lib_.Proc<TEveOpenFileProc>("eve_openfile");
    getToken_ = lib_.Proc<TEveGetTokenProc>("eve_gettoken");
    // Construction must fail here, since EndedWhole calls the token function without a null test.
    if (!openFile_ || !getToken_) {
        lib_.Unload();
        throw Exception("TSba_LexAnalyzer - Cann't load proc address for evescan.dll");
    }
}

// Takes a token from the reader, so it belongs after the reading has stopped; in the middle of a
// file it would swallow a token and answer false.
bool TSba_LexAnalyzer::EndedWhole() const {
    int type = 0;
    double d = 0.0;
    int32_t i = 0;
    char text[EveTextCapacity + 2];
    // After the end-of-file token the reader answers it again; after a failure it has no file open.
    return getToken_(&type, text, EveTextCapacity, &d, &i) == 0 && type == ttEndOfFile;
}

// An empty result means no problem. With open code 0 the answer depends on where the reading
// ended, so the file has to be read first.
std::string TSba_LexAnalyzer::FileProblem(const std::string& fileName, int openCode) const {
    if (openCode == 1) return FileExists(fileName) || DirectoryExists(fileName) ? "cannot be opened" : "is missing";
    if (openCode != 0) return FileSizeOf(fileName) == 0 ? "is empty" : "is not of its format";
    return EndedWhole() ? std::string() : std::string("is damaged");
}

int TSba_DelimitedFileScan::OpenFile(const std::string& fileName) {
    // Record numbers restart with each file, and the list of refused records must restart with
    // them.
    records_ = 0;
    nulTexts_.Clear();
    return analyzer_->OpenFile(fileName);
}

// False means the end of the file or a failed call, told apart by failed_. The count is set on
// success alone, and the array does not shrink, so entries from count on are left over.
bool TSba_DelimitedFileScan::ReadRecord(TArrayOfVars& values, int& count) {
    int n = 0;
    bool nul = false;
    char text[EveTextCapacity + 2];
    int type = 0;
    double d = 0.0;
    int32_t i = 0;
    TEveGetTokenProc getToken = analyzer_->GetTokenProc();
    failed_ = false;
    for (;;) {
        text[0] = '\0';
        if (getToken(&type, text, EveTextCapacity, &d, &i) != 0) {
            failed_ = true;
            return false;
        }
        // One step is enough, because n grows by one per token and is at most the array's size.
        if (type >= ttInteger && type <= ttString && n >= static_cast<int>(values.size())) values.resize(values.size() + 10);
        switch (type) {
        case ttInteger:
            values[n++] = Variant(i);
            break;
        case ttDouble:
            values[n++] = Variant(d);
            break;
        case ttString: {
            text[EveTextCapacity + 1] = '\0';
            bool cut = false;
            std::string value = TokenText(text, i, d, cut);
            nul = nul || HoldsNul(value);
            values[n++] = Variant(std::move(value));
            if (cut) ++cutTexts_;
            break;
        }
        case ttEndOfRecord:
            // Counted before the NUL test, so refused records keep their place in the numbering.
            ++records_;
            if (nul) {
                nulTexts_.Add(records_);
                // The break leaves the switch, not the loop: the same call goes on to the next
                // record and overwrites the refused values.
                n = 0;
                nul = false;
                break;
            }
            count = n;
            return true;
        case ttEndOfFile:
            return false;
        default:
            break;
        }
    }
}

}  // namespace sba
