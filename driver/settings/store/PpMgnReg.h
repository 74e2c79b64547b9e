// The user's paper margins per paper size, under the printer's per-user key
// ("Paper Margin", one 20-byte value per paper id named by the id in
// decimal), seeded on first use from the machine-wide key of the
// installation (<machine text>Paper Margin under HKEY_LOCAL_MACHINE, the
// machine text being header field 31 of the driver data). Margins are in
// tenths of a millimetre; 46 on every side when none are stored.
#pragma once

#include "platform/registry/registry_api.h"
#include "platform/win/win_types.h"

struct PaperMarginEntry {
  WORD paperId;
  WORD reserved;  // zero when written, ignored when read
  LONG margins[4];
};
static_assert(sizeof(PaperMarginEntry) == 20);

inline constexpr LONG kPpMgnDefaultMargin = 46;

inline constexpr int kPpMgnOk = 1;
inline constexpr int kPpMgnNoKey = -1;        // the per-user key could not be made
inline constexpr int kPpMgnWriteFailed = -4;
inline constexpr int kPpMgnNoMemory = -5;
inline constexpr int kPpMgnBadOrientation = -7;
inline constexpr int kPpMgnNoPath = -100;     // no PRNID, driver data or base key text

// Opens the per-user key, creating it (and copying the machine-wide tree
// into it) when missing. With `path`, a new tracked copy of the key's path.
int PpMgnRegOpenKey(HANDLE printer, const WCHAR* machineText, HKEY* key, WCHAR** path);
// <machine text>Paper Margin as a new tracked text (a separator is put
// between them when the machine text does not end with one).
int PpMgnRegMakeMachineKeyPath(const WCHAR* machineText, WCHAR** path);
int PpMgnRegWriteEntry(HKEY key, const PaperMarginEntry* entry);
// The stored margins of a paper (m0-m3); 46 on every side when none are
// stored, and then, when the process may write machine-wide settings, that
// entry is stored in the per-user key.
int PpMgnRegReadMargins(HANDLE printer, const WCHAR* machineText, WORD paperId, LONG margins[4]);
int PpMgnRegWriteMargins(HANDLE printer, const WCHAR* machineText, WORD paperId,
                         const LONG margins[4]);
// The margins in the caller's order for an orientation (1 portrait, 2
// landscape; another gives -7 and nothing is read or written).
int PpMgnRegGetMargins(HANDLE printer, WORD paperId, LONG margins[4], const WCHAR* machineText,
                       int orientation);
int PpMgnRegSetMargins(HANDLE printer, WORD paperId, const LONG margins[4],
                       const WCHAR* machineText, int orientation);
int PpMgnRegGetDefaultMargins(LONG margins[4], int orientation);
// Empties the per-user store; every paper then has the default margins and
// the machine-wide key is not copied again.
int PpMgnRegDeleteAll(HANDLE printer, const WCHAR* machineText);
