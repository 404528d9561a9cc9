/*
 * Copies the settings of one measurement-tree window onto another, first checking that the source
 * is of the same class.
 */
#include "TreeProps.h"

#include "SysUtils.h"

namespace sba {

void TTreeProps::Assign(const TPersistent& source) {
    const auto* props = dynamic_cast<const TTreeProps*>(&source);
    // Thrown before the first field is written, so a failed call leaves this object as it was.
    if (props == nullptr) throw EInvalidCast("Invalid class typecast");
    if (props == this) return;
    TreeKind = props->TreeKind;
    RootBased = props->RootBased;
    RootId = props->RootId;
    TimePoint = props->TimePoint;
    RequestedTimePoint = props->RequestedTimePoint;
    Interval = props->Interval;
    Filter.Assign(props->Filter);
    Text = props->Text;
    List1.Assign(props->List1);
    List2.Assign(props->List2);
}

}  // namespace sba
