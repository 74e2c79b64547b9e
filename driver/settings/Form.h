// The spooler's forms as the driver sees them: the form list, one form's
// flags and name by its number counted from 1, and the mapping of a form to
// the driver's paper id.
#pragma once

#include "platform/spooler/spooler_types.h"
#include "platform/win/win_types.h"

inline constexpr int kFormOk = 1;
inline constexpr int kFormSpoolerFailed = 3;
inline constexpr int kFormNoMatch = 10;  // also: no memory, no name, no data file

// The forms of level 1 in a new tracked buffer (the caller frees it with
// PsMemFree): 1 done, 3 when the spooler fails, 10 when memory is short.
int FormEnum(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
// The flags of form n (0 on failure) and a new tracked copy of its name (null
// on failure); form 0 and a missing printer fail.
DWORD FormGetFlags(HANDLE printer, DWORD n);
WCHAR* FormGetName(HANDLE printer, DWORD n);
// The driver's paper id of form `formIndex`: a built-in form keeps its
// number; another form is found by name among the papers of the printer's
// driver data (item 8, in list order). 1 mapped; 10 when the name or the
// driver data cannot be had; the reader's end code (2) when no paper has the
// name.
int FormToPaperId(HANDLE printer, DWORD formIndex, WORD* paperId);
