// The fax library and the fax block of a job. The library is loaded from
// the graphics library's folder when a PDEV is enabled and freed when the
// last one is disabled. Its file name is string
// 32766 of the graphics library's own strings. Nothing in it is called: its
// presence marks an installation that carries it. The use count and handle
// are process-wide; only PDEV enable and disable touch them, and the
// graphics engine runs those one at a time.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;

// Counts one more user. The first user loads the library; 1 when it is
// loaded, 0 when it cannot be (or `module` is null): then the count stays as
// it was, so a later call tries again. At most 65535 users.
int FaxLoadHelperLibrary(HINSTANCE module);
// Counts one user less; the last one frees the library.
void FaxFreeHelperLibrary();
// The loaded library, or null.
HMODULE FaxGetHelperLibrary();

// The fax block of the PDEV (JobFaxArea::faxBlock), read with the non-device
// block for a fax-capable model. FaxClearBlock forgets it at job start;
// FaxFreeBlock frees it. Both leave the pointer null: 0, or -1 for a null
// PDEV.
int FaxClearBlock(RmPdev* pdev);
int FaxFreeBlock(RmPdev* pdev);
