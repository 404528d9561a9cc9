#pragma once
// The rules a graph window gives its display-settings entries: a new entry gets the colour the
// window's colour table chooses for its title, is shown and unscaled; a found entry reserves its
// colour in the table so that new entries get others. Entries whose state is in the skip set are
// left alone.
#include <cstdint>

#include "SbaUIInfos.h"

namespace sba {

class TColorTable;

// Entry states: 0 new, 1 initialised.
constexpr uint8_t UIEntryNew = 0;
constexpr uint8_t UIEntryInitialised = 1;
// Skip sets (bit n: state n).
constexpr uint8_t SkipNone = 0;
constexpr uint8_t SkipNew = 1u << UIEntryNew;
constexpr uint8_t SkipInitialised = 1u << UIEntryInitialised;

class TChartFormUIRules : public TUIInfosRules {
public:
    TChartFormUIRules() = default;
    // State 1, the table's colour for the title, active, scale 1, scale state 0.
    virtual void InitEntry(TUIInfo& entry);
    // A new entry is initialised; any other reserves its colour in the table.
    virtual void UseEntry(TUIInfo& entry);
    void EntryAdded(TUIInfo& entry) override { InitEntry(entry); }
    void EntryFound(TUIInfo& entry) override { UseEntry(entry); }
    bool Skips(const TUIInfo& entry) const { return entry.Flag < 8 && ((SkipSet >> entry.Flag) & 1u) != 0; }

    TColorTable* ColorTable = nullptr;  // the window's, not owned
    uint8_t SkipSet = SkipNone;
};

}  // namespace sba
