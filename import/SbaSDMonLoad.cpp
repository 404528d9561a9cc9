#include "SbaSDMonLoad.h"

namespace sba {

// No monitor reader yet: every monitor graph is skipped.
bool LoadSDMonGraph(TSba_DbLoader6&, TSba_DelimitedFileScan&, const TCustomIniFile&, const std::string&,
                    const TCustomIniFile&, const std::string&) {
    return false;
}

}  // namespace sba
