// The font list of the font pages: the screen's TrueType faces and the
// device fonts of the driver data, the lookup of a face among a sheet's
// fonts, and the choice of the face that shows a font item's setting.
#pragma once

#include "driver/ui/UiDocument.h"
#include "platform/win/win_records.h"
#include "platform/win/win_types.h"

struct DddInstance;

// Device font names keep at most 32 characters.
inline constexpr int kUiDeviceFontChars = 33;

struct UiComFontFace {
  UiComFontFace* next;
  WCHAR face[LF_FACESIZE];
  LOGFONTW font;  // as enumerated, with width 0
};

struct UiComFontList {
  UiComFontFace* faces;  // in enumeration order
  UiComFontFace* last;
  WCHAR (*deviceNames)[kUiDeviceFontChars];
  LONG faceCount;
  LONG deviceCount;
  LONG count;  // faces and device names
};

// The screen's TrueType faces (EnumFontFamiliesW on the desktop window's
// device context) and the names of the driver data's device fonts (font
// records in ordinal order, a name that repeats the previous record's taken
// once). Null when the enumeration, a record read or memory fails.
UiComFontList* UiComBuildFontList(DddInstance* instance);
void UiComFreeFontList(UiComFontList* list);
// The enumeration callback: keeps TrueType faces at the chain's end.
int UiComFontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                      LPARAM data);

// Copies the faces of a built list into a sheet's font entries (replacing
// what they held): 1, or 0 on failure (the entries are then empty).
int UiComSetFontEntries(UiFontList* entries, const UiComFontList* list);
void UiComClearFontEntries(UiFontList* entries);

// Statuses of UiComFindFontEntry.
inline constexpr int kUiFontFound = 0;
inline constexpr int kUiFontBadArguments = 2;
inline constexpr int kUiFontNoEntries = 10;
inline constexpr int kUiFontNotFound = 11;
// The entry whose face name is `face`; null otherwise, with the status.
const LOGFONTW* UiComFindFontEntry(const UiFontList* entries, const WCHAR* face, int* status);

// The screen face (32 characters with the terminator) that shows a device
// font: the substitute when given; else string 436's face, or string 731's
// when the device font is the one string 733 names. 1, or 0 when a string
// is missing.
int UiComScreenFaceForDeviceFont(HINSTANCE module, WCHAR face[LF_FACESIZE], const WCHAR* deviceFont,
                                 const WCHAR* substitute);

// Kinds of UiComFindFontForItem.
inline constexpr int kUiFontNone = 0;
inline constexpr int kUiFontScreenFace = 1;    // the item names a face of the list
inline constexpr int kUiFontDefaultFace = 2;   // an unknown face: string 436's face
inline constexpr int kUiFontDeviceFace = 3;    // a device font shown by its screen face
inline constexpr int kUiFontFallbackFace = 4;  // that face is missing: string 436's face
// The sheet's font entry that shows the face of font item `itemId` (a text
// item or a LOGFONTW item) of the page's working settings, with its kind,
// character set and pitch and family; null with kind 0 when none.
const LOGFONTW* UiComFindFontForItem(HWND page, const UiDocument* document, WORD itemId, int* kind,
                                     BYTE* charSet, BYTE* pitchAndFamily);
