/*
 * Looks up texts by identifier with a binary search over the shared table; the measurement-tree
 * texts come from a small table of their own.
 */
#include "SbaTexts.h"

#include <algorithm>

namespace sba {

namespace {

const SbaTextEntry* FindEntry(uint16_t id) {
    const SbaTextEntry* first = SbaTextTable;
    const SbaTextEntry* last = SbaTextTable + SbaTextTableCount;
    const SbaTextEntry* it = std::lower_bound(first, last, id,
                                              [](const SbaTextEntry& e, uint16_t v) { return e.id < v; });
    // lower_bound stops at the first id not below the wanted one, so an id inside a gap lands on
    // its successor and the equality test turns that into null.
    return (it != last && it->id == id) ? it : nullptr;
}

}  // namespace

std::string LoadSbaText(uint16_t id) {
    const SbaTextEntry* e = FindEntry(id);
    return e ? std::string(e->text) : std::string();
}

bool SbaTextExists(uint16_t id) { return FindEntry(id) != nullptr; }

std::string LoadMsrTreeText(uint16_t id) {
    static const SbaTextEntry table[] = {
        {65110, "%0:s (Client)"},
        {65111, "%0:s (Server)"},
    };
    for (const SbaTextEntry& e : table)
        if (e.id == id) return e.text;
    return std::string();
}

int SbaTextCount() { return SbaTextTableCount; }

}  // namespace sba
