#pragma once
// Where the road's commands write: each makes what it is told to write (a graph's image, a report's
// page and the folder of its pages, the folder of sba excel) but no folder above it, which must be
// there. Checked before the session is opened, so that a refused output changes nothing.
#include <string>

namespace sba {

struct TOutputFolderFault {
    int Code = 0;      // 0 none, 2 something that is no folder on the way, 3 a missing or unreadable folder
    std::string Text;  // why, naming the folder
};

// The fault of the folder that is to hold Target (a file, or sba excel's folder).
TOutputFolderFault OutputFolderFault(const std::string& target);

}  // namespace sba
