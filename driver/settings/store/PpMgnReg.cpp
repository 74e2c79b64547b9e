/*
 * Keeps paper margins in the registry in one fixed order and turns them to or from the caller's
 * order at the outermost calls. Getting and setting check the orientation first, then pass through
 * the read or write function, which opens the per-user key, handles one entry and closes the key
 * again. Opening is also where the key is created and seeded, so even a read can create it.
 * Deleting relies on this: it leaves an empty key behind, and an existing key is not seeded.
 */
#include "driver/settings/store/PpMgnReg.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/DmSettings.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

namespace {

constexpr WCHAR kSubKey[] = u"Paper Margin";

WCHAR* CopyText(const WCHAR* text) {
  const std::size_t bytes = (static_cast<std::size_t>(lstrlenW(text)) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(PSMEM_ALLOC(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

// The largest id, 65535, needs five digits and a terminator, well within the 16 units.
void ValueName(WORD paperId, WCHAR out[16]) { wnsprintfW(out, 16, u"%u", unsigned{paperId}); }

// 1 when the process may write machine-wide settings for the printer.
bool MayWriteMachineWide(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_1W*>(RegdatGetPrinterInfo(printer, 1));
  if (info == nullptr) return false;
  // The answer is taken before `info` is freed, because the name is read through it.
  const bool may = DmLibCheckRegistryAccess(info->pName) == 1;
  PSMEM_FREE(info);
  return may;
}

bool ValidOrientation(int orientation) { return orientation == 1 || orientation == 2; }

}  // namespace

int PpMgnRegMakeMachineKeyPath(const WCHAR* machineText, WCHAR** path) {
  if (path == nullptr) return kPpMgnNoMemory;
  *path = nullptr;
  if (machineText == nullptr) return kPpMgnNoPath;
  const int length = lstrlenW(machineText);
  const bool separator = length > 0 && machineText[length - 1] != u'\\';
  // The size of kSubKey counts its terminator: 13 units. For a machine text "A\B" this gives 3 + 1
  // + 13 = 17 units, with the sub key copied to index 4. An empty text gets no separator, and the
  // path is then the sub key alone.
  const std::size_t chars = static_cast<std::size_t>(length) + (separator ? 1 : 0) +
                            (sizeof kSubKey / sizeof(WCHAR));
  auto* out = static_cast<WCHAR*>(PSMEM_ALLOC(chars * sizeof(WCHAR)));
  if (out == nullptr) return kPpMgnNoMemory;
  std::memcpy(out, machineText, static_cast<std::size_t>(length) * sizeof(WCHAR));
  if (separator) out[length] = u'\\';
  std::memcpy(out + length + (separator ? 1 : 0), kSubKey, sizeof kSubKey);
  *path = out;
  return kPpMgnOk;
}

int PpMgnRegOpenKey(HANDLE printer, const WCHAR* machineText, HKEY* key, WCHAR** path) {
  if (key == nullptr) return kPpMgnNoPath;
  *key = nullptr;
  if (path != nullptr) *path = nullptr;
  WCHAR userPath[kUsrRegPathChars];
  if (!UsrRegMakePaperMarginKeyPath(printer, userPath, kUsrRegPathChars)) return kPpMgnNoPath;
  HKEY opened = nullptr;
  // A key that opens is taken as it is, even when empty, and `machineText` is then not looked at.
  // Seeding belongs to the creation branch, which keeps later machine-wide changes from
  // overwriting the user's margins.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userPath, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, userPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &opened, nullptr) != ERROR_SUCCESS)
      return kPpMgnNoKey;
    WCHAR* machinePath = nullptr;
    if (PpMgnRegMakeMachineKeyPath(machineText, &machinePath) != kPpMgnOk) {
      RegCloseKey(opened);
      return kPpMgnNoPath;
    }
    HKEY machine = nullptr;
    // A missing machine-wide key is no error: the new per-user key stays empty and reads give the
    // default margins.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, machinePath, 0, KEY_READ, &machine) == ERROR_SUCCESS) {
      UsrRegCopyKeyTree(opened, machine);
      RegCloseKey(machine);
    }
    PSMEM_FREE(machinePath);
  }
  if (path != nullptr) {
    *path = CopyText(userPath);
    // `*key` is still null here, so on this failure the caller has nothing to close; the handle is
    // closed on the spot.
    if (*path == nullptr) {
      RegCloseKey(opened);
      return kPpMgnNoMemory;
    }
  }
  *key = opened;
  return kPpMgnOk;
}

int PpMgnRegWriteEntry(HKEY key, const PaperMarginEntry* entry) {
  if (key == nullptr || entry == nullptr) return kPpMgnWriteFailed;
  // Works on a copy, since the entry is const and `reserved` has to be zero in the registry. The
  // value name comes from the entry's own paper id, so the two agree.
  PaperMarginEntry stored = *entry;
  stored.reserved = 0;
  WCHAR name[16];
  ValueName(stored.paperId, name);
  return RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&stored),
                        sizeof stored) == ERROR_SUCCESS
             ? kPpMgnOk
             : kPpMgnWriteFailed;
}

