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
// block) and the 3504-byte device-settings block.
struct UiSetDat {
  void* settings;
  void* device;
};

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
  SHORT* changed;  // 0-terminated item ids, owned
  UiCtrlHandler handler;
  const UiCtrlRow* row;
  LONG value;
  DddInstance* instance;
  void* settings;
  void* device;
};

// The sheet parameter of a page window (its DWLP_USER slot); null for none.
UiSheetParam* UiGetSheetParam(HWND window);
// The sheet's document; null for a window without a sheet.
UiDocument* UiGetPageData(HWND window);
// The working pair of the window's sheet: 1, or 0 (outputs cleared) for a
// window without a sheet. Either output may be null.
int UiGetWorkingSettings(HWND window, void** settings, void** device);

// The page window of a context; null for none.
HWND UiCtxGetWindow(const UiCtrlContext* context);
// The working settings and device block: 1; 0 for a null context or
// settings slot, and 0 after writing the settings when `device` is null.
int UiCtxGetSettings(const UiCtrlContext* context, void** settings, void** device);
// The page slot; kUiNoSlot for a null context.
DWORD UiCtxGetPageSlot(const UiCtrlContext* context);
// The handler being run (the row type's handler); null for none.
UiCtrlHandler UiCtxGetHandler(const UiCtrlContext* context);
// Asks for a constraint re-check of the page after the message.
void UiMsgInfSetRecheck(UiCtrlContext* context, DWORD flag);
