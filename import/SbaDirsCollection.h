#pragma once
// TSba_DirsCollection: the session's work folders for one import, read from "DirsDef.def". This is
// the part the import run needs: the collection is made per run over the definition file's path.
#include <string>

namespace sba {

class TSba_DirsCollection {
public:
    TSba_DirsCollection(const std::string& dirsDefPath, bool create, bool keep);
    const std::string& DirsDefPath() const { return dirsDefPath_; }

private:
    std::string dirsDefPath_;
};

}  // namespace sba
