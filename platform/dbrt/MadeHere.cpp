/*
 * Keeps a set of string keys behind one mutex, which each call holds for its whole read or change.
 */
#include "MadeHere.h"

#include <mutex>
#include <set>

namespace sba {

namespace {

struct TMadeHere {
    std::mutex Mutex;
    std::set<std::string> Keys;
};

TMadeHere& Made() {
    static TMadeHere made;
    return made;
}

}  // namespace

void RememberMade(const std::string& key) {
    TMadeHere& m = Made();
    std::lock_guard lock(m.Mutex);
    m.Keys.insert(key);
}

void ForgetMade(const std::string& key) {
    TMadeHere& m = Made();
    std::lock_guard lock(m.Mutex);
    // Erasing an absent key does nothing, just as inserting a known one adds no duplicate.
    m.Keys.erase(key);
}

bool MadeHere(const std::string& key) {
    TMadeHere& m = Made();
    std::lock_guard lock(m.Mutex);
    return m.Keys.count(key) != 0;
}

}  // namespace sba
