// The printer's forms for the model's papers: every paper of the driver
// data above the system's own ids gets a form of its name and size, the
// custom papers a form of their own name that is kept once made.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

// The first paper id that is not one of the system's own forms.
inline constexpr WORD kUiFormsFirstDriverPaper = 256;
// The size of a new custom paper's form, thousandths of a millimetre.
inline constexpr LONG kUiFormsCustomWidth = 297000;
inline constexpr LONG kUiFormsCustomHeight = 420000;

// Adds the forms of the papers of the driver data in their order: TRUE at
// the end of the list, FALSE when a form cannot be added for another
// reason than a form of that name existing, or for missing arguments.
BOOL UiFormsAddPrinterForms(HANDLE printer, DddInstance* instance);
