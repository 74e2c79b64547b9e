// The page lists of the two sheets. A device sheet has the Configuration
// page; a document sheet has Basic, Tray/Output, Graphics and Advanced, the
// Header/Footer and Stamp pages when the model's feature bits 23 and 22 ask
// for them, and the colour page before Advanced for the three colour models.
// The expanded list of a sheet gives every page followed by the sub-slots
// (sub-dialogs and parts of pages with rows of their own) opened from it;
// the control tables of the sheet are built from it, and the sheet's
// PROPSHEETPAGEW records from its pages.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/ui/prop_sheet.h"
#include "platform/win/win_types.h"

// Sheet kinds of the page lists and of PrpSheetBuildPages.
inline constexpr int kUiSheetKindDevice = 1;
inline constexpr int kUiSheetKindDocument = 2;

// Feature bits of the driver data's header field 26 that choose pages.
inline constexpr DWORD kUiFeatureHeaderFooterUntitled = 0x200;  // bit 9
inline constexpr DWORD kUiFeatureStampPage = 0x400000;          // bit 22
inline constexpr DWORD kUiFeatureHeaderFooterPage = 0x800000;   // bit 23

// The setting item whose driver-data default is the model code.
inline constexpr WORD kUiModelCodeItem = 4625;

// The title of the Header/Footer page unless feature bit 9 is set.
inline constexpr LONG kUiStringHeaderFooterTitle = 481;
// A page that keeps its template's own caption.
inline constexpr LONG kUiTemplateTitle = -3;

// The longest expanded list of a sheet.
inline constexpr int kUiMostPageDefs = 16;

// The expanded page list of a sheet of `kind` for the feature bits and model
// code: written to `out` (at most `capacity` entries; `out` may be null to
// count). Answers the number of entries of the whole list, -1 for an unknown
// kind.
int UiTabDefExpand(int kind, DWORD featureBits, WORD modelCode, UiPageDef* out, int capacity);

// The model code of the document's driver data (item 4625's default); 0
// when the document has no open driver data or the item cannot be read.
WORD UiTabDefModelCode(const UiDocument* document);

// A new array (free it with PsMemFree) sized for the sheet's expanded page
// list, its size in `count`; null with count 0 for an unknown kind, a null
// document or when memory is short.
UiPageDef* UiTabDefCount(int kind, const UiDocument* document, int* count);
// Writes the sheet's expanded list into an array of UiTabDefCount: the
// number written, or -1 for a null document or array or an unknown kind.
int UiTabDefFill(int kind, const UiDocument* document, UiPageDef* defs);
// The entry the sheet shows for a list entry: the Header/Footer page
// without a title of its own when feature bit 9 is set, else the entry.
const UiPageDef* UiTabDefVariant(const UiPageDef* entry, const UiDocument* document);
// The optional page carried by the list entry of `slot` in a sheet of
// `kind` (the colour page before Advanced in a document sheet of models
// 2818, 2823 and 2826), with its page-def count (1) in `count`; null with
// count 0 when there is none.
const UiPageDef* UiTabDefOptional(DWORD slot, const UiDocument* document, int* count, int kind);

// The PROPSHEETPAGEW records (free them with UiPrpDatFree) of the pages of
// an expanded list, in list order, their number in `count`: size 88,
// PSP_HASHELP, the page's template and procedure, and its title when it has
// one of its own. Null with count 0 when the list has no page or memory is
// short.
PROPSHEETPAGEW* UiPrpDatBuildPages(const UiPageDef* defs, int defCount, int* count);
void UiPrpDatFree(PROPSHEETPAGEW* pages);
