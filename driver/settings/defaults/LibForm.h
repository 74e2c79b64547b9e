// The spooler's forms as the settings core uses them: the form list of a
// printer, the flags and name of form n (counted from 1, which is also the
// public paper-size number of a built-in form) and the driver paper id that a
// form stands for.
#pragma once

#include "platform/spooler/spooler.h"
#include "platform/win/win_types.h"

inline constexpr int kFormDone = 1;
inline constexpr int kFormSpoolerFailed = 3;
inline constexpr int kFormNoMemory = 10;

// The printer's forms (level 1) in a new tracked block that the caller frees
// with PsMemFree: 1 done; 3 when the spooler call fails; 10 when memory is
// short. `needed` receives the block's size in bytes, `count` the forms.
int FormEnum(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);

// The flags of form n (1-based); 0 on failure, for index 0 or no printer.
DWORD FormGetFlags(HANDLE printer, DWORD n);
// A new tracked copy of the name of form n (1-based); null on failure.
WCHAR* FormGetName(HANDLE printer, DWORD n);

// The driver paper id of form `formIndex`: a built-in form keeps its index;
// any other form is looked up by name among the papers of the printer's
// driver data (the first value of item 8 whose paper record has exactly the
// form's name). 1 with the id; 10 when the name or the driver data cannot be
// had; otherwise the code with which the reader ended the walk (2 when no
// paper matches).
int FormToPaperId(HANDLE printer, DWORD formIndex, WORD* paperId);

struct DddInstance;
// Walks the values of item 8 in list order for the first whose linked paper
// record is named exactly `name`: 0 with its value in `paperId`, else the
// code that ended the walk (2 when the list ran out).
int FormFindPaperByName(DddInstance* instance, const WCHAR* name, WORD* paperId);
