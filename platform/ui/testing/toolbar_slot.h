// Test support: a control put into a toolbar slot, as a program's frame
// places its combo box.
#pragma once

#include "platform/ui/window.h"

namespace platform::testing {

// Makes slot `slot` of `bar` a separator `width` pixels wide with command
// id `id`, and moves `control` to the slot's top-left corner, 5 pixels down.
void place_in_toolbar_slot(HWND bar, HWND control, int slot, UINT id, int width);

}  // namespace platform::testing
