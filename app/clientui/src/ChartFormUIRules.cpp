/*
 * Gives new display entries a table colour and a default state, and marks the colours of known
 * entries as used; without a colour table an entry keeps its colour.
 */
#include "ChartFormUIRules.h"

#include "ColorTable.h"

namespace sba {

void TChartFormUIRules::InitEntry(TUIInfo& entry) {
    if (Skips(entry)) return;
    entry.Flag = UIEntryInitialised;
    entry.Color = ColorTable ? ColorTable->GetColorForName(entry.Title) : entry.Color;
    entry.Active = true;
    entry.Scale = 1.0;
    entry.ScaleState = 0;
}

void TChartFormUIRules::UseEntry(TUIInfo& entry) {
    if (Skips(entry)) return;
    if (entry.Flag == UIEntryNew)
        InitEntry(entry);
    else if (ColorTable)
        ColorTable->MarkColorUsed(entry.Color);
}

}  // namespace sba
