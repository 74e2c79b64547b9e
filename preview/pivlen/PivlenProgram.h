// One run of the preview program: the application over the main frame and
// its view, the message loop until the main window goes, and the exit code
// (1 print, 0 close). The program's resources (menus, keyboard table,
// toolbar images, texts, dialogs) come from `resources`.
#pragma once

#include "platform/ui/window.h"

int RunPivlen(int argc, const char* const* argv, HINSTANCE resources);

// A request to end (SIGTERM, SIGINT, SIGHUP) ends the program as closing its
// window does: the placement is saved, the work file made from a page file
// is removed, and the exit code is that of the print flag (0, the job is
// dropped, unless the user had started printing). Called first thing in the
// program, before any thread is made, so that no thread takes the signals
// in their default way; a request before the window shows closes it as soon
// as it does.
void TakeEndRequests();
