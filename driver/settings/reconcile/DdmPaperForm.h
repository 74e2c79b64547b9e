// Paper reconciliation: finding the spooler form that a paper request means
// (by form number, by name or by size), checking that the driver knows it,
// and writing paper size, length, width, form name and dmFields to match;
// the custom paper slots by paper id and by name.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;
struct FORM_INFO_1W;

// A paper as the form matching passes it on: the 1-based form number (the
// dmPaperSize value of the form), width and length in tenths of a
// millimetre, and a name (a new tracked copy when a lookup hands it out).
struct PaperRequest {
  WORD formNumber;
  WORD width;
  WORD length;
  WCHAR* name;
};

// Ways of DdmFindForm and DdmCheckPaperKnown.
inline constexpr int kDdmFormByName = 1;
inline constexpr int kDdmFormBySize = 2;
inline constexpr int kDdmFormByNumber = 4;

// dmFields bits of the paper fields.
inline constexpr DWORD kDdmPaperFieldBits = 0x1000E;

// Room for a custom slot's built-in name ("Custom Size" and the number).
inline constexpr int kDdmCustomNameChars = 32;

// Finds the form a request means; 1 with `out` filled (its name a new copy
// the caller frees), 0 when none is found or the forms cannot be had.
int DdmFindForm(DddInstance* instance, void* settings, void* deviceBlock, HANDLE printer, int mode,
                const PaperRequest* request, PaperRequest* out);
// Among the candidate forms (0-based indexes into `forms`): the one with the
// request's name (mode 1, exact) or form number (mode 4). 1 with `out`.
int DdmFindFormInCandidates(const FORM_INFO_1W* forms, const DWORD* candidates, DWORD count,
                            int mode, const PaperRequest* request, PaperRequest* out);
// 1 when the driver knows the paper found by `mode`; in mode 4 a form that is
// neither built in nor named like a driver paper, but has the size of one,
// is replaced by the form of that paper's name.
int DdmCheckPaperKnown(DddInstance* instance, void* settings, void* deviceBlock, HANDLE printer,
                       int mode, PaperRequest* paper);

// 1 when a slot name is a prefix of `text`: mode 1 the slot's stored name
// (device items 5427-5436), mode 2 its built-in name. Empty names never
// match. 0 otherwise, also when a slot name cannot be read.
int DdmMatchCustomPaperName(void* settings, void* deviceBlock, const WCHAR* text, int mode);
// 1 when the value is a custom slot's paper id: its width, length and name
// items, and its built-in name written into `builtInName`
// (kDdmCustomNameChars characters).
int DdmFindCustomPaperSlot(const void* value, WORD type, WORD* widthItem, WORD* lengthItem,
                           WORD* nameItem, WCHAR* builtInName);
// 1 when the value is a custom slot's paper id whose width, length and stored
// name could be read into `out` (the name a new copy).
int DdmGetCustomPaper(void* settings, void* deviceBlock, const void* value, WORD type,
                      PaperRequest* out, WCHAR* builtInName);
void DdmFreePaperRequest(PaperRequest* paper);

// Reconciles the paper fields of `target` with the paper that `source`'s
// dmFields ask for. 1 done or nothing to do, 0 when a read or write fails.
int DdmReconcilePaperFields(DddInstance* instance, void* target, void* source, void* deviceBlock,
                            HANDLE printer);
// Makes dmFormName name the paper of dmPaperSize, then DdmAdjustPaperFromForm.
int DdmSyncFormName(DddInstance* instance, HANDLE printer, void* settings, void* deviceBlock);
// Writes form name, length, width and paper size of the form that the fields
// of `mask` find; the printer's default paper when none is found.
int DdmAdjustPaperFromForm(DddInstance* instance, void* settings, void* deviceBlock,
                           HANDLE printer, DWORD mask);
// Copies items 8, 9, 10 and 19 from the printer's default devmode.
int DdmPaperFromPrinterDefault(DddInstance* instance, void* settings, void* deviceBlock,
                               HANDLE printer);
