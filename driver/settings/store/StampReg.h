// The user's stamps: named texts with colour, font and placement, stored per
// user and printer under the printer's per-user key ("Stamps", one 308-byte
// value per stamp named by the stamp; "Stamps\Others" holds "Stamp Version").
// The store is seeded on first use from the installation's machine-wide key
// (<machine text>Stamps under HKEY_LOCAL_MACHINE), or else with six built-in
// stamps whose texts come from the resource file. At most 32 stamps.
#pragma once

#include <cstddef>

#include "platform/registry/registry_api.h"
#include "platform/win/win_records.h"
#include "platform/win/win_types.h"

struct DddInstance;

struct StampEntry {
  WCHAR name[33];   // also the value name (item 297)
  WCHAR text[65];   // item 299
  DWORD colour;     // COLORREF, item 301
  WORD word200;     // item 300
  WORD zero;
  DWORD flag204;    // item 1287
  WORD word208;     // item 302
  WORD position;    // item 303
  DWORD flag212;    // item 1288
  LOGFONTW font;    // item 304
};
static_assert(sizeof(StampEntry) == 308);
static_assert(offsetof(StampEntry, colour) == 196 && offsetof(StampEntry, flag212) == 212);
static_assert(offsetof(StampEntry, font) + offsetof(LOGFONTW, lfQuality) == 242);
static_assert(offsetof(StampEntry, font) + offsetof(LOGFONTW, lfFaceName) == 244);

// A built-in definition: resource ids of name, text and face name, and the
// numbers copied into the entry.
struct StampBuiltin {
  WORD nameId;
  WORD textId;
  DWORD colour;
  WORD word200;
  DWORD flag204;
  WORD word208;
  WORD position;
  DWORD flag212;
  LONG height;
  LONG escapement;  // also the orientation
  LONG weight;
  WORD faceId;
};
inline constexpr int kStampBuiltinCount = 6;
extern const StampBuiltin kStampBuiltins[kStampBuiltinCount];
extern const StampBuiltin kStampDefault;

inline constexpr int kStampMaxStored = 32;
inline constexpr int kStampNameChars = 66;  // value names read, with the terminator

// Result codes.
inline constexpr int kStampOk = 1;
inline constexpr int kStampNameUsed = 2;
inline constexpr int kStampBuiltinName = 3;
inline constexpr int kStampListFull = 4;
inline constexpr int kStampNotStored = 6;
inline constexpr int kStampDiffers = 7;
inline constexpr int kStampNoKey = 8;
inline constexpr int kStampReadFailed = 9;
inline constexpr int kStampWriteFailed = 10;
inline constexpr int kStampBufferTooSmall = 12;
inline constexpr int kStampMissing = 99;

int StampRegOpenKey(HKEY* key, HANDLE printer, DddInstance* dataFile);
// which 0: <machine text>Stamps, 1: <machine text>Stamps\Others, into `path`
// (kUsrRegPathChars characters).
int StampRegMakeMachineKeyPath(int which, DddInstance* dataFile, WCHAR* path);
int StampRegCreateUserStamps(HKEY* key, HANDLE printer);
void StampRegLoadBuiltin(StampEntry* entry, const StampBuiltin* definition);
// 1 when the name is one of the six built-in names.
int StampRegIsBuiltinName(const WCHAR* name);
// Names as consecutive terminated texts ended by an empty text; `size` in
// bytes.
int StampRegListBuiltinNames(WCHAR* buffer, DWORD* count, DWORD* size);
int StampRegListNames(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size,
                      DddInstance* dataFile);
int StampRegCount(HANDLE printer, DWORD* count, DddInstance* dataFile);
int StampRegReadStamp(HANDLE printer, const WCHAR* name, StampEntry* entry, BOOL builtinOnly,
                      DddInstance* dataFile);
int StampRegExists(HANDLE printer, const WCHAR* name, DddInstance* dataFile);
int StampRegCheckName(HANDLE printer, const WCHAR* name, DddInstance* dataFile);
int StampRegAddStamp(HANDLE printer, const StampEntry* entry, DddInstance* dataFile);
// 1 when the stored stamp of the entry's name equals it in every byte except
// lfQuality; 6 when none is stored; 7 otherwise.
int StampRegIsUnchanged(HANDLE printer, const StampEntry* entry, DddInstance* dataFile);
