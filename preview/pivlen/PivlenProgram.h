// One run of the preview program: the application over the main frame and
// its view, the message loop until the main window goes, and the exit code
// (1 print, 0 close). The program's resources (menus, keyboard table,
// toolbar images, texts, dialogs) come from `resources`.
#pragma once

#include "platform/ui/window.h"

int RunPivlen(int argc, const char* const* argv, HINSTANCE resources);
