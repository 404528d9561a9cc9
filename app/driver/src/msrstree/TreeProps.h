#pragma once
// TTreeProps: the settings of one measurement-tree window, given their values by the window that
// opens the tree and by the tree's configuration object.
#include <cstdint>
#include <string>

#include "Persistent.h"
#include "SbaFilter.h"
#include "StringList.h"

namespace sba {

class TTreeProps : public TPersistent {
public:
    // Copies every field, the filter and the lists deeply; EInvalidCast for another class.
    void Assign(const TPersistent& source) override;

    uint8_t TreeKind = 0;     // 0 a J2EE tree, 1 a SARM tree
    bool RootBased = false;   // statistics of a root method instead of the transaction
    int32_t RootId = 0;       // the root method's id; -1 when there is none
    int32_t TimePoint = 0;    // the point in time shown, in scenario seconds
    int32_t RequestedTimePoint = 0;  // the point in time asked for
    int32_t Interval = 0;     // a length in seconds
    TSba_FilterData Filter;
    std::string Text;
    TStringList List1;        // values of two discrete dimensions
    TStringList List2;
};

}  // namespace sba
