// Form queries of the graphics library: one form of the printer by name or
// by position, the position of a built-in form, and a form's size and
// imageable area in tenths of a millimetre. Results use the codes of the
// settings core's form list (LibForm.h): 1 done, 2 no such form, 3 spooler
// failure, 10 bad argument or no memory.
#pragma once

#include "platform/spooler/spooler.h"
#include "platform/win/win_types.h"

inline constexpr int kFormNotFound = 2;
// Characters of a form name that FormGetByIndex keeps (with the terminator).
inline constexpr DWORD kFormNameChars = 32;

// The form of that name (level 1) in a new tracked block (PsMemFree); 1 done,
// 10 for a null argument or no memory, 2 when the size query fails for
// another reason than a short buffer (no such form), 3 when the spooler
// fails otherwise, also when the size query succeeds or asks for 0 bytes.
int FormGetByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form);
// Form `index` (1-based) of the form list, copied with its name (at most 31
// characters) into one new tracked block; 1 done, 2 when index passes the
// count, 3 when there are no forms, the list's own code when it cannot be
// had, 10 for a null argument, index 0 or no memory.
int FormGetByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form);
// The 1-based position of the built-in form named exactly `name`; 0 when it
// is missing, not built in, or the list cannot be had.
DWORD FormFindByName(HANDLE printer, const WCHAR* name);

// The form's size and imageable area in tenths of a millimetre.
struct FormArea {
  LONG width;
  LONG length;
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// The form by name, or by index when `name` is null, into `area`; the
// lookup's result (area unchanged unless 1).
int FormGetImageableArea(HANDLE printer, const WCHAR* name, DWORD index, FormArea* area);
