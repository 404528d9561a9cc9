/*
 * Keeps one table of chart-data classes by name, so a caller can construct a graph from its class
 * name alone. Registration fills the table, a lookup hands back an entry, and that entry's
 * functions do the constructing. The same lock guards the table in every operation.
 */
#include "SbaChartDataClasses.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace sba {

namespace {

// A deque keeps the entries where they are while others are added.
std::deque<TChartDataClass>& Classes() {
    static std::deque<TChartDataClass> classes;
    return classes;
}

std::mutex& ClassesLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void RegisterChartDataClass(TChartDataClass entry) {
    std::lock_guard lock(ClassesLock());
    for (TChartDataClass& c : Classes())
        if (c.Name == entry.Name) {
            // Overwriting in place keeps the entry's position and address, so a pointer found
            // earlier sees the new functions.
            c = std::move(entry);
            return;
        }
    Classes().push_back(std::move(entry));
}

void UnregisterChartDataClass(const std::string& name) {
    std::lock_guard lock(ClassesLock());
    auto& classes = Classes();
    classes.erase(std::remove_if(classes.begin(), classes.end(), [&](const TChartDataClass& c) { return c.Name == name; }),
                  classes.end());
}

std::vector<std::string> RegisteredChartDataClassNames() {
    std::lock_guard lock(ClassesLock());
    std::vector<std::string> names;
    for (const TChartDataClass& c : Classes()) names.push_back(c.Name);
    return names;
}

// The pointer outlives the lock. Later registrations leave entries where they are, but a removal
// can invalidate pointers, even those to other entries.
const TChartDataClass* FindChartDataClass(const std::string& name) {
    std::lock_guard lock(ClassesLock());
    for (const TChartDataClass& c : Classes())
        if (c.Name == name) return &c;
    return nullptr;
}

const TChartDataClass& GetChartDataClass(const std::string& name) {
    const TChartDataClass* entry = FindChartDataClass(name);
    if (!entry) throw EClassNotFound("Class " + name + " not found");
    return *entry;
}

}  // namespace sba
