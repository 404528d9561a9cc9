#include "SbaDirsCollection.h"

namespace sba {

// Keeps the path alone; the two flags have no effect.
TSba_DirsCollection::TSba_DirsCollection(const std::string& dirsDefPath, bool, bool) : dirsDefPath_(dirsDefPath) {}

}  // namespace sba
