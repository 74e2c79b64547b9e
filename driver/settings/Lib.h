// Small services shared by both driver libraries: the module's folder and the
// lazily loaded resource file.
#pragma once

#include "platform/win/win_types.h"

struct ResModule;

// The two strings the driver libraries carry themselves.
inline constexpr UINT kLibStringFaxLibrary = 32766;
inline constexpr UINT kLibStringResourceFile = 32767;
// The library's own string `id`, or null.
const WCHAR* LibOwnString(UINT id);

// Process attach: the first call records the module and its full path (the
// given path, else the module's file name) and folder, and the resource file's
// path when it fits 260 characters. Every call counts one more user.
void LibInitModule(HINSTANCE module, const WCHAR* path);
// When the count is 1, frees the loaded resource file; counts one user less
// and answers the count.
int LibReleaseModule();
// Process detach: with users left, sets the count to 1 and releases.
void LibResetModule();

// Copies the module's folder (with a trailing separator); 0 when `bytes` is
// below 520 or no folder is known.
int LibGetModuleFolder(WCHAR* buffer, DWORD bytes);

// The resource file, loaded on first use; null when it cannot be loaded (the
// next request tries again).
ResModule* LibGetResourceModule();
