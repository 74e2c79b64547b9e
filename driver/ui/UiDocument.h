// The records of an open sheet: the settings pairs, the sheet's document
// (printer, driver data, flags, fonts, control tables), the sheet parameter
// that every page keeps in its DWLP_USER slot, and the control context made
// for each routed message; with the lookups from a page window and the
// context getters that the common helpers and the control tables use.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_records.h"
#include "platform/win/win_types.h"

struct DddInstance;
struct UiComList;

// A settings pair: the 4956-byte settings buffer (devmode and non-device
// block) and the 3504-byte device-settings block. Both halves are allocated
// and freed together; a pair is valid when both exist.
struct UiSetDat {
  void* settings;
  void* device;
};
inline constexpr DWORD kUiSettingsBytes = 4956;
inline constexpr DWORD kUiDeviceBytes = 3504;

// Two owned message texts, either may be absent.
struct UiComMessages {
  WCHAR* text[2];
};

// The TrueType faces a sheet offers: a count and the LOGFONTW entries.
struct UiFontList {
  LONG count;
  LOGFONTW* entries;
};

// The compstui callback of a sheet.
using UiComPropSheetCallback = LONG_PTR (*)(HANDLE sheet, UINT function, LPARAM lParam1,
                                            LPARAM lParam2);

// One node of the chain of GDI objects made for controls.
struct UiGdiNode {
  DWORD controlId;
  HGDIOBJ objects[2];
  LONG value1;
  LONG value2;
  UiGdiNode* next;
};

// Bits of UiDocument::sheetFlags.
inline constexpr DWORD kUiSheetDocument = 0x1;
inline constexpr DWORD kUiSheetDevice = 0x2;

struct UiDocument {
  WCHAR* printerName;
  WCHAR* driverName;
  HANDLE printer;
  DWORD monitorFlag;
  DddInstance* instance;
  DWORD appliedFlag;
  UiComPropSheetCallback compstuiCallback;
  HANDLE compstuiSheet;
  HANDLE* pageHandles;
  DWORD editable;
  void* pictureData;
  UiFontList fonts;
  HFONT textFonts[2];
  UiComMessages pending;
  DWORD checkBusy;
  DWORD sheetFlags;
  DWORD featureBits;
  WCHAR* machineKey;
  SHORT unitsFlag;  // 1 = inch
  WCHAR helpFile[MAX_PATH];
  DWORD applyDone;
  DWORD messagesShown;
  UiCtrlTableSet tables;
  LONG currentSlot;  // -1 none
  UiGdiNode* gdiNodes;
  WORD previewWord;
  LONG_PTR pictureProc;  // the picture controls' own window procedure, 0 until one is subclassed
};

// One per sheet; every page keeps its address in DWLP_USER.
struct UiSheetParam {
  UiDocument document;
  UiSetDat working;
  UiSetDat initial;
  UiSetDat applied;
  HWND sheetWindow;
  UiComList* keepData[3];
  UiComList* itemStates;
  UiComList* resultSets;
};

// The page slot of a context without one.
inline constexpr DWORD kUiNoSlot = static_cast<DWORD>(-4);

struct UiCtrlContext {
  LONG message;
  DWORD result;
  HWND page;
  HWND sheet;
  DWORD editable;
  DWORD slot;  // kUiNoSlot for none
  DWORD recheck;
  WORD* changed;  // 0-terminated item ids (a PsMem block), owned
  UiCtrlHandler handler;
  const UiCtrlRow* row;
  LONG value;
  DddInstance* instance;
  void* settings;
  void* device;
};

// ------------------------------------------------------------ settings pairs

// Allocates both halves (zeroed): 1; 0 (pair cleared, nothing kept) when
// memory is short or `pair` is null.
int UiSetDatAlloc(UiSetDat* pair);
// Frees both halves and clears the pair; a null pair is left alone.
void UiSetDatFree(UiSetDat* pair);
// Copies 4956 and 3504 bytes: 1; 0 when either pair is not valid.
int UiSetDatCopy(UiSetDat* to, const UiSetDat* from);
// Both halves exist.
bool UiSetDatValid(const UiSetDat* pair);

// ------------------------------------------------------------- sheet param

