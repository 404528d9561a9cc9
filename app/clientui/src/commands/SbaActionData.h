#pragma once
// One step of a graph window's undo history: what the action was, the chart snapshot taken after
// it (a chart settings file the entry deletes when it is freed) and copies of the data settings
// and display state that Undo and Redo give back.
#include <cstdint>
#include <memory>
#include <string>

#include "SBTypes.h"

namespace sba {

class TSba_FilterData;
class TSba_GranularityData;
class TSba_GroupByData;

// The kinds of recorded actions.
enum TSba_ActionKind : int32_t {
    akNone = -1,
    akZoomIn = 1,
    akSetFilter = 2,
    akFirst = 3,
    akGranularity = 4,
    akClearDisplayOption = 5,
    akDisplayOptions = 6,
    akAddComment = 7,
    akEditComment = 8,
    akDrawArrow = 9,
    akEditArrow = 10
};

class TSba_ActionData {
public:
    TSba_ActionData();
    ~TSba_ActionData();
    TSba_ActionData(const TSba_ActionData&) = delete;
    TSba_ActionData& operator=(const TSba_ActionData&) = delete;

    // The text shown in the Undo and Redo items; empty for the first entry and unknown kinds.
    std::string GetText() const;
    static std::string TextOf(int32_t kind);

    int32_t Kind = akNone;
    std::string SettingsFile;
    std::unique_ptr<TSba_FilterData> Filter;
    std::unique_ptr<TSba_GroupByData> GroupBy;
    std::unique_ptr<TSba_GranularityData> Granularity;
    bool ClearFilterEnabled = false;
    bool UndoZoomEnabled = false;
    bool View3D = false;
    int32_t Chart3DPercent = 1;
    bool PieMarks = true;
    TDisplayOptions DisplayOptions = DefaultDisplayOptions;
    bool AbsoluteTime = false;
};

}  // namespace sba
