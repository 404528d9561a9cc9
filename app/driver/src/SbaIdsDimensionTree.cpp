// The measurement tree's answers for tree-based ids dimensions.
#include "SbaIdsDimension.h"

namespace sba {

// No measurement tree is linked into the engine yet: no node answers.
bool MsrsTreeKeyPath(int32_t, std::string& keyPath) {
    keyPath.clear();
    return false;
}

bool MsrsTreeIdOfKeyPath(const std::string&, int32_t&) { return false; }

bool MsrsTreePathText(int32_t, std::string& text) {
    text.clear();
    return false;
}

}  // namespace sba
