/*
 * Maps the kind of a recorded action to its undo text and removes the entry's settings file when
 * the entry is destroyed.
 */
#include "SbaActionData.h"

#include "FileSystem.h"
#include "SbaFilter.h"
#include "SbaGranularity.h"
#include "SbaGroupBy.h"

namespace sba {

TSba_ActionData::TSba_ActionData() = default;

TSba_ActionData::~TSba_ActionData() {
    // An entry without a file name, or whose file is already gone, is skipped.
    if (!SettingsFile.empty() && FileExists(SettingsFile)) DeleteFile(SettingsFile);
}

std::string TSba_ActionData::TextOf(int32_t kind) {
    switch (kind) {
        case akZoomIn: return "Zoom In";
        case akSetFilter: return "Set Filter/Group By";
        case akGranularity: return "Change Granularity";
        case akClearDisplayOption: return "Clear Display Option ";
        case akDisplayOptions: return "Changing Display Options";
        case akAddComment: return "Add graph comment";
        case akEditComment: return "Edit graph comment";
        case akDrawArrow: return "Draw arrow";
        case akEditArrow: return "Edit arrow";
        // The first entry and akNone land here too and give an empty text.
        default: return {};
    }
}

std::string TSba_ActionData::GetText() const { return TextOf(Kind); }

}  // namespace sba
