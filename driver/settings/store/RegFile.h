// The per-user list of the job files a document property sheet keeps open
// (the non-device file of a job), each with the top-level window and module
// instance of the application that owns it, under HKEY_CURRENT_USER
// "Software\Tessik Calvoro\ZN KRT Printer Driver\Vorrel\TempFile". Each new
// registration first removes the entries whose owner is gone, with their
// files: only the driver's own job files (NonDevIsJobFile) are ever deleted,
// whatever path an entry holds.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

inline constexpr WCHAR kRegFileKey[] =
    u"Software\\Tessik Calvoro\\ZN KRT Printer Driver\\Vorrel\\TempFile";

// One entry, value "VorlInfo_<n>" (REG_BINARY, 544 bytes).
struct TempFileEntry {
  WCHAR path[264];
  ULONGLONG window;
  ULONGLONG instance;
};
static_assert(sizeof(TempFileEntry) == 544);

// Removes stale entries, then registers the file with the top-level window
// above `window` and its module instance. The registry result.
LONG RegFileRegisterTempFile(HWND window, const WCHAR* path);
// Adds an entry under the first free number unless the same file is
// registered already for that window and instance (compared without case).
// A path that does not fit 263 characters is refused.
LONG RegFileAddEntry(const WCHAR* path, HWND window, HINSTANCE instance);
// Deletes the entries whose file is missing or whose window is gone or now
// belongs to another module instance, and deletes those files that are the
// driver's job files. The result of closing the key (or of opening it).
LONG RegFileRemoveStale();
// True when the value name begins with "VorlInfo_" (case-sensitive).
bool RegFileIsEntryName(const WCHAR* name);
