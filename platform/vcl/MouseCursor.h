#pragma once
// Where the mouse cursor is: the point the last injected mouse input (Screen().MouseMove,
// MouseDown, MouseUp) went to, in the coordinates of its control's top parent.
#include "Controls.h"

namespace sba {

TPoint MouseCursorPos();

}  // namespace sba