// A new sheet parameter: the document record taken over (its owned texts and
// lists become the param's; a null document gives a zeroed one), the
// working pair copied into working and initial, the applied pair copied when
// given, and `window` as the sheet window. Null (nothing taken over) when
// the working pair is not valid or memory is short.
UiSheetParam* UiLParamCreate(HWND window, const UiDocument* document, const UiSetDat* working,
                             const UiSetDat* applied);
// Frees the three pairs, the item states, the constraint-result sets, the
// keep-data lists (their nodes, not the kept data) and the param. The
// document's own texts, tables and nodes are freed by the sheet's teardown
// before (UiDataFreeTables, UiDataFreeCtrlNodes).
void UiLParamFree(UiSheetParam* param);
// The working pair becomes a copy of the applied pair, or of the initial
// pair when `fromInitial` is set or no applied pair exists: 1, or 0.
int UiLParamRestoreWorking(UiSheetParam* param, BOOL fromInitial);
// The applied pair (made at the first call) becomes a copy of the working
// pair: 1, or 0 when memory is short.
int UiLParamSaveApplied(UiSheetParam* param);

// The sheet parameter of a page window (its DWLP_USER slot); null for none.
UiSheetParam* UiGetSheetParam(HWND window);
// The sheet's document; null for a window without a sheet.
UiDocument* UiGetPageData(HWND window);
// The working pair of the window's sheet: 1, or 0 (outputs cleared) for a
// window without a sheet. Either output may be null.
int UiGetWorkingSettings(HWND window, void** settings, void** device);
// The initial pair, the same way.
int UiGetInitialSettings(HWND window, void** settings, void** device);

// ---------------------------------------------------------- control context
// Every getter answers 0, -1 or null for a null context.

// Fills a context for a message of a page: page and sheet window, slot (-4
// for none), message; the editable flag, the driver data instance and the
// working pair of the page's sheet (left empty when the page has none yet).
// Everything else starts at zero. 1, or 0 for a null context.
int UiCtxInit(UiCtrlContext* context, HWND page, HWND sheet, LONG slot, LONG message);
// Frees the context's changed-item list.
void UiCtxClear(UiCtrlContext* context);

LONG UiCtxGetMessage(const UiCtrlContext* context);  // -1 for none
void UiCtxSetMessage(UiCtrlContext* context, LONG message);
DWORD UiCtxGetResult(const UiCtrlContext* context);
void UiCtxSetResult(UiCtrlContext* context, DWORD result);
// The page window of a context; null for none.
HWND UiCtxGetWindow(const UiCtrlContext* context);
HWND UiCtxGetSheetWindow(const UiCtrlContext* context);
DWORD UiCtxGetEditable(const UiCtrlContext* context);
// The page slot; kUiNoSlot for a null context.
DWORD UiCtxGetPageSlot(const UiCtrlContext* context);
DWORD UiCtxGetRecheck(const UiCtrlContext* context);
void UiCtxSetRecheck(UiCtrlContext* context, DWORD flag);
const WORD* UiCtxGetChangedItems(const UiCtrlContext* context);
// Takes over `changed` (a PsMem block or null) and frees the list it held.
void UiCtxSetChangedItems(UiCtrlContext* context, WORD* changed);
// TRUE when the item is in the context's changed-item list.
BOOL UiCtxIsItemChanged(const UiCtrlContext* context, WORD itemId);
// The handler being run (the row type's handler); null for none.
UiCtrlHandler UiCtxGetHandler(const UiCtrlContext* context);
const UiCtrlRow* UiCtxGetRow(const UiCtrlContext* context);
LONG UiCtxGetValue(const UiCtrlContext* context);
void UiCtxSetValue(UiCtrlContext* context, LONG value);
DddInstance* UiCtxGetDdd(const UiCtrlContext* context);
// The working settings and device block: 1; 0 for a null context or
// settings slot, and 0 after writing the settings when `device` is null.
int UiCtxGetSettings(const UiCtrlContext* context, void** settings, void** device);
// The working pair as a UiSetDat: 1, or 0 (pair cleared) for a null context.
int UiCtxGetSetDat(const UiCtrlContext* context, UiSetDat* pair);
// Asks for a constraint re-check of the page after the message: sets the
// flag, replaces (and frees) the changed-item list by `changed` (taken
// over; may be null) and sets the row.
void UiMsgInfSetRecheck(UiCtrlContext* context, DWORD flag, WORD* changed, const UiCtrlRow* row);
