// The graphics library's own module.
#pragma once

#include "platform/win/win_types.h"

// The module that holds the graphics library's code (the program itself
// when the library is linked into it).
HINSTANCE LibGetModuleHandle();
