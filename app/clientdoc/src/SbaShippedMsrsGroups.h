#pragma once
// The measurement groups the system ships with, made as named components on the breakdown data
// module: nine measurement groups, eight template groups, three tree builds and the two actions
// the tree builds name. The data module finds them by name (FindComponent).
#include "Classes.h"

namespace sba {

// Makes the shipped configuration on Owner, which frees it.
void CreateShippedMsrsGroups(TComponent& owner);

}  // namespace sba