int PpMgnRegReadMargins(HANDLE printer, const WCHAR* machineText, WORD paperId, LONG margins[4]) {
  if (margins == nullptr) return kPpMgnNoPath;
  const bool machineWide = MayWriteMachineWide(printer);
  HKEY key = nullptr;
  const int opened = PpMgnRegOpenKey(printer, machineText, &key, nullptr);
  if (opened != kPpMgnOk) return opened;
  WCHAR name[16];
  ValueName(paperId, name);
  PaperMarginEntry entry{};
  // `size` goes in as the room for one entry, 20 bytes. A longer value makes the query fail and a
  // shorter one fails the size comparison; both are treated like a paper with nothing stored.
  DWORD type = 0, size = sizeof entry;
  int answer = kPpMgnOk;
  // Only a whole entry counts as stored.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&entry), &size) ==
          ERROR_SUCCESS &&
      type == REG_BINARY && size == sizeof entry) {
    std::memcpy(margins, entry.margins, sizeof entry.margins);
  } else {
    const PaperMarginEntry defaults{paperId,
                                    0,
                                    {kPpMgnDefaultMargin, kPpMgnDefaultMargin,
                                     kPpMgnDefaultMargin, kPpMgnDefaultMargin}};
    // Without machine-wide rights the defaults are returned and not stored. If storing is tried
    // and fails, `margins` stays unchanged and the error is returned.
    if (machineWide && PpMgnRegWriteEntry(key, &defaults) != kPpMgnOk) {
      answer = kPpMgnWriteFailed;
    } else {
      std::memcpy(margins, defaults.margins, sizeof defaults.margins);
    }
  }
  RegCloseKey(key);
  return answer;
}

int PpMgnRegWriteMargins(HANDLE printer, const WCHAR* machineText, WORD paperId,
                         const LONG margins[4]) {
  if (margins == nullptr) return kPpMgnNoPath;
  HKEY key = nullptr;
  const int opened = PpMgnRegOpenKey(printer, machineText, &key, nullptr);
  if (opened != kPpMgnOk) return opened;
  PaperMarginEntry entry{paperId, 0, {margins[0], margins[1], margins[2], margins[3]}};
  const int written = PpMgnRegWriteEntry(key, &entry);
  RegCloseKey(key);
  return written;
}

int PpMgnRegGetMargins(HANDLE printer, WORD paperId, LONG margins[4], const WCHAR* machineText,
                       int orientation) {
  // Checked before the registry is touched, so a refused call creates no key. Null margins share
  // the orientation's error code.
  if (!ValidOrientation(orientation) || margins == nullptr) return kPpMgnBadOrientation;
  // A local array separates the stored order from the caller's; `margins` is not written when the
  // read fails.
  LONG stored[4];
  const int read = PpMgnRegReadMargins(printer, machineText, paperId, stored);
  if (read != kPpMgnOk) return read;
  return DmLibTurnMargins(kDmMarginsForShow, orientation, stored, margins) == 1
             ? kPpMgnOk
             : kPpMgnBadOrientation;
}

int PpMgnRegSetMargins(HANDLE printer, WORD paperId, const LONG margins[4],
                       const WCHAR* machineText, int orientation) {
  if (!ValidOrientation(orientation) || margins == nullptr) return kPpMgnBadOrientation;
  // DmLibTurnMargins takes the stored order third and the shown order fourth, in both directions.
  // The fourth is its output when showing, so the const input is copied. For landscape, 10, 20,
  // 30, 40 is stored as 30, 40, 10, 20.
  LONG shown[4] = {margins[0], margins[1], margins[2], margins[3]};
  LONG stored[4];
  if (DmLibTurnMargins(kDmMarginsForStore, orientation, stored, shown) != 1)
    return kPpMgnBadOrientation;
  return PpMgnRegWriteMargins(printer, machineText, paperId, stored);
}

int PpMgnRegGetDefaultMargins(LONG margins[4], int orientation) {
  if (!ValidOrientation(orientation)) return kPpMgnBadOrientation;
  if (margins == nullptr) return kPpMgnNoMemory;
  // The four sides are equal, so turning them would change nothing and the orientation is merely
  // validated.
  for (int i = 0; i < 4; ++i) margins[i] = kPpMgnDefaultMargin;
  return kPpMgnOk;
}

int PpMgnRegDeleteAll(HANDLE printer, const WCHAR* machineText) {
  HKEY key = nullptr;
  WCHAR* path = nullptr;
  const int opened = PpMgnRegOpenKey(printer, machineText, &key, &path);
  if (opened != kPpMgnOk) return opened;
  // The opening served to get the path; the handle is closed before the key under it is deleted.
  RegCloseKey(key);
  UsrRegDeleteKeyTree(HKEY_CURRENT_USER, path);
  HKEY fresh = nullptr;
  // Makes the key again, empty, so that the next PpMgnRegOpenKey finds it and does not copy the
  // machine-wide tree once more.
  const bool made = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &fresh, nullptr) == ERROR_SUCCESS;
  if (made) RegCloseKey(fresh);
  PSMEM_FREE(path);
  return made ? kPpMgnOk : kPpMgnNoKey;
}
