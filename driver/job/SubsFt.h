// The list of the system's TrueType fonts that the rendering side keeps for
// its font substitution: the full name of every TrueType face, each once, in
// the order first seen. The rendering side enumerates the font families of
// a screen device context with SubsFtFamilyProc (the state as the callback
// value), joins the names into a double-NUL list (total + 2 bytes) and
// releases everything with SubsFtFreeList.
#pragma once

#include "platform/win/win_records.h"
#include "platform/win/win_types.h"

// A font enumeration as GDI's EnumFontFamiliesW does it: every family, or
// the fonts of the family `face`, each reported to `callback` with `data`
// until it answers 0; the last answer.
using SubsFtEnumerate = int (*)(HDC dc, const WCHAR* face, FONTENUMPROCW callback, LPARAM data);

struct SubsFtName {
  SubsFtName* next;
  WCHAR* name;  // tracked copy
};

// Owned by the rendering side's font list; zero-filled when made
// (SubsFtNewState).
struct SubsFtState {
  HDC dc;
  SubsFtEnumerate enumerate;  // the enumeration of the fonts of one family
  DWORD count;                // names collected
  SubsFtName* head;
  void* fontSubTable;  // released with RegdatFree
  void* buffer;        // a further tracked buffer of the owner, or null
  DWORD success;       // 1 at the start, 0 after a failed allocation
  // Bytes of the collected names with one terminator each. Counted in full
  // width, so a long list is never cut short by a wrapped total.
  DWORD totalBytes;
};

// A new zero-filled state with the success flag set; null when memory is
// short.
SubsFtState* SubsFtNewState(HDC dc, SubsFtEnumerate enumerate);
// Family callback: a TrueType family (font type bit 4) has its fonts
// enumerated with SubsFtFontProc and answers that result; any other family
// is skipped with 1.
int SubsFtFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType,
                     LPARAM state);
// Font callback: a TrueType font's full name (the ENUMLOGFONTW full-name
// field) is appended unless the list has it already (case counts); 1. When a
// node or the copy cannot be allocated, the success flag is cleared and the
// answer is 0, which stops the enumeration; the names so far stay.
int SubsFtFontProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM state);
// Frees every name and node, the font-substitution table and the further
// buffer when present, then the state, and clears the owner's pointer.
void SubsFtFreeList(SubsFtState** state);
